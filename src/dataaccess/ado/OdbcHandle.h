// OdbcHandle: an owned unixODBC handle and the reading of its diagnostics.
//
// Private to the database layer, like everything that includes the ODBC
// headers. The handle is freed by the destructor, so a throw releases it.
#pragma once

#include "AdoError.h"

#include <sql.h>
#include <sqlext.h>

#include <string>
#include <vector>

class OdbcHandle {
public:
    OdbcHandle() = default;
    OdbcHandle(const OdbcHandle&) = delete;
    OdbcHandle& operator=(const OdbcHandle&) = delete;
    ~OdbcHandle() { Free(); }

    //! Allocates a handle of type under parent; returns the ODBC result.
    SQLRETURN Allocate(SQLSMALLINT type, SQLHANDLE parent);
    //! Frees the handle (no-op when none is held).
    void Free();

    SQLHANDLE Get() const { return handle_; }
    SQLSMALLINT Type() const { return type_; }
    bool IsNull() const { return handle_ == SQL_NULL_HANDLE; }

    //! Every diagnostic record of the handle, descriptions masked with secret
    //! (see AdoConnectionString::MaskSecret).
    std::vector<AdoError> Diagnostics(const std::string& secret) const;

private:
    SQLSMALLINT type_ = 0;
    SQLHANDLE handle_ = SQL_NULL_HANDLE;
};

//! UTF-8 text as a NUL-terminated SQLWCHAR (UTF-16) array for the wide calls.
std::vector<SQLWCHAR> OdbcWide(const std::string& utf8);
//! UTF-8 text of count SQLWCHARs (UTF-16).
std::string OdbcUtf8(const SQLWCHAR* text, std::size_t count);

//! True for SQL_SUCCESS and SQL_SUCCESS_WITH_INFO.
inline bool OdbcSucceeded(SQLRETURN rc) {
    return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO;
}
