// AccessTableCopy: one Jet table, row by row, into a table of the SQLite copy.
#include "AccessTableCopy.h"

#include "AccessColumnTypes.h"
#include "AccessFile.h"

#include <sqlite3.h>

#include <algorithm>
#include <climits>

namespace {

// Parameters of one insert statement (SQLite allows 32766) and rows of one
// batch.
constexpr std::size_t kParameters = 4096;
// Upper bound on rows per batch, whatever the parameter limit would allow.
constexpr std::size_t kBatchRows = 64;

// The declared type of the copy of a column of Jet type jetType.
const char* DeclaredType(int jetType) {
    // Each Jet type maps to the declared type AccessColumnTypes gives it; any type not listed
    // falls to Ole.
    switch (jetType) {
    case AccessJet::kBoolean:
        return AccessColumnTypes::Declared(AccessColumnTypes::Bool);
    case AccessJet::kByte:
        return AccessColumnTypes::Declared(AccessColumnTypes::Byte);
    case AccessJet::kShort:
        return AccessColumnTypes::Declared(AccessColumnTypes::Short);
    case AccessJet::kLong:
        return AccessColumnTypes::Declared(AccessColumnTypes::Long);
    case AccessJet::kCurrency:
        return AccessColumnTypes::Declared(AccessColumnTypes::Currency);
    case AccessJet::kSingle:
        return AccessColumnTypes::Declared(AccessColumnTypes::Single);
    case AccessJet::kDouble:
        return AccessColumnTypes::Declared(AccessColumnTypes::Double);
    case AccessJet::kDateTime:
        return AccessColumnTypes::Declared(AccessColumnTypes::Date);
    case AccessJet::kBinary:
        return AccessColumnTypes::Declared(AccessColumnTypes::Binary);
    case AccessJet::kText:
        return AccessColumnTypes::Declared(AccessColumnTypes::Text);
    case AccessJet::kMemo:
        return AccessColumnTypes::Declared(AccessColumnTypes::Memo);
    case AccessJet::kGuid:
        return AccessColumnTypes::Declared(AccessColumnTypes::Guid);
    case AccessJet::kNumeric:
        return AccessColumnTypes::Declared(AccessColumnTypes::Numeric);
    default:
        return AccessColumnTypes::Declared(AccessColumnTypes::Ole);
    }
}

// Double quotes with inner quotes doubled, so table and column names may hold blanks or quotes.
std::string Quoted(const std::string& name) {
    std::string out = "\"";
    for (char c : name) {
        out += c;
        if (c == '"')
            out += '"';
    }
    return out + '"';
}

[[noreturn]] void Fail(sqlite3* db, const std::string& what) {
    // SQLite's own message for the last failure on db is appended to the context in what.
    throw AccessFailure("HY000", what + ": " + sqlite3_errmsg(db));
}

} // namespace

void AccessTableCopy::Exec(sqlite3* db, const std::string& sql, const std::string& what) {
    char* message = nullptr;
    // SQLite allocates the message, so it is copied before sqlite3_free releases it.
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        const std::string text = message ? message : "unknown error";
        sqlite3_free(message);
        throw AccessFailure("HY000", what + ": " + text);
    }
}

AccessTableCopy::Statement::~Statement() {
    // Runs for every Statement, also one whose Prepare failed or never ran.
    sqlite3_finalize(stmt);
}

void AccessTableCopy::Prepare(sqlite3* db, const std::string& sql, Statement& statement,
                              const std::string& what) {
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement.stmt, nullptr) != SQLITE_OK)
        Fail(db, what);
}

void AccessTableCopy::Bind(sqlite3* db, sqlite3_stmt* statement, int slot,
                           const AccessJet::Cell& cell, const std::string& what) {
    using Kind = AccessJet::Cell::Kind;
    int rc = SQLITE_OK;
    // SQLite's bind calls take an int length, so a value over INT_MAX bytes fails instead of being
    // cut.
    if (cell.bytes.size() > INT_MAX)
        throw AccessFailure("HY000", what + ": a value is too large");
    const int size = static_cast<int>(cell.bytes.size());
    switch (cell.kind) {
    case Kind::Null:
        rc = sqlite3_bind_null(statement, slot);
        break;
    case Kind::Integer:
        rc = sqlite3_bind_int64(statement, slot, cell.integer);
        break;
    case Kind::Real:
        rc = sqlite3_bind_double(statement, slot, cell.real);
        break;
    case Kind::Text:
        // SQLITE_STATIC makes SQLite use the cell's buffer without copying, so the cell must keep
        // its bytes unchanged until the statement has stepped.
        rc = sqlite3_bind_text(statement, slot, cell.bytes.data(), size, SQLITE_STATIC);
        break;
    case Kind::Bytes:
        rc = sqlite3_bind_blob(statement, slot, cell.bytes.data(), size, SQLITE_STATIC);
        break;
    }
    if (rc != SQLITE_OK)
        Fail(db, what);
}

