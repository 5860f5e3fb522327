// sqlite::QueryImp: the state behind one sqlite::Query.
//
// Internal to the SQLite wrapper. Holds the prepared statement, the SQL text it
// came from and the part of that text not prepared yet. Query reaches the
// members directly; nothing outside this folder includes this header.
#pragma once

#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace sqlite {

class Database;

class QueryImp {
public:
    explicit QueryImp(Database& database);
    //! Finalizes a remaining statement; a failure is swallowed.
    virtual ~QueryImp();

    QueryImp(const QueryImp&) = delete;
    QueryImp& operator=(const QueryImp&) = delete;

    //! The database's connection; null while it is closed.
    sqlite3* connection() const;

    //! Finalizes the current statement, then prepares the next statement of
    //! tail. Returns false when there is no SQL text or the rest of it holds no
    //! statement (only blanks or comments). Throws when the database is closed
    //! or SQLite rejects the text.
    bool prepare();

    //! Finalizes the current statement, if any. Throws when SQLite reports an
    //! error for it that Step has not raised already.
    void finalize();

    //! Index of the first result column whose name equals name without regard
    //! to ASCII letter case (null counts as empty); -1 when none does.
    int find_column(const char* name) const;

    Database* database;
    sqlite3_stmt* statement = nullptr;
    std::string errorText;
    std::string sql;
    //! The part of sql not yet prepared; null when there is no SQL text.
    const char* tail = nullptr;
    //! Set when a step of the current statement failed and was raised; SQLite
    //! repeats that failure on finalize and reset, where it is not raised again.
    bool stepFailed = false;

    //! Records that parameter index received a value since the last reset.
    void markBound(int index);
    //! Forgets the values bound since the last reset: the parameters not bound
    //! again before the next step are set to NULL then.
    void forgetBindings();
    //! Sets the parameters not bound since the last reset to NULL. Rebinding
    //! every parameter, as callers usually do, makes this free.
    void clearUnboundParameters();

    //! Per parameter (index 1 up), whether it was bound since the last reset.
    std::vector<bool> bound;
    int boundCount = 0;
    bool bindingsPending = false;
};

} // namespace sqlite
