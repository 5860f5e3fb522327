// OdbcConnectionCore: connection handles, statement registry and error raising.
#include "OdbcConnectionCore.h"

#include "AdoComError.h"

#include <algorithm>

void OdbcConnectionCore::Disconnect() {
    for (OdbcHandle* statement : statements_)
        statement->Free();
    statements_.clear();
    dbc.Free();
    env.Free();
    open = false;
    utf8Text = false;
    getDataAnyColumn = false;
    secret.clear();
}

void OdbcConnectionCore::Register(OdbcHandle* statement) {
    statements_.push_back(statement);
}

void OdbcConnectionCore::Unregister(OdbcHandle* statement) {
    statements_.erase(std::remove(statements_.begin(), statements_.end(), statement),
                      statements_.end());
}

void OdbcConnectionCore::Fail(const OdbcHandle& handle, const std::string& what) {
    errors = handle.Diagnostics(secret);
    if (errors.empty()) {
        AdoError error;
        error.sqlState = "HY000";
        error.description = "[HY000] " + what;
        errors.push_back(std::move(error));
    }
    throw AdoComError(ADO_E_FAIL, "ODBC", errors.front().description);
}

void OdbcConnectionCore::Raise(AdoHResult hresult, const std::string& source,
                               const std::string& description) {
    errors.clear();
    throw AdoComError(hresult, source, description);
}
