// AccessProvider: opening .mdb files and running statements on their copies.
#include "AccessProvider.h"

#include "AccessColumnTypes.h"
#include "AccessFile.h"
#include "AccessSql.h"
#include "AdoComError.h"
#include "AdoConnectionString.h"
#include "AdoRowStore.h"
#include "AdoText.h"
#include "AdoValueText.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <filesystem>

namespace {

// Describes one result column as the recordset reports it: the VARIANT type plus the ADO field
// attributes. AccessCursor keeps one per column to decide how each value is stored.
struct ColumnType {
    std::uint16_t vt;
    int attributes;
};

// The VARIANT type of a column declared with one of AccessColumnTypes;
// VT_EMPTY for a computed column, whose values are typed one by one.
ColumnType TypeOf(const char* declared) {
    const AccessColumnTypes::Type* type = AccessColumnTypes::Find(declared);
    // A declared type that AccessColumnTypes::Find does not know gives VT_EMPTY. Execute then
    // reports that column as VT_BSTR, and Put types its values one at a time.
    return type ? ColumnType{type->vt, type->attributes} : ColumnType{VT_EMPTY, 0};
}

// The rows of one statement on a file's SQLite copy.
class AccessCursor : public AdoCursor {
public:
    // Members are initialised in declaration order, so state_ already holds the moved-in pointer
    // when file_ copies state_->file. The cursor's own file_ reference keeps the SQLite copy that
    // owns statement_ alive until the destructor finalises it, even after Close.
    AccessCursor(std::shared_ptr<AccessProvider::State> state, sqlite3_stmt* statement,
                 std::vector<ColumnType> types)
        : state_(std::move(state)), file_(state_->file), statement_(statement),
          types_(std::move(types)) {}
    ~AccessCursor() override { sqlite3_finalize(statement_); }

