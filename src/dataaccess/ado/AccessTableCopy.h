// AccessTableCopy: copies one Jet table into the SQLite copy of its file.
//
// AccessFile calls it the first time a statement names the table. The rows
// are walked page by page as the file stores them (deleted rows skipped,
// rows moved to overflow pages followed, Memo and OLE values read whole from
// their long-value pages) and inserted with the column types described in
// AccessTableCopy.cpp, which AccessProvider turns back into VARIANT types.
#pragma once

#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace AccessTableCopy {

//! Creates the table of catalogEntry (an MdbCatalogEntry of the open file at
//! path) in db under its own name and fills it, in one transaction. Throws
//! AccessFailure (HY000) when the table cannot be read whole: a definition or
//! row that cannot be read, fewer rows than the definition declares; db is
//! left without the table then.
void Copy(void* catalogEntry, const std::string& name, sqlite3* db, const std::string& path);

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

} // namespace AccessTableCopy
