// sqlite::SqlError and its subclasses: every failure of the SQLite wrapper.
//
// The wrapper turns each SQLite result code that is not the expected one, and
// each misuse of the wrapper itself, into one of these exceptions through
// Check, the only place that builds them. The class tells the primary result
// code apart (busy, I/O, permission, abort, type mismatch); everything else is
// a plain SqlError. All of them are XExceptions, so the cache code catches them
// like every other failure of an export run.
#pragma once

#include "XException.h"

#include <string>

struct sqlite3;

namespace sqlite {

//! Result code of the wrapper's own checks: no connection, no statement, no
//! such column, an unusable key.
constexpr int LayerCheckFailed = -1;
//! Result code of Prepare when its text holds no statement (SQLITE_DONE).
constexpr int NoStatementPrepared = 101;

class SqlError : public XException {
public:
    //! message is the whole text returned by what(); resultCode becomes the
    //! XException code. extendedCode is SQLite's extended result code (equal to
    //! resultCode for the wrapper's own checks). Null texts count as empty.
    SqlError(const char* message, int resultCode, int extendedCode, const char* method,
             const char* sqliteText, const char* detail);

    //! The primary result code: SQLITE_BUSY, SQLITE_CONSTRAINT, ... or
    //! LayerCheckFailed / NoStatementPrepared for the wrapper's own checks.
    int ResultCode() const { return code(); }
    //! SQLite's extended result code, such as SQLITE_CONSTRAINT_PRIMARYKEY.
    int ExtendedCode() const { return extendedCode; }
    //! The wrapper operation that failed, such as "sqlite::Query::Step".
    const std::string& Method() const { return method; }
    //! The connection's error text at the time of the failure; empty without one.
    const std::string& SqliteText() const { return sqliteText; }
    //! The wrapper's own description: the path, "failed", "db not open", ...
    const std::string& Detail() const { return detail; }

private:
    int extendedCode;
    std::string method;
    std::string sqliteText;
    std::string detail;
};

//! SQLITE_IOERR, whatever its extended code.
class IOError : public SqlError {
public:
    using SqlError::SqlError;
};

//! SQLITE_MISMATCH.
class DataTypeMismatchError : public SqlError {
public:
    using SqlError::SqlError;
};

//! SQLITE_PERM.
class PermError : public SqlError {
public:
    using SqlError::SqlError;
};

//! SQLITE_ABORT, including a statement aborted by a rollback.
class AbortError : public SqlError {
public:
    using SqlError::SqlError;
};

//! SQLITE_BUSY: another connection held the file past the busy time-out.
class BusyError : public SqlError {
public:
    using SqlError::SqlError;
};

//! Returns when ok is true. Otherwise throws the member of the family chosen by
//! the low byte of resultCode, with the message
//! "Sql Error: <connection's error text> (<detail>) (<method>)". connection may
//! be null (the error text is then empty); when given, its extended result code
//! is kept when it belongs to the failure.
void Check(bool ok, int resultCode, sqlite3* connection, const char* detail, const char* method);

//! Throws unconditionally, for failures whose error text had to be taken from
//! a connection that is gone by now (a failed open). Same message and class
//! choice as Check.
[[noreturn]] void Raise(int resultCode, int extendedCode, const char* sqliteText,
                        const char* detail, const char* method);

} // namespace sqlite
