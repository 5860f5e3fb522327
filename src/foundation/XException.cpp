// XException: the exception type of the export side and its printf-style raiser.
#include "XException.h"

#include <cstdarg>
#include <cstdio>

XException::XException(const char* message, int code)
    : message_(message ? message : ""), code_(code) {}

XException::XException(const std::string& message, int code) : message_(message), code_(code) {}

const char* XException::what() const noexcept {
    return message_.c_str();
}

void raiseError(int code, const char* format, ...) {
    // Messages are bounded like every other message of the library; longer
    // texts are cut rather than refused.
    char message[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    throw XException(message, code);
}
