// AdoConnection: opening and closing ODBC connections.
#include "AdoConnection.h"

#include "AdoComError.h"
#include "AdoConnectionString.h"
#include "OdbcConnectionCore.h"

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

// The MariaDB and MySQL drivers accept the read-only access mode and the query
// time-out but act on neither; the session settings of the server do the same
// job. Other drivers are left to honour the ODBC attributes themselves.
void ApplyServerSettings(OdbcConnectionCore& core, bool readOnly, int commandTimeout) {
    SQLWCHAR name[64] = {};
    SQLSMALLINT length = 0;
    if (!OdbcSucceeded(SQLGetInfoW(core.dbc.Get(), SQL_DBMS_NAME, name, sizeof name, &length)))
        return;
    std::size_t count = 0;
    while (count < sizeof name / sizeof *name - 1 && name[count])
        ++count;
    const std::string dbms = OdbcUtf8(name, count);
    const bool mariadb = dbms.find("MariaDB") != std::string::npos;
    const bool mysql = dbms.find("MySQL") != std::string::npos;
    if (!mariadb && !mysql)
        return;
    if (readOnly)
        RunQuietly(core, "SET SESSION TRANSACTION READ ONLY");
    const int seconds = commandTimeout > 0 ? commandTimeout : 0;
    if (mariadb)
        RunQuietly(core, "SET SESSION max_statement_time = " + std::to_string(seconds));
    else
        RunQuietly(core, "SET SESSION max_execution_time = " + std::to_string(seconds * 1000));
}

} // namespace

AdoConnection::AdoConnection() : core_(std::make_shared<OdbcConnectionCore>()) {}

AdoConnection::~AdoConnection() = default;

void AdoConnection::SetCommandTimeout(int seconds) {
    commandTimeout_ = seconds;
    core_->commandTimeout = seconds;
    if (core_->open)
        ApplyServerSettings(*core_, false, seconds);
}

void AdoConnection::Open(const std::string& connectionString) {
    OdbcConnectionCore& core = *core_;
    if (core.open)
        core.Raise(ADO_E_OBJECT_OPEN, "ADODB.Connection",
                   AdoComError::MessageFor(ADO_E_OBJECT_OPEN));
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
    if (connectionTimeout_ > 0)
        core.Check(SQLSetConnectAttr(
                       core.dbc.Get(), SQL_ATTR_LOGIN_TIMEOUT,
                       reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(connectionTimeout_)), 0),
                   core.dbc, "Could not set the login time-out");
    if (mode_ == adModeRead)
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
    core.commandTimeout = commandTimeout_;
    ApplyServerSettings(core, mode_ == adModeRead, commandTimeout_);
    // Drivers that do not understand the statement (it is MySQL's) keep the
    // wide path.
    core.utf8Text = ReadsUtf8Text(core);
    core.getDataAnyColumn = GetsAnyColumn(core);
    core.errors.clear();
}

int AdoConnection::State() const {
    return core_->open ? adStateOpen : adStateClosed;
}

void AdoConnection::Close() {
    if (!core_->open)
        core_->Raise(ADO_E_OBJECT_CLOSED, "ADODB.Connection",
                     AdoComError::MessageFor(ADO_E_OBJECT_CLOSED));
    core_->Disconnect();
}

const std::vector<AdoError>& AdoConnection::Errors() const {
    return core_->errors;
}