    bool Fetch(AdoRowStore& store) override {
        // Close resets state_->file but not file_. A cursor fetched after Close therefore fails
        // with 08003, although its copy still exists.
        if (!state_->file)
            state_->Fail("08003", "The connection of this recordset was closed");
        // Each Fetch steps exactly once. SQLITE_DONE ends the rows, and any result other than
        // SQLITE_ROW raises HY000 with SQLite's message.
        const int rc = sqlite3_step(statement_);
        if (rc == SQLITE_DONE)
            return false;
        if (rc != SQLITE_ROW)
            state_->Fail("HY000", std::string("Could not fetch a record: ") +
                                      sqlite3_errmsg(sqlite3_db_handle(statement_)));
        // The appended row starts all null, and Put fills only the columns whose SQLite value is
        // not NULL.
        store.AppendNullRow();
        for (std::size_t c = 0; c < types_.size(); ++c)
            Put(store, c);
        return true;
    }

private:
    void Put(AdoRowStore& store, std::size_t c) {
        const int column = static_cast<int>(c);
        const int storage = sqlite3_column_type(statement_, column);
        if (storage == SQLITE_NULL)
            return;
        // The switch uses the declared VARIANT type, not SQLite's storage class. Only Decimal and
        // computed columns also look at storage.
        switch (types_[c].vt) {
        case VT_UI1:
        case VT_I2:
        case VT_I4:
            store.PutInteger(c, types_[c].vt, sqlite3_column_int64(statement_, column));
            return;
        case VT_BOOL:
            // Any nonzero stored value reads as Yes.
            store.PutBool(c, sqlite3_column_int64(statement_, column) != 0);
            return;
        case VT_R4:
        case VT_R8:
        case VT_DATE:
            store.PutReal(c, types_[c].vt, sqlite3_column_double(statement_, column));
            return;
        case VT_DECIMAL: {
            AdoDecimal value{};
            // For example, a stored -12345 becomes scale 4, negative sign and lo64 12345, which is
            // -1.2345.
            if (storage == SQLITE_INTEGER) {
                // Currency: ten-thousandths.
                const sqlite3_int64 money = sqlite3_column_int64(statement_, column);
                value.scale = 4;
                value.sign = money < 0 ? ADO_DECIMAL_NEG : 0;
                // Subtracting in unsigned arithmetic gives the magnitude even for the most
                // negative 64-bit value, where signed negation would overflow.
                value.lo64 = money < 0 ? 0 - static_cast<std::uint64_t>(money)
                                       : static_cast<std::uint64_t>(money);
                store.PutDecimal(c, value);
            } else if (storage == SQLITE_TEXT &&
                       AdoValueText::ParseDecimal(
                           std::string_view(
                               reinterpret_cast<const char*>(
                                   sqlite3_column_text(statement_, column)),
                               static_cast<std::size_t>(sqlite3_column_bytes(statement_, column))),
                           value)) {
                store.PutDecimal(c, value);
            } else {
                // More digits than a DECIMAL holds, as the ODBC path reports it.
                store.PutUnreadable(c, adFieldDataOverflow);
            }
            return;
        }
        case VT_BYTE_ARRAY:
            store.PutBytes(c, sqlite3_column_blob(statement_, column),
                           static_cast<std::size_t>(sqlite3_column_bytes(statement_, column)));
            return;
        case VT_BSTR:
            // Text leaves the switch and is read by the shared text path below it.
            break;
        default:
            // A computed column: typed by its value (COUNT gives a Long).
            if (storage == SQLITE_INTEGER) {
                const sqlite3_int64 value = sqlite3_column_int64(statement_, column);
                // A COUNT of 10 is reported as VT_I4. A value of 3000000000 is outside the 32-bit
                // range and becomes VT_I8.
                const bool fits = value >= INT32_MIN && value <= INT32_MAX;
                store.PutInteger(c, fits ? VT_I4 : VT_I8, value);
                return;
            }
            if (storage == SQLITE_FLOAT) {
                store.PutReal(c, VT_R8, sqlite3_column_double(statement_, column));
                return;
            }
            if (storage == SQLITE_BLOB) {
                store.PutBytes(c, sqlite3_column_blob(statement_, column),
                               static_cast<std::size_t>(sqlite3_column_bytes(statement_, column)));
                return;
            }
            // A text value in a computed column falls through to the shared text path.
            break;
        }
        // The text is fetched before its length, so the byte count is that of the UTF-8 form
        // SQLite returned.
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
        store.PutText(c, std::string_view(text, static_cast<std::size_t>(
                                                    sqlite3_column_bytes(statement_, column))));
    }

    std::shared_ptr<AccessProvider::State> state_;
    std::shared_ptr<AccessFile> file_;
    sqlite3_stmt* statement_;
    std::vector<ColumnType> types_;
};

} // namespace

// The description is passed through MaskSecret with the connection's password. It becomes the only
// entry in errors, and the call always ends by throwing, so callers use it as an exit.
void AccessProvider::State::Fail(const std::string& sqlState, const std::string& message) {
    AdoError error;
    error.number = -1;
    error.sqlState = sqlState;
    error.description = AdoConnectionString::MaskSecret("[" + sqlState + "] " + message, secret);
    errors.assign(1, error);
    throw AdoComError(ADO_E_FAIL, "Access", error.description);
}

AccessProvider::AccessProvider() : state_(std::make_shared<State>()) {}

AccessProvider::~AccessProvider() = default;

// Only the first Driver key decides. For example, "Microsoft Access Driver (*.mdb)" matches on
// either substring after lower-casing, and a string with no Driver key gives false.
bool AccessProvider::Handles(std::string_view connectionString) {
    for (const auto& [key, value] : AdoConnectionString::Split(connectionString)) {
        if (AdoText::Lower(key) != "driver")
            continue;
        const std::string driver = AdoText::Lower(value);
        return driver.find("*.mdb") != std::string::npos ||
               driver.find("microsoft access driver") != std::string::npos;
    }
    return false;
}