void AccessTableCopy::Step(sqlite3* db, sqlite3_stmt* statement, const std::string& what) {
    // An insert yields no rows, so anything but SQLITE_DONE is a failure; the reset lets the same
    // statement run again with new bindings.
    if (sqlite3_step(statement) != SQLITE_DONE)
        Fail(db, what);
    sqlite3_reset(statement);
}

AccessTableCopy::Counts AccessTableCopy::Copy(const AccessJet::File& file,
                                              const AccessJet::Table& table, bool exactCount,
                                              sqlite3* db) {
    // This context heads every error message of the copy.
    const std::string what = "Could not copy table " + table.name + " of '" + file.Path() + "'";
    // One transaction per table: a table that cannot be read whole leaves
    // nothing behind.
    Exec(db, "BEGIN", what);
    // If anything throws before the commit, the guard's destructor rolls the transaction back,
    // removing the created table too.
    struct Rollback {
        sqlite3* db;
        bool done = false;
        ~Rollback() {
            if (!done)
                sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        }
    } rollback{db};
    std::string create = "CREATE TABLE " + Quoted(table.name) + " (";
    std::string row = "(";
    for (std::size_t c = 0; c < table.columns.size(); ++c) {
        const AccessJet::Column& column = table.columns[c];
        create += (c ? ", " : "") + Quoted(column.name) + " " + DeclaredType(column.type);
        // Text and Memo compare with the JET collation, which AccessSql::Install registers on the
        // connection.
        if (column.type == AccessJet::kText || column.type == AccessJet::kMemo)
            create += " COLLATE JET";
        row += c ? ", ?" : "?";
    }
    create += ")";
    row += ")";
    Exec(db, create, what);
    // Rows go in by the batch: one statement run per batch instead of per
    // row, which is what an insert costs most on an in-memory table. The
    // last rows, fewer than a batch, go in one by one.
    const std::size_t width = std::max<std::size_t>(table.columns.size(), 1);
    // 4096 / width rows, at least 1 and at most 64: 10 columns give 409, clamped to 64; 100
    // columns give 40; over 4096 columns give 0, raised to 1, so every row goes in alone.
    const std::size_t batch = std::clamp<std::size_t>(kParameters / width, 1, kBatchRows);
    const std::string insertSql = "INSERT INTO " + Quoted(table.name) + " VALUES ";
    std::string batchSql = insertSql;
    for (std::size_t r = 0; r < batch; ++r)
        batchSql += (r ? ", " : "") + row;
    Statement insertOne;
    Prepare(db, insertSql + row, insertOne, what);
    Statement insertBatch;
    // The batch statement exists only when a batch holds more than one row; otherwise insertOne
    // does all the work.
    if (batch > 1)
        Prepare(db, batchSql, insertBatch, what);
    Counts counts;
    // One counter per column, raised for each non-NULL value, beside the total row count.
    counts.values.assign(table.columns.size(), 0);
    std::vector<std::vector<AccessJet::Cell>> pending(batch);
    std::size_t held = 0;
    file.ReadRows(table, exactCount, [&](std::vector<AccessJet::Cell>& cells) {
        for (std::size_t c = 0; c < cells.size(); ++c)
            if (cells[c].kind != AccessJet::Cell::Kind::Null)
                ++counts.values[c];
        ++counts.rows;
        // With batch 1 each row is bound and inserted at once, while the reader's cells are still
        // intact.
        if (batch == 1) {
            for (std::size_t c = 0; c < cells.size(); ++c)
                Bind(db, insertOne.stmt, static_cast<int>(c) + 1, cells[c], what);
            Step(db, insertOne.stmt, what);
            return;
        }
        // The cells are the reader's, overwritten by the next row: they are
        // held by swapping them for an older row's (whose texts keep their
        // buffers), and the statement reads the held ones.
        std::swap(pending[held++], cells);
        if (held < batch)
            return;
        // Slots run row after row: the first row fills 1 to width, the next width+1 to 2*width,
        // and so on.
        int slot = 1;
        for (const auto& rowCells : pending)
            for (const AccessJet::Cell& cell : rowCells)
                Bind(db, insertBatch.stmt, slot++, cell, what);
        Step(db, insertBatch.stmt, what);
        // Restarting at zero reuses the pending vectors; the reader fills whichever one the last
        // swap handed it.
        held = 0;
    });
    // Rows left when the reader ends, fewer than a batch, go in through the one-row statement.
    for (std::size_t r = 0; r < held; ++r) {
        for (std::size_t c = 0; c < pending[r].size(); ++c)
            Bind(db, insertOne.stmt, static_cast<int>(c) + 1, pending[r][c], what);
        Step(db, insertOne.stmt, what);
    }
    // Only after COMMIT succeeds is the guard disarmed; a failing COMMIT still rolls back.
    Exec(db, "COMMIT", what);
    rollback.done = true;
    return counts;
}
