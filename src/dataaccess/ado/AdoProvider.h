// AdoProvider: what one kind of data source offers the connection and its
// recordsets.
//
// AdoConnection picks the provider from the connection string: OdbcProvider
// for ODBC data sources, AccessProvider for a folder of Access .mdb files.
// A provider connects, runs one statement at a time into an AdoRowStore
// through an AdoCursor, and keeps the errors collection of the connection.
// Recordsets share the provider with their connection, so closing the
// connection leaves them with a provider that refuses further reads.
#pragma once

#include "AdoError.h"
#include "AdoTypes.h"

#include <memory>
#include <string>
#include <vector>

class AdoRowStore;

//! The rows of one running statement.
class AdoCursor {
public:
    virtual ~AdoCursor() = default;
    //! Appends the next row to the store the statement was described into.
    //! Returns false after the last row. Throws AdoComError (ADO_E_FAIL) when
    //! the row cannot be read, with the provider's Errors() filled.
    virtual bool Fetch(AdoRowStore& store) = 0;
    //! The number of rows of the result when the source knows it before they
    //! are read (a result its driver already holds); -1 when it does not.
    virtual long RowCount() const { return -1; }
};

class AdoProvider {
public:
    //! Settings of the connection at the time it opens.
    struct Options {
        bool readOnly = false;
        int connectionTimeout = 15;
        int commandTimeout = 30;
    };

    virtual ~AdoProvider() = default;

    //! Connects. Throws AdoComError (ADO_E_FAIL, with Errors() filled) when
    //! the source refuses; no text of the error holds the password.
    virtual void Open(const std::string& connectionString, const Options& options) = 0;
    virtual bool IsOpen() const = 0;
    //! Disconnects; cursors still open fail on their next fetch.
    virtual void Close() = 0;
    //! Seconds a statement run afterwards may take; 0 means no limit.
    virtual void SetCommandTimeout(int seconds) = 0;
    //! Runs sql (UTF-8) and describes its columns into store. Returns the
    //! cursor of its rows, or null when the statement gives no rows set.
    //! Throws AdoComError: ADO_E_OBJECT_CLOSED when not connected, ADO_E_FAIL
    //! when the statement fails.
    virtual std::unique_ptr<AdoCursor> Execute(const std::string& sql, AdoRowStore& store) = 0;
    //! The diagnostics of the last failing call.
    virtual const std::vector<AdoError>& Errors() const = 0;
    //! Empties the errors collection (the failure is not the source's) and
    //! throws AdoComError with hresult, source and description.
    [[noreturn]] virtual void Raise(AdoHResult hresult, const std::string& source,
                                    const std::string& description) = 0;
};
