// OdbcProvider: connections to ODBC data sources through unixODBC.
//
// Connection strings of the forms "Data Source=X;User Id=U;Password=P;" and
// "DSN=X;UID=U;PWD=P" (see AdoConnectionString) connect to a data source of
// the odbc.ini files. The handles live in an OdbcConnectionCore shared with
// the cursors, whose statements are freed when the connection closes.
#pragma once

#include "AdoProvider.h"

class OdbcConnectionCore;

class OdbcProvider : public AdoProvider {
public:
    OdbcProvider();
    ~OdbcProvider() override;

    void Open(const std::string& connectionString, const Options& options) override;
    bool IsOpen() const override;
    void Close() override;
    void SetCommandTimeout(int seconds) override;
    std::unique_ptr<AdoCursor> Execute(const std::string& sql, AdoRowStore& store) override;
    const std::vector<AdoError>& Errors() const override;
    [[noreturn]] void Raise(AdoHResult hresult, const std::string& source,
                            const std::string& description) override;

private:
    std::shared_ptr<OdbcConnectionCore> core_;
};
