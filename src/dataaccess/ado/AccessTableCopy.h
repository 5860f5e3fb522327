// AccessTableCopy: copies one Jet table into the SQLite copy of its file.
//
// AccessFile calls it the first time a statement names the table. The rows
// come from AccessJet (deleted rows left out, moved rows followed, Memo and
// OLE values read whole) and are inserted with the column types described
// in AccessTableCopy.cpp, which AccessProvider turns back into VARIANT types.
#pragma once

#include "AccessJet.h"

#include <cstdint>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace AccessTableCopy {

//! What a copy holds: its rows, and per column (in the table's order) the
//! values that are not NULL, which is what COUNT(*) and COUNT(column) give
//! on the copy as long as nothing writes to it.
struct Counts {
    std::int64_t rows = 0;
    std::vector<std::int64_t> values;
};

//! Creates table in db under its own name and fills it from file, in one
//! transaction; exactCount as for AccessJet::File::ReadRows. Throws
//! AccessFailure (HY000) when the table cannot be read whole (see
//! AccessJet); db is left without the table then.
Counts Copy(const AccessJet::File& file, const AccessJet::Table& table, bool exactCount,
            sqlite3* db);

//! Runs a statement of db that returns nothing; throws AccessFailure (HY000)
//! with what and SQLite's message on failure.
void Exec(sqlite3* db, const std::string& sql, const std::string& what);

//! A prepared statement, finalised on every path.
struct Statement {
    sqlite3_stmt* stmt = nullptr;
    Statement() = default;
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
};

//! Prepares sql on db into statement; throws AccessFailure (HY000) with
//! what and SQLite's message on failure.
void Prepare(sqlite3* db, const std::string& sql, Statement& statement, const std::string& what);

//! Binds the value of cell to parameter slot (1-based) of statement without
//! copying its bytes: cell must stay unchanged until the next Step. Throws
//! AccessFailure (HY000) with what and SQLite's message on failure.
void Bind(sqlite3* db, sqlite3_stmt* statement, int slot, const AccessJet::Cell& cell,
          const std::string& what);

//! Runs an insert or update statement once and resets it; throws
//! AccessFailure (HY000) with what and SQLite's message on failure.
void Step(sqlite3* db, sqlite3_stmt* statement, const std::string& what);

} // namespace AccessTableCopy