// Backslashes become slashes, and a path not starting with '/' gives an empty result. The path is
// then rebuilt component by component from the root, so the returned path names entries that exist
// on disk.
std::string AccessProvider::ResolvePath(const std::string& dbq) {
    std::string path = dbq;
    std::replace(path.begin(), path.end(), '\\', '/');
    if (path.empty() || path.front() != '/')
        return {};
    namespace fs = std::filesystem;
    fs::path resolved = "/";
    std::size_t at = 1;
    // The bound is <= so the component after the last slash is still read. `at` then passes size()
    // and ends the loop.
    while (at <= path.size()) {
        std::size_t end = path.find('/', at);
        if (end == std::string::npos)
            end = path.size();
        const std::string component = path.substr(at, end - at);
        at = end + 1;
        if (component.empty() || component == ".")
            continue;
        if (component == "..") {
            // The parent of "/" is "/", so ".." never climbs above the root.
            resolved = resolved.parent_path();
            continue;
        }
        std::error_code error;
        // An existence check that fails counts as a miss and falls through to the case-insensitive
        // search.
        if (fs::exists(resolved / component, error)) {
            resolved /= component;
            continue;
        }
        // Letter case ignored; the first entry in name order wins when
        // several differ only in case.
        std::string match;
        // If the directory cannot be listed, the iteration yields nothing, match stays empty and
        // the path resolves to empty.
        for (const auto& entry : fs::directory_iterator(resolved, error)) {
            const std::string name = entry.path().filename().string();
            // A name is a candidate only when its length equals the component's and Compare finds
            // them equal. Among candidates, the smallest by std::string order is kept.
            if (name.size() == component.size() && AccessSql::Compare(name, component) == 0 &&
                (match.empty() || name < match))
                match = name;
        }
        if (match.empty())
            return {};
        resolved /= match;
    }
    return resolved.string();
}

void AccessProvider::Open(const std::string& connectionString, const Options&) {
    // The rules of the ODBC drivers: braces quote a value ("}}" stands for
    // "}"), blanks inside braces belong to it, and the first of a repeated
    // key counts.
    std::string dbq;
    std::string password;
    bool havePassword = false;
    // havePassword keeps a first, empty Pwd from being replaced by a later key.
    for (const auto& [key, value] : AdoConnectionString::Split(connectionString)) {
        const std::string k = AdoText::Lower(key);
        if (k == "dbq" && dbq.empty()) {
            dbq = value;
        } else if ((k == "pwd" || k == "password") && !havePassword) {
            password = value;
            havePassword = true;
        }
    }
    // The old file is dropped and the secret is set before any check. A failed Open therefore
    // leaves the provider closed, and its messages are masked with the new password.
    state_->file.reset();
    state_->secret = password;
    if (dbq.empty())
        state_->Fail("IM007", "The connection string names no database file (Dbq).");
    std::string normalised = dbq;
    std::replace(normalised.begin(), normalised.end(), '\\', '/');
    // Fail throws on an empty Dbq, so front() reads a real character here.
    if (normalised.front() != '/')
        state_->Fail("HY000", "The database path '" + dbq + "' is not absolute.");
    const std::string path = ResolvePath(dbq);
    if (path.empty())
        state_->Fail("HY000", "Could not find file '" + dbq + "'.");
    std::shared_ptr<AccessFile> file;
    // An AccessFailure from AccessFile::Get goes through Fail, which records it in errors with its
    // own SQLSTATE.
    try {
        file = AccessFile::Get(path);
    } catch (const AccessFailure& failure) {
        state_->Fail(failure.SqlState(), failure.what());
    }
    // The password is checked only once the file has been obtained. A mismatch leaves the provider
    // closed.
    if (!file->PasswordMatches(password))
        state_->Fail("28000", "Not a valid password for '" + path + "'.");
    state_->file = std::move(file);
    // Errors are cleared only once Open has succeeded.
    state_->errors.clear();
}

bool AccessProvider::IsOpen() const {
    return state_->file != nullptr;
}

void AccessProvider::Close() {
    state_->file.reset();
    state_->secret.clear();
}

void AccessProvider::SetCommandTimeout(int) {
    // Statements run on an in-memory copy; there is no server to wait for.
}

