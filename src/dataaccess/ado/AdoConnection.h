// AdoConnection: a connection of the database layer to a data source.
//
// The data-access classes set the mode and the two time-outs, open the
// connection with a connection string, ask for its state, read the errors
// collection after a failure and close it. Recordsets are opened on it
// (AdoRecordset). The connection string picks the provider that does the
// work: an Access driver string opens .mdb files in-process (AccessProvider),
// every other form goes to unixODBC (OdbcProvider, AdoConnectionString).
#pragma once

#include "AdoError.h"
#include "AdoTypes.h"

#include <memory>
#include <string>
#include <vector>

class AdoProvider;

class AdoConnection {
public:
    //! The read-only mode value for SetMode.
    static constexpr int adModeRead = 1;

    AdoConnection();
    ~AdoConnection();
    AdoConnection(const AdoConnection&) = delete;
    AdoConnection& operator=(const AdoConnection&) = delete;

    //! adModeRead opens the session read-only; 0 leaves the driver's default.
    void SetMode(int mode) { mode_ = mode; }
    int Mode() const { return mode_; }
    //! Seconds the login may take; 0 waits as long as the driver does.
    void SetConnectionTimeout(int seconds) { connectionTimeout_ = seconds; }
    int ConnectionTimeout() const { return connectionTimeout_; }
    //! Seconds a statement may run; 0 means no limit. Applies to recordsets
    //! opened afterwards.
    void SetCommandTimeout(int seconds);
    int CommandTimeout() const { return commandTimeout_; }

    //! Connects. Throws AdoComError: ADO_E_OBJECT_OPEN when already open,
    //! ADO_E_PROVIDER_NOT_FOUND for a Windows-only provider, ADO_E_FAIL (source
    //! "ODBC" or "Access") when the source refuses, with Errors() holding its
    //! diagnostics.
    //! No text of the error holds the password.
    void Open(const std::string& connectionString);
    //! adStateOpen while connected, else adStateClosed.
    int State() const;
    //! Disconnects; recordsets still streaming from it fail on their next move.
    //! Closing a closed connection throws ADO_E_OBJECT_CLOSED.
    void Close();
    //! The diagnostics of the last failing call on this connection or a recordset
    //! opened on it; empty after a failure that was not the driver's.
    const std::vector<AdoError>& Errors() const;

    //! The provider of the connection, shared with its recordsets.
    const std::shared_ptr<AdoProvider>& Provider() const { return provider_; }

private:
    std::shared_ptr<AdoProvider> provider_;
    int mode_ = 0;
    int connectionTimeout_ = 15;
    int commandTimeout_ = 30;
};
