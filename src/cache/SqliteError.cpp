// The SQLite wrapper's exceptions and the helper that raises them.
#include "SqliteError.h"

#include <sqlite3.h>

namespace sqlite {

namespace {

const char* OrEmpty(const char* text) {
    return text ? text : "";
}

} // namespace

SqlError::SqlError(const char* message, int resultCode, int extendedCode, const char* method,
                   const char* sqliteText, const char* detail)
    : XException(OrEmpty(message), resultCode), extendedCode(extendedCode), method(OrEmpty(method)),
      sqliteText(OrEmpty(sqliteText)), detail(OrEmpty(detail)) {}

void Raise(int resultCode, int extendedCode, const char* sqliteText, const char* detail,
           const char* method) {
    std::string message = "Sql Error: ";
    message += OrEmpty(sqliteText);
    message += " (";
    message += OrEmpty(detail);
    message += ") (";
    message += OrEmpty(method);
    message += ")";

    // Extended result codes are on, so only the low byte names the failure;
    // the wrapper's own codes (-1, 101) fall through to the plain class.
    const int primary = resultCode < 0 ? resultCode : (resultCode & 0xff);
    switch (primary) {
    case SQLITE_PERM:
        throw PermError(message.c_str(), primary, extendedCode, method, sqliteText, detail);
    case SQLITE_ABORT:
        throw AbortError(message.c_str(), primary, extendedCode, method, sqliteText, detail);
    case SQLITE_BUSY:
        throw BusyError(message.c_str(), primary, extendedCode, method, sqliteText, detail);
    case SQLITE_IOERR:
        throw IOError(message.c_str(), primary, extendedCode, method, sqliteText, detail);
    case SQLITE_MISMATCH:
        throw DataTypeMismatchError(message.c_str(), primary, extendedCode, method, sqliteText,
                                    detail);
    default:
        throw SqlError(message.c_str(), primary, extendedCode, method, sqliteText, detail);
    }
}

void Check(bool ok, int resultCode, sqlite3* connection, const char* detail, const char* method) {
    if (ok)
        return;
    int extendedCode = resultCode;
    const char* sqliteText = nullptr;
    if (connection) {
        sqliteText = sqlite3_errmsg(connection);
        // A result handed in as a bare primary code (or by an API that masks the
        // extended part) gets its detail from the connection, but only when the
        // connection's last error is that same failure.
        const int connectionCode = sqlite3_extended_errcode(connection);
        if (resultCode > 0 && resultCode <= 0xff && (connectionCode & 0xff) == resultCode)
            extendedCode = connectionCode;
    }
    Raise(resultCode, extendedCode, sqliteText, detail, method);
}

} // namespace sqlite
