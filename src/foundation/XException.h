// XException: the one exception type of the export side, and raiseError.
//
// Everything below the framework (foundation, export writer, data access,
// engine, cache) reports failures by throwing XException by value; callers
// catch it by const reference. The code is 0 unless the failure came from a
// system call, in which case it is that call's errno value.
#pragma once

#include <exception>
#include <string>

class XException : public std::exception {
public:
    //! A failure with the given text (a null text counts as empty) and code.
    explicit XException(const char* message = "", int code = 0);
    explicit XException(const std::string& message, int code = 0);

    //! The message text, never null.
    const char* what() const noexcept override;

    //! errno of the failed system call, else 0.
    int code() const noexcept { return code_; }

private:
    std::string message_;
    int code_ = 0;
};

//! Formats the message printf-style (cut to 1023 bytes) and throws
//! XException(message, code).
[[noreturn]] void raiseError(int code, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
