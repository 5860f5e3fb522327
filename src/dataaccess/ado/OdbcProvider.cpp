// OdbcProvider: opening ODBC connections and running statements on them.
#include "OdbcProvider.h"

#include "AdoComError.h"
#include "AdoConnectionString.h"
#include "AdoRowStore.h"
#include "OdbcConnectionCore.h"
#include "OdbcRowReader.h"

namespace {

// Runs one statement on the connection and ignores its outcome.
void RunQuietly(OdbcConnectionCore& core, const std::string& sql) {
    OdbcHandle statement;
    if (!OdbcSucceeded(statement.Allocate(SQL_HANDLE_STMT, core.dbc.Get())))
        return;
    std::vector<SQLWCHAR> text = OdbcWide(sql);
    SQLExecDirectW(statement.Get(), text.data(), SQL_NTS);
}

// True when the driver gives text as exact UTF-8 through SQL_C_CHAR. The
// MariaDB and MySQL drivers pass narrow text on as the server sends it, in the
// connection's result character set, while their conversion to UTF-16 costs an
// iconv set-up per value. Rather than trust the settings, the answer is read
// back: a Latin-1 "é" must arrive converted and a character outside the Basic
// Multilingual Plane must arrive whole (utf8mb4, not the three-byte utf8).
bool ReadsUtf8Text(OdbcConnectionCore& core) {
    OdbcHandle statement;
    if (!OdbcSucceeded(statement.Allocate(SQL_HANDLE_STMT, core.dbc.Get())))
        return false;
    std::vector<SQLWCHAR> text = OdbcWide("SELECT CONVERT(X'E9' USING latin1), "
                                          "CONVERT(X'E282ACF09F9880' USING utf8mb4)");
    if (!OdbcSucceeded(SQLExecDirectW(statement.Get(), text.data(), SQL_NTS)) ||
        !OdbcSucceeded(SQLFetch(statement.Get())))
        return false;
    const std::string expected[] = {"\xC3\xA9", "\xE2\x82\xAC\xF0\x9F\x98\x80"};
    for (SQLUSMALLINT column = 1; column <= 2; ++column) {
        char value[16] = {};
        SQLLEN indicator = 0;
        if (!OdbcSucceeded(
                SQLGetData(statement.Get(), column, SQL_C_CHAR, value, sizeof value, &indicator)) ||
            indicator != static_cast<SQLLEN>(expected[column - 1].size()) ||
            expected[column - 1] != value)
            return false;
    }
    return true;
}

// True when SQLGetData may read any column in any order, bound columns too.
bool GetsAnyColumn(OdbcConnectionCore& core) {
    SQLUINTEGER extensions = 0;
    if (!OdbcSucceeded(SQLGetInfoW(core.dbc.Get(), SQL_GETDATA_EXTENSIONS, &extensions,
                                   sizeof extensions, nullptr)))
        return false;
    const SQLUINTEGER needed = SQL_GD_ANY_COLUMN | SQL_GD_ANY_ORDER | SQL_GD_BOUND;
    return (extensions & needed) == needed;
}

// True for the MariaDB and MySQL servers.
bool IsMySqlFamily(OdbcConnectionCore& core, bool& mariadb) {
    SQLWCHAR name[64] = {};
    SQLSMALLINT length = 0;
    if (!OdbcSucceeded(SQLGetInfoW(core.dbc.Get(), SQL_DBMS_NAME, name, sizeof name, &length)))
        return false;
    std::size_t count = 0;
    while (count < sizeof name / sizeof *name - 1 && name[count])
        ++count;
    const std::string dbms = OdbcUtf8(name, count);
    mariadb = dbms.find("MariaDB") != std::string::npos;
    return mariadb || dbms.find("MySQL") != std::string::npos;
}

// The MariaDB and MySQL drivers accept the read-only access mode and the query
// time-out but act on neither; the session settings of the server do the same
// job. Other drivers are left to honour the ODBC attributes themselves.
void ApplyServerSettings(OdbcConnectionCore& core, bool readOnly, int commandTimeout) {
    bool mariadb = false;
    if (!IsMySqlFamily(core, mariadb))
        return;
    if (readOnly)
        RunQuietly(core, "SET SESSION TRANSACTION READ ONLY");
    const int seconds = commandTimeout > 0 ? commandTimeout : 0;
    if (mariadb)
        RunQuietly(core, "SET SESSION max_statement_time = " + std::to_string(seconds));
    else
        RunQuietly(core, "SET SESSION max_execution_time = " + std::to_string(seconds * 1000));
}

// The rows of one statement; its handle is registered with the core so that
// a disconnect frees it first.
class OdbcCursor : public AdoCursor {
public:
    explicit OdbcCursor(std::shared_ptr<OdbcConnectionCore> core) : core_(std::move(core)) {}
    ~OdbcCursor() override {
        if (registered_)
            core_->Unregister(&statement_);
        statement_.Free();
    }

    // Runs sql; false when it produced no result set.
    bool Execute(const std::string& sql, AdoRowStore& store) {
        OdbcConnectionCore& core = *core_;
        core.Check(statement_.Allocate(SQL_HANDLE_STMT, core.dbc.Get()), core.dbc,
                   "Could not allocate a statement");
        core.Register(&statement_);
        registered_ = true;
        if (core.commandTimeout > 0) {
            // A driver that cannot time statements out only notes it; that is no reason
            // to refuse the query.
            SQLSetStmtAttr(statement_.Get(), SQL_ATTR_QUERY_TIMEOUT,
                           reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(core.commandTimeout)),
                           0);
        }
        std::vector<SQLWCHAR> text = OdbcWide(sql);
        SQLRETURN rc = SQLExecDirectW(statement_.Get(), text.data(), SQL_NTS);
        if (rc == SQL_NO_DATA)
            return false;
        core.Check(rc, statement_, "Could not run the statement");
        std::vector<AdoError> diagnostics;
        reader_.SetTextReading(core.utf8Text, core.getDataAnyColumn);
        if (!reader_.Describe(statement_, store, diagnostics, core.secret)) {
            if (!diagnostics.empty()) {
                core.errors = diagnostics;
                throw AdoComError(ADO_E_FAIL, "ODBC", diagnostics.front().description);
            }
            return false;
        }
        SQLLEN rows = -1;
        if (core.countsRows && OdbcSucceeded(SQLRowCount(statement_.Get(), &rows)) && rows >= 0)
            rowCount_ = static_cast<long>(rows);
        return true;
    }

