// OdbcHandle: owned unixODBC handles and their diagnostic records.
#include "OdbcHandle.h"

#include "AdoConnectionString.h"
#include "AdoText.h"

// Each UTF-16 unit becomes one SQLWCHAR; the trailing 0 lets callers pass SQL_NTS.
std::vector<SQLWCHAR> OdbcWide(const std::string& utf8) {
    const std::u16string text = AdoText::Utf8ToUtf16(utf8);
    std::vector<SQLWCHAR> wide(text.begin(), text.end());
    wide.push_back(0);
    return wide;
}

std::string OdbcUtf8(const SQLWCHAR* text, std::size_t count) {
    std::u16string utf16(count, u'\0');
    for (std::size_t i = 0; i < count; ++i)
        utf16[i] = static_cast<char16_t>(text[i]);
    return AdoText::Utf16ToUtf8(utf16);
}

SQLRETURN OdbcHandle::Allocate(SQLSMALLINT type, SQLHANDLE parent) {
    // Frees any held handle first so that reallocating does not leak it.
    Free();
    type_ = type;
    SQLRETURN rc = SQLAllocHandle(type, parent, &handle_);
    if (!OdbcSucceeded(rc))
        handle_ = SQL_NULL_HANDLE;
    return rc;
}

void OdbcHandle::Free() {
    if (handle_ == SQL_NULL_HANDLE)
        return;
    // A connection handle must be disconnected before SQLFreeHandle accepts it.
    if (type_ == SQL_HANDLE_DBC)
        SQLDisconnect(handle_);
    SQLFreeHandle(type_, handle_);
    handle_ = SQL_NULL_HANDLE;
}

std::vector<AdoError> OdbcHandle::Diagnostics(const std::string& secret) const {
    std::vector<AdoError> errors;
    if (handle_ == SQL_NULL_HANDLE)
        return errors;
    // Records are numbered from 1; the loop ends at the first call that does not succeed, which is
    // SQL_NO_DATA after the last record.
    for (SQLSMALLINT record = 1;; ++record) {
        SQLWCHAR state[6] = {};
        SQLINTEGER native = 0;
        SQLWCHAR message[1024] = {};
        SQLSMALLINT length = 0;
        SQLRETURN rc =
            SQLGetDiagRecW(type_, handle_, record, state, &native, message,
                           static_cast<SQLSMALLINT>(sizeof message / sizeof *message), &length);
        if (!OdbcSucceeded(rc))
            break;
        // The length is found by scanning for the NUL within the buffer, because length reports
        // the full message even when the message was truncated to 1023 characters.
        std::size_t messageLength = 0;
        while (messageLength < sizeof message / sizeof *message - 1 && message[messageLength])
            ++messageLength;
        AdoError error;
        error.number = native;
        // A SQLSTATE is always five characters.
        error.sqlState = OdbcUtf8(state, 5);
        // Masks the whole description, state prefix included, so the password never appears in it.
        error.description = AdoConnectionString::MaskSecret(
            "[" + error.sqlState + "] " + OdbcUtf8(message, messageLength), secret);
        errors.push_back(std::move(error));
    }
    return errors;
}
