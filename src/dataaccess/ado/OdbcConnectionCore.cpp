// OdbcConnectionCore: connection handles, statement registry and error raising.
#include "OdbcConnectionCore.h"

#include "AdoComError.h"

#include <algorithm>

// Statements are freed before dbc because they belong to the connection; each cursor's handle
// becomes null, and its Fetch then fails. commandTimeout and countsRows are kept here, and Open
// sets both again.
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
    driverReadTimeout = 0;
}

void OdbcConnectionCore::Register(OdbcHandle* statement) {
    statements_.push_back(statement);
}

void OdbcConnectionCore::Unregister(OdbcHandle* statement) {
    // Erase-remove drops every entry equal to statement; a pointer that is absent, such as one
    // already cleared by Disconnect, changes nothing.
    statements_.erase(std::remove(statements_.begin(), statements_.end(), statement),
                      statements_.end());
}

void OdbcConnectionCore::BeginWait(int seconds) {
    waitSeconds_ = seconds;
    waitStart_ = std::chrono::steady_clock::now();
}

void OdbcConnectionCore::Fail(const OdbcHandle& handle, const std::string& what) {
    // Replaces the previous errors instead of appending to them.
    errors = handle.Diagnostics(secret);
    if (errors.empty()) {
        AdoError error;
        error.sqlState = "HY000";
        error.description = "[HY000] " + what;
        errors.push_back(std::move(error));
    }
    // A driver that gave up waiting reports the connection as lost (08S01),
    // the same words as for a server that died; how long the call waited
    // tells the two apart.
    const auto waited = std::chrono::steady_clock::now() - waitStart_;
    const bool lost = std::any_of(errors.begin(), errors.end(),
                                  [](const AdoError& error) { return error.sqlState == "08S01"; });
    // With a wait of 35 seconds and an 08S01 that arrives after 36 seconds, the HYT00 record goes
    // first and becomes the thrown description.
    if (waitSeconds_ > 0 && lost && waited >= std::chrono::seconds(waitSeconds_)) {
        AdoError timeout;
        timeout.sqlState = "HYT00";
        timeout.description = "[HYT00] " + what + ": the server did not answer within " +
                              std::to_string(waitSeconds_) + " seconds (time-out)";
        errors.insert(errors.begin(), std::move(timeout));
    }
    // Resets the wait so a later failure not preceded by BeginWait is not judged against this
    // stale wait.
    waitSeconds_ = 0;
    throw AdoComError(ADO_E_FAIL, "ODBC", errors.front().description);
}

void OdbcConnectionCore::Raise(AdoHResult hresult, const std::string& source,
                               const std::string& description) {
    errors.clear();
    throw AdoComError(hresult, source, description);
}
