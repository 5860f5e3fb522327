// The statement state of a query: prepare, finalize, column look-up.
#include "SqliteQueryImp.h"

#include "SqliteDatabase.h"
#include "SqliteError.h"

#include <sqlite3.h>

namespace sqlite {

namespace {

bool EqualNoCase(const char* left, const char* right) {
    for (; *left && *right; ++left, ++right) {
        if (sqlite3_strnicmp(left, right, 1) != 0)
            return false;
    }
    return *left == *right;
}

} // namespace

QueryImp::QueryImp(Database& database) : database(&database) {}

QueryImp::~QueryImp() {
    try {
        finalize();
    } catch (const XException&) {
        // The statement is gone either way; a destructor must not throw.
    }
}

sqlite3* QueryImp::connection() const {
    return database->handle;
}

void QueryImp::finalize() {
    if (!statement)
        return;
    // sqlite3_finalize releases the statement even when it reports an error, so
    // the pointer is cleared before the check. Its error is the one of the last
    // step; when Step raised it already, the caller has seen it.
    const int result = sqlite3_finalize(statement);
    statement = nullptr;
    const bool reported = stepFailed;
    stepFailed = false;
    Check(result == SQLITE_OK || reported, result, connection(), "failed",
          "sqlite::QueryImp::finalize");
}

bool QueryImp::prepare() {
    finalize();
    Check(connection() != nullptr, LayerCheckFailed, connection(), "No database",
          "sqlite::QueryImp::prepare");
    if (!tail)
        return false;
    const char* rest = nullptr;
    const int result = sqlite3_prepare_v2(connection(), tail, -1, &statement, &rest);
    Check(result == SQLITE_OK, result, connection(), "failed", "sqlite::QueryImp::prepare");
    tail = rest;
    // A new statement starts with every parameter NULL.
    bound.assign(statement ? size_t(sqlite3_bind_parameter_count(statement)) + 1 : 0, false);
    boundCount = 0;
    bindingsPending = false;
    return statement != nullptr;
}

void QueryImp::markBound(int index) {
    if (index > 0 && size_t(index) < bound.size() && !bound[index]) {
        bound[index] = true;
        ++boundCount;
    }
}

void QueryImp::forgetBindings() {
    if (boundCount > 0)
        bound.assign(bound.size(), false);
    boundCount = 0;
    bindingsPending = true;
}

void QueryImp::clearUnboundParameters() {
    if (!bindingsPending)
        return;
    bindingsPending = false;
    const int parameters = static_cast<int>(bound.size()) - 1;
    if (boundCount == parameters)
        return;
    for (int index = 1; index <= parameters; ++index)
        if (!bound[index])
            sqlite3_bind_null(statement, index);
}

int QueryImp::find_column(const char* name) const {
    Check(statement != nullptr, LayerCheckFailed, nullptr, "No prepared statement",
          "sqlite::Query::find_column");
    const char* wanted = name ? name : "";
    const int count = sqlite3_column_count(statement);
    for (int index = 0; index < count; ++index) {
        const char* columnName = sqlite3_column_name(statement, index);
        if (EqualNoCase(columnName ? columnName : "", wanted))
            return index;
    }
    return -1;
}

} // namespace sqlite
