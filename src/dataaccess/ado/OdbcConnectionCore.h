// OdbcConnectionCore: the unixODBC side of one connection, shared by the
// connection object and the recordsets opened on it.
//
// A recordset keeps the core alive, so closing or destroying the connection
// object never leaves a recordset with a dangling handle: the statements still
// open are freed before the disconnect and fail cleanly afterwards.
#pragma once

#include "AdoError.h"
#include "AdoTypes.h"
#include "OdbcHandle.h"

#include <chrono>
#include <string>
#include <vector>

class OdbcConnectionCore {
public:
    ~OdbcConnectionCore() { Disconnect(); }

    OdbcHandle env;
    OdbcHandle dbc;
    bool open = false;
    //! The password of the open connection; masked out of every diagnostic.
    std::string secret;
    //! The errors collection: the diagnostics of the last failing call.
    std::vector<AdoError> errors;
    int commandTimeout = 30;
    //! The driver hands out text as exact UTF-8 through SQL_C_CHAR (see
    //! OdbcRowReader::SetTextReading); found out when the connection opens.
    bool utf8Text = false;
    //! The driver's SQLGetData reads any column in any order, bound ones too,
    //! so that text columns may be bound (see OdbcRowReader::SetTextReading).
    bool getDataAnyColumn = false;
    //! The driver keeps the whole result of a statement on the client when it
    //! runs, and SQLRowCount gives its number of rows (MariaDB and MySQL).
    bool countsRows = false;

    //! Notes that a call which may wait up to seconds for the server (the
    //! driver's own time-out; 0 when none is known) begins now. When it fails
    //! with a lost connection after waiting that long, Fail puts a time-out
    //! record first, so the reason does not read like a server that died.
    void BeginWait(int seconds);

    //! Frees the statements still registered, then disconnects.
    void Disconnect();

    void Register(OdbcHandle* statement);
    void Unregister(OdbcHandle* statement);

    //! Replaces the errors collection with the diagnostics of handle (or, when it
    //! has none, one record "[HY000] " + what) and throws AdoComError with E_FAIL,
    //! source "ODBC" and the first record's description.
    [[noreturn]] void Fail(const OdbcHandle& handle, const std::string& what);
    //! Fail unless rc is a success.
    void Check(SQLRETURN rc, const OdbcHandle& handle, const char* what) {
        if (!OdbcSucceeded(rc))
            Fail(handle, what);
    }
    //! Empties the errors collection (the failure is not the driver's) and throws
    //! AdoComError with hresult, source and description.
    [[noreturn]] void Raise(AdoHResult hresult, const std::string& source,
                            const std::string& description);

    //! The driver's read and write time-out in seconds, set on connecting
    //! when the driver takes one (0: none).
    int driverReadTimeout = 0;

private:
    std::vector<OdbcHandle*> statements_;
    std::chrono::steady_clock::time_point waitStart_;
    int waitSeconds_ = 0;
};