std::unique_ptr<AdoCursor> AccessProvider::Execute(const std::string& sql, AdoRowStore& store) {
    if (!state_->file)
        Raise(ADO_E_OBJECT_CLOSED, "ADODB.Recordset", AdoComError::MessageFor(ADO_E_OBJECT_CLOSED));
    AccessSql::Translation translation;
    try {
        translation = AccessSql::Translate(sql);
        // Load copies the tables the translation names into the SQLite copy, and must run before
        // prepare so those names resolve.
        state_->file->Load(translation.names);
    } catch (const AccessFailure& failure) {
        state_->Fail(failure.SqlState(), failure.what());
    } catch (const std::invalid_argument& error) {
        state_->Fail("42000", std::string("Syntax error in the statement: ") + error.what());
    }
    sqlite3* db = state_->file->Db();
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, translation.sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
        const std::string message = sqlite3_errmsg(db);
        sqlite3_finalize(statement);
        // Each rfind at position 0 is a prefix test. "no such table: T" gives 42S02, "no such
        // column: C" gives 42S22, and anything else gives 42000.
        const char* state = message.rfind("no such table", 0) == 0    ? "42S02"
                            : message.rfind("no such column", 0) == 0 ? "42S22"
                                                                      : "42000";
        state_->Fail(state, message);
    }
    // The check uses the translated SQL, which is what SQLite plans.
    if (state_->file->PlanFiltersJoinKeys(translation.sql)) {
        sqlite3_finalize(statement);
        state_->Fail("HY000", "The statement would compare join keys without the Jet text "
                              "comparison (SQLite's Bloom filter could not be turned off).");
    }
    // NoteWrite runs for every statement SQLite does not report as read-only.
    if (!sqlite3_stmt_readonly(statement))
        state_->file->NoteWrite();
    const int count = sqlite3_column_count(statement);
    // A statement with no result columns is stepped once and finalised, and no cursor is returned.
    if (count == 0) {
        sqlite3_step(statement);
        sqlite3_finalize(statement);
        return nullptr;
    }
    std::vector<AdoColumn> columns;
    std::vector<ColumnType> types;
    for (int c = 0; c < count; ++c) {
        const ColumnType type = TypeOf(sqlite3_column_decltype(statement, c));
        AdoColumn column;
        column.name = sqlite3_column_name(statement, c);
        column.vt = type.vt == VT_EMPTY ? std::uint16_t{VT_BSTR} : type.vt;
        // Every column is reported as nullable.
        column.attributes = type.attributes | adFldIsNullable;
        columns.push_back(std::move(column));
        types.push_back(type);
    }
    store.SetColumns(std::move(columns));
    // The field and table probes count whole tables; the copy knows the
    // answer. The statement prepared above still decides whether the names
    // exist and what the column is called; its one row is then the known
    // count, typed as the computed COUNT column would be.
    std::string table, column;
    // The columns and their types still come from the original statement. If preparing or binding
    // "SELECT ?1" fails, the original statement stays. Otherwise the bound integer passes through
    // Put's computed-column branch and comes out as VT_I4 or VT_I8.
    if (count == 1 && AccessSql::IsCountOfTable(sql, table, column)) {
        if (const auto known = state_->file->KnownCount(table, column)) {
            sqlite3_stmt* answer = nullptr;
            if (sqlite3_prepare_v2(db, "SELECT ?1", -1, &answer, nullptr) == SQLITE_OK &&
                sqlite3_bind_int64(answer, 1, *known) == SQLITE_OK) {
                sqlite3_finalize(statement);
                statement = answer;
            } else {
                sqlite3_finalize(answer);
            }
        }
    }
    // The cursor takes over the statement and finalises it when destroyed.
    return std::make_unique<AccessCursor>(state_, statement, std::move(types));
}

const std::vector<AdoError>& AccessProvider::Errors() const {
    return state_->errors;
}

void AccessProvider::Raise(AdoHResult hresult, const std::string& source,
                           const std::string& description) {
    // Unlike Fail, Raise records nothing: errors is left empty before the throw.
    state_->errors.clear();
    throw AdoComError(hresult, source, description);
}
