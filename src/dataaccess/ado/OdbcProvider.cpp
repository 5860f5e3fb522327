// OdbcProvider: opening ODBC connections and running statements on them.
#include "OdbcProvider.h"

#include "AdoComError.h"
#include "AdoConnectionString.h"
#include "AdoRowStore.h"
#include "OdbcConnectionCore.h"
#include "OdbcRowReader.h"

#include <strings.h>

#include <cctype>
#include <cstring>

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

bool HasBlankEnd(const std::string& value) {
    return !value.empty() && (std::isspace(static_cast<unsigned char>(value.front())) ||
                              std::isspace(static_cast<unsigned char>(value.back())));
}

bool EqualNoCase(const char* a, const std::string& b) {
    return strcasecmp(a, b.c_str()) == 0;
}

// The driver library that serves dataSource (or, without one, the driver
// named driver), as the driver manager lists its data sources and drivers.
// A data source whose Driver entry is a library path gives that path; an
// empty text when the data source is not listed.
std::string DriverLibrary(SQLHENV env, const std::string& dataSource, std::string driver) {
    if (!dataSource.empty()) {
        driver.clear();
        SQLCHAR name[SQL_MAX_DSN_LENGTH + 1];
        SQLCHAR description[1024];
        SQLSMALLINT nameLength = 0;
        SQLSMALLINT descriptionLength = 0;
        for (SQLUSMALLINT direction = SQL_FETCH_FIRST;
             OdbcSucceeded(SQLDataSources(env, direction, name, sizeof name, &nameLength,
                                          description, sizeof description, &descriptionLength));
             direction = SQL_FETCH_NEXT) {
            if (EqualNoCase(reinterpret_cast<const char*>(name), dataSource)) {
                driver = reinterpret_cast<const char*>(description);
                break;
            }
        }
    }
    if (driver.empty())
        return {};
    SQLCHAR description[512];
    SQLCHAR attributes[4096];
    SQLSMALLINT descriptionLength = 0;
    SQLSMALLINT attributesLength = 0;
    for (SQLUSMALLINT direction = SQL_FETCH_FIRST; OdbcSucceeded(
             SQLDrivers(env, direction, description, sizeof description, &descriptionLength,
                        attributes, sizeof attributes - 1, &attributesLength));
         direction = SQL_FETCH_NEXT) {
        if (!EqualNoCase(reinterpret_cast<const char*>(description), driver))
            continue;
        // "Key=value" entries, each ended by a NUL, the list by a second one.
        attributes[sizeof attributes - 1] = '\0';
        for (const char* entry = reinterpret_cast<const char*>(attributes); *entry;
             entry += std::strlen(entry) + 1) {
            if (strncasecmp(entry, "Driver=", 7) == 0)
                return entry + 7;
        }
    }
    return driver;
}

// MariaDB Connector/ODBC (libmaodbc) waits for an answer of the server
// without limit unless its own connect, read and write time-outs are set in
// the connection string: the ODBC login and query time-outs leave the
// connection handshake and the reading of a result unbounded, so a server
// that accepts the connection and then stops answering (a frozen host, a
// network that drops packets) would hold the bridge for good. The keys are
// added for that driver only: another driver may refuse keys it does not
// know. The read and write time-out is the command time-out plus a grace:
// on a server that answers, its own statement time-out (set to the command
// time-out by ApplyServerSettings) ends a long statement first, with its
// own error and the connection still usable; the driver's gives up only on
// a server that sends nothing. readTimeout receives the seconds set (0 when
// none).
constexpr int ReadGraceSeconds = 5;

std::string TimeoutKeys(SQLHENV env, const AdoConnectionString& target,
                        const AdoProvider::Options& options, int& readTimeout) {
    readTimeout = 0;
    std::string library = DriverLibrary(env, target.DataSource(), target.Driver());
    for (char& c : library)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::size_t slash = library.rfind('/');
    const std::string file = slash == std::string::npos ? library : library.substr(slash + 1);
    if (file.find("maodbc") == std::string::npos)
        return {};
    std::string keys;
    if (options.connectionTimeout > 0)
        keys += "CONN_TIMEOUT=" + std::to_string(options.connectionTimeout) + ";";
    if (options.commandTimeout > 0) {
        readTimeout = options.commandTimeout + ReadGraceSeconds;
        const std::string seconds = std::to_string(readTimeout);
        keys += "READ_TIMEOUT=" + seconds + ";WRITE_TIMEOUT=" + seconds + ";";
    }
    return keys;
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
        core.BeginWait(core.driverReadTimeout);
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
        core.BeginWait(core.driverReadTimeout);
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
    SQLRETURN rc = SQL_ERROR;
    if (target.LoginOnly() && (HasBlankEnd(target.User()) || HasBlankEnd(target.Password()))) {
        // Drivers trim the values of a connection string, braces or not
        // (MariaDB Connector/ODBC does), so a user name or password with a
        // blank at an end goes through the plain login call, which hands
        // both over as they are. The driver's own settings, such as its
        // time-outs, then come from the data source's entry in odbc.ini.
        std::vector<SQLWCHAR> dsn = OdbcWide(target.DataSource());
        std::vector<SQLWCHAR> user = OdbcWide(target.User());
        std::vector<SQLWCHAR> password = OdbcWide(target.Password());
        rc = SQLConnectW(core.dbc.Get(), dsn.data(), SQL_NTS, user.data(), SQL_NTS, password.data(),
                         SQL_NTS);
    } else {
        const std::string timeouts =
            TimeoutKeys(core.env.Get(), target, options, core.driverReadTimeout);
        if (!timeouts.empty())
            core.BeginWait(options.connectionTimeout);
        std::vector<SQLWCHAR> text = OdbcWide(target.OdbcString() + timeouts);
        SQLWCHAR completed[1024];
        SQLSMALLINT completedLength = 0;
        rc = SQLDriverConnectW(core.dbc.Get(), nullptr, text.data(), SQL_NTS, completed,
                               static_cast<SQLSMALLINT>(sizeof completed / sizeof *completed),
                               &completedLength, SQL_DRIVER_NOPROMPT);
    }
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
