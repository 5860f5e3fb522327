// AccessProvider: connections to Access .mdb files, read in-process.
//
// A connection string "Driver={Microsoft Access Driver (*.mdb)};Dbq=FILE;
// Uid=Admin;Pwd=P;" opens FILE: its path is matched against the disk one
// component at a time without regard to letter case ("\" and doubled
// separators are accepted), the file is read (AccessFile) and its
// database password checked. Statements run on the file's SQLite copy after
// AccessSql translated them; the tables they name are loaded first. Values
// reach the row store typed as the Access ODBC driver types them: Text and
// Memo as BSTR, Byte UI1, Integer I2, Long I4, Single R4, Double R8,
// Currency DECIMAL (four decimals), Decimal DECIMAL (a value with more
// digits than a DECIMAL holds has the field status adFieldDataOverflow),
// Date/Time DATE, Yes/No BOOL, OLE Object as bytes. Errors have the source
// "Access".
#pragma once

#include "AdoProvider.h"

#include <string_view>

class AccessFile;

class AccessProvider : public AdoProvider {
public:
    AccessProvider();
    ~AccessProvider() override;

    //! True when connectionString names the Access driver.
    static bool Handles(std::string_view connectionString);
    //! The file a Dbq path names: absolute, "\" read as "/", empty components
    //! skipped, each component matched to the one on disk without regard to
    //! letter case. Returns an empty text when the path is relative or
    //! something on it does not exist.
    static std::string ResolvePath(const std::string& dbq);

    void Open(const std::string& connectionString, const Options& options) override;
    bool IsOpen() const override;
    void Close() override;
    void SetCommandTimeout(int seconds) override;
    std::unique_ptr<AdoCursor> Execute(const std::string& sql, AdoRowStore& store) override;
    const std::vector<AdoError>& Errors() const override;
    [[noreturn]] void Raise(AdoHResult hresult, const std::string& source,
                            const std::string& description) override;

    //! What a connection shares with its cursors.
    struct State {
        std::shared_ptr<AccessFile> file;
        std::vector<AdoError> errors;
        std::string secret;
        //! Fails the call: one error record "[sqlState] message" (password
        //! masked) and AdoComError E_FAIL with source "Access".
        [[noreturn]] void Fail(const std::string& sqlState, const std::string& message);
    };

private:
    std::shared_ptr<State> state_;
};
