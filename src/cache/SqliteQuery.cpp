// One SQL statement: prepare, bind, step, read columns.
#include "SqliteQuery.h"

#include "SqliteDatabase.h"
#include "SqliteError.h"
#include "SqliteQueryImp.h"
#include "SqliteText.h"

#include <sqlite3.h>

#include <cstdarg>

namespace sqlite {

Query::Query(Database& database) : imp(std::make_unique<QueryImp>(database)) {}

Query::~Query() = default;

// The text is copied into imp->sql and tail points into that copy, so the caller's buffer can be
// freed once Prepare returns. A null sql leaves tail null, which makes prepare() return false and
// the check below throw code 101.
void Query::Prepare(const char* sql) {
    if (sql) {
        imp->sql = sql;
        imp->tail = imp->sql.c_str();
    } else {
        imp->sql.clear();
        imp->tail = nullptr;
    }
    // prepare() finalizes the previous statement first, so after any failure here the query holds
    // no statement.
    const bool prepared = imp->prepare();
    Check(prepared, NoStatementPrepared, imp->connection(), "no statement to prepare",
          "sqlite::Query::Prepare");
}

void Query::PrepareFormatted(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    // sqlite3_vmprintf allocates the text, and SqliteText frees it when this function returns,
    // after Prepare has copied it. A null result means the allocation failed, which is not the
    // connection's error, so no connection is passed to Check.
    const SqliteText sql(sqlite3_vmprintf(format, arguments));
    va_end(arguments);
    Check(sql.get() != nullptr, SQLITE_NOMEM, nullptr, "out of memory formatting SQL",
          "sqlite::Query::Prepare");
    Prepare(sql.get());
}

const std::string& Query::Sql() const {
    return imp->sql;
}

std::string Query::ExpandedSql() const {
    if (!imp->statement)
        return std::string();
    // Pending NULLs are applied first, so the expanded text shows the values the next step would
    // really use.
    imp->clearUnboundParameters();
    const SqliteText text(sqlite3_expanded_sql(imp->statement));
    return text ? std::string(text.get()) : std::string();
}

void Query::BindText(int index, const char* text) {
    Check(imp->statement != nullptr, LayerCheckFailed, nullptr, "No prepared statement",
          "sqlite::Query::BindText");
    // SQLITE_TRANSIENT makes SQLite copy the text before the call returns, and length -1 reads up
    // to the terminating zero.
    const int result = text ? sqlite3_bind_text(imp->statement, index, text, -1, SQLITE_TRANSIENT)
                            : sqlite3_bind_null(imp->statement, index);
    Check(result == SQLITE_OK, result, imp->connection(), "failed", "sqlite::Query::BindText");
    // Marking the index keeps the next step from setting this parameter to NULL. An index outside
    // the statement has already thrown above, because SQLite answers it with SQLITE_RANGE.
    imp->markBound(index);
}

void Query::BindTextUncopied(int index, const char* text) {
    Check(imp->statement != nullptr, LayerCheckFailed, nullptr, "No prepared statement",
          "sqlite::Query::BindText");
    // SQLITE_STATIC keeps only the pointer, and SQLite reads the text when the statement steps.
    const int result = text ? sqlite3_bind_text(imp->statement, index, text, -1, SQLITE_STATIC)
                            : sqlite3_bind_null(imp->statement, index);
    Check(result == SQLITE_OK, result, imp->connection(), "failed", "sqlite::Query::BindText");
    imp->markBound(index);
}

void Query::KeepBinding(int index) {
    Check(imp->statement != nullptr, LayerCheckFailed, nullptr, "No prepared statement",
          "sqlite::Query::KeepBinding");
    // With two "?" parameters, indexes 1 and 2 pass and 0 or 3 throw. The bound value itself is
    // not touched; only the mark changes.
    const bool exists = index > 0 && index <= sqlite3_bind_parameter_count(imp->statement);
    Check(exists, SQLITE_RANGE, nullptr, "no such parameter", "sqlite::Query::KeepBinding");
    imp->markBound(index);
}

void Query::BindInt(int index, long long value) {
    Check(imp->statement != nullptr, LayerCheckFailed, nullptr, "No prepared statement",
          "sqlite::Query::BindInt");
    const int result = sqlite3_bind_int64(imp->statement, index, value);
    Check(result == SQLITE_OK, result, imp->connection(), "failed", "sqlite::Query::BindInt");
    imp->markBound(index);
}

void Query::BindNull(int index) {
    Check(imp->statement != nullptr, LayerCheckFailed, nullptr, "No prepared statement",
          "sqlite::Query::BindNull");
    const int result = sqlite3_bind_null(imp->statement, index);
    Check(result == SQLITE_OK, result, imp->connection(), "failed", "sqlite::Query::BindNull");
    imp->markBound(index);
}

bool Query::Step() {
    Check(imp->statement != nullptr, LayerCheckFailed, nullptr, "No prepared statement",
          "sqlite::Query::Step");
    // After a Reset, parameters not bound again get NULL here. For example, binding only parameter
    // 1 of 3 leaves parameters 2 and 3 NULL for this step.
    imp->clearUnboundParameters();
    const int result = sqlite3_step(imp->statement);
    if (result == SQLITE_ROW || result == SQLITE_DONE) {
        imp->stepFailed = false;
        return result == SQLITE_ROW;
    }
    // The flag is set before raising, so finalize and Reset do not raise the same failure a second
    // time.
    imp->stepFailed = true;
    Check(false, result, imp->connection(), "failed", "sqlite::Query::Step");
    // Check with false always throws, so this return is never reached.
    return false;
}

int Query::Execute() {
    Check(imp->statement != nullptr, LayerCheckFailed, nullptr, "No prepared statement",
          "sqlite::Query::Execute");
    // Rewind whatever happens, so that a failed row leaves the statement ready
    // for the next one.
    struct Rewind {
        Query& query;
        ~Rewind() { query.Reset(); }
    } rewind{*this};
    while (Step()) {
    }
    // This is read before the Rewind destructor resets the statement. For example, an UPDATE that
    // matched 3 rows returns 3.
    return sqlite3_changes(imp->connection());
}

void Query::Reset() {
    Check(imp->statement != nullptr, LayerCheckFailed, nullptr, "No prepared statement",
          "sqlite::Query::Reset");
    // sqlite3_reset returns the failure of the last step again, which Step has
    // raised already; the rewind itself cannot fail.
    sqlite3_reset(imp->statement);
    // Parameters are cleared at the next step, and only those the caller has
    // not bound again by then: clearing all of them here would release every
    // value just before it is replaced.
    imp->forgetBindings();
    imp->stepFailed = false;
}

void Query::Finalize() {
    Check(imp->statement != nullptr, LayerCheckFailed, nullptr, "No prepared statement",
          "sqlite::Query::Finalize");
    imp->finalize();
}

int Query::ColumnCount() const {
    Check(imp->statement != nullptr, LayerCheckFailed, nullptr, "No prepared statement",
          "sqlite::Query::ColumnCount");
    return sqlite3_column_count(imp->statement);
}

int Query::FindColumn(const char* name) {
    Check(imp->statement != nullptr, LayerCheckFailed, nullptr, "No prepared statement",
          "sqlite::Query::FindColumn");
    // find_column returns -1 when no column matches. The message is kept in imp->errorText and
    // passed to Check as the detail.
    const int index = imp->find_column(name);
    if (index == -1) {
        const SqliteText text(
            sqlite3_mprintf("Request for non-existent column \"%s\"", name ? name : ""));
        imp->errorText = text ? text.get() : "";
        Check(false, LayerCheckFailed, imp->connection(), imp->errorText.c_str(),
              "sqlite::Query::FindColumn");
    }
    return index;
}

void Query::CheckColumn(int index, const char* method) const {
    Check(imp->statement != nullptr, LayerCheckFailed, nullptr, "No prepared statement", method);
    // Valid indexes run from 0 to the column count minus 1. With 3 columns, index 3 or -1 throws.
    if (index < 0 || index >= sqlite3_column_count(imp->statement)) {
        const SqliteText text(sqlite3_mprintf("Request for non-existent column %d", index));
        imp->errorText = text ? text.get() : "";
        Check(false, LayerCheckFailed, imp->connection(), imp->errorText.c_str(), method);
    }
}

const char* Query::StringColumn(int index) {
    CheckColumn(index, "sqlite::Query::StringColumn");
    // SQLite returns unsigned char text, which is cast to char here; SQL NULL gives a null
    // pointer.
    return reinterpret_cast<const char*>(sqlite3_column_text(imp->statement, index));
}

long long Query::IntColumn(int index) {
    CheckColumn(index, "sqlite::Query::IntColumn");
    // SQLite converts a text or real value to a 64-bit integer here.
    return sqlite3_column_int64(imp->statement, index);
}

} // namespace sqlite