    long RowCount() const override { return rowCount_; }

    bool Fetch(AdoRowStore& store) override {
        OdbcConnectionCore& core = *core_;
        if (statement_.IsNull())
            core.Fail(statement_, "The connection of this recordset was closed");
        SQLRETURN rc = SQLFetch(statement_.Get());
        if (rc == SQL_NO_DATA)
            return false;
        core.Check(rc, statement_, "Could not fetch a record");
        std::vector<AdoError> diagnostics;
        if (!reader_.AppendRow(statement_, store, diagnostics, core.secret)) {
            if (diagnostics.empty())
                core.Fail(statement_, "Could not read a record");
            core.errors = diagnostics;
            throw AdoComError(ADO_E_FAIL, "ODBC", diagnostics.front().description);
        }
        return true;
    }

private:
    std::shared_ptr<OdbcConnectionCore> core_;
    OdbcHandle statement_;
    OdbcRowReader reader_;
    bool registered_ = false;
    long rowCount_ = -1;
};

} // namespace

OdbcProvider::OdbcProvider() : core_(std::make_shared<OdbcConnectionCore>()) {}

OdbcProvider::~OdbcProvider() = default;

void OdbcProvider::SetCommandTimeout(int seconds) {
    core_->commandTimeout = seconds;
    if (core_->open)
        ApplyServerSettings(*core_, false, seconds);
}

void OdbcProvider::Open(const std::string& connectionString, const Options& options) {
    OdbcConnectionCore& core = *core_;
    AdoConnectionString target;
    try {
        target = AdoConnectionString::Parse(connectionString);
    } catch (const AdoComError& error) {
        core.Raise(error.Error(), error.Source(), error.Description());
    }
    core.Disconnect();
    core.secret = target.Password();
    if (!OdbcSucceeded(core.env.Allocate(SQL_HANDLE_ENV, SQL_NULL_HANDLE)))
        core.Raise(ADO_E_FAIL, "ODBC", "[HY001] Could not allocate an ODBC environment handle");
    core.Check(SQLSetEnvAttr(core.env.Get(), SQL_ATTR_ODBC_VERSION,
                             reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0),
               core.env, "Could not select ODBC version 3");
    core.Check(core.dbc.Allocate(SQL_HANDLE_DBC, core.env.Get()), core.env,
               "Could not allocate an ODBC connection handle");
    if (options.connectionTimeout > 0)
        core.Check(
            SQLSetConnectAttr(
                core.dbc.Get(), SQL_ATTR_LOGIN_TIMEOUT,
                reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(options.connectionTimeout)), 0),
            core.dbc, "Could not set the login time-out");
    if (options.readOnly)
        core.Check(SQLSetConnectAttr(core.dbc.Get(), SQL_ATTR_ACCESS_MODE,
                                     reinterpret_cast<SQLPOINTER>(SQL_MODE_READ_ONLY), 0),
                   core.dbc, "Could not select the read-only access mode");
    std::vector<SQLWCHAR> text = OdbcWide(target.OdbcString());
    SQLWCHAR completed[1024];
    SQLSMALLINT completedLength = 0;
    SQLRETURN rc = SQLDriverConnectW(core.dbc.Get(), nullptr, text.data(), SQL_NTS, completed,
                                     static_cast<SQLSMALLINT>(sizeof completed / sizeof *completed),
                                     &completedLength, SQL_DRIVER_NOPROMPT);
    if (!OdbcSucceeded(rc)) {
        try {
            core.Fail(core.dbc, "Could not connect to data source " + target.DataSource());
        } catch (...) {
            core.dbc.Free();
            core.env.Free();
            core.secret.clear();
            throw;
        }
    }
    core.open = true;
    core.commandTimeout = options.commandTimeout;
    ApplyServerSettings(core, options.readOnly, options.commandTimeout);
    // Drivers that do not understand the statement (it is MySQL's) keep the
    // wide path.
    core.utf8Text = ReadsUtf8Text(core);
    core.getDataAnyColumn = GetsAnyColumn(core);
    bool mariadb = false;
    core.countsRows = IsMySqlFamily(core, mariadb);
    core.errors.clear();
}

bool OdbcProvider::IsOpen() const {
    return core_->open;
}

void OdbcProvider::Close() {
    core_->Disconnect();
}

std::unique_ptr<AdoCursor> OdbcProvider::Execute(const std::string& sql, AdoRowStore& store) {
    if (!core_->open || core_->dbc.IsNull())
        core_->Raise(ADO_E_OBJECT_CLOSED, "ADODB.Recordset",
                     AdoComError::MessageFor(ADO_E_OBJECT_CLOSED));
    auto cursor = std::make_unique<OdbcCursor>(core_);
    if (!cursor->Execute(sql, store))
        return nullptr;
    return cursor;
}

const std::vector<AdoError>& OdbcProvider::Errors() const {
    return core_->errors;
}

void OdbcProvider::Raise(AdoHResult hresult, const std::string& source,
                         const std::string& description) {
    core_->Raise(hresult, source, description);
}
