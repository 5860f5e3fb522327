// sqlite::Query: one SQL statement on a sqlite::Database.
//
// A query is prepared from SQL text, takes values for its "?" parameters,
// and is stepped row by row; column values are read by index, and FindColumn
// turns a column name into an index. Values bound to parameters reach SQLite
// unchanged (quotes, 8-bit text, NULL), so data never has to be pasted into
// SQL text. Every failure throws a member of the sqlite::SqlError family. A
// query is used by one caller at a time and must not outlive its database.
#pragma once

#include "SqliteFormat.h"

#include <memory>
#include <string>

namespace sqlite {

class Database;
class QueryImp;

class Query {
public:
    //! A query on database with no SQL text and no statement.
    explicit Query(Database& database);
    //! Finalizes a remaining statement; a failure is swallowed.
    virtual ~Query();

    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    //! Prepares the first statement of sql, finalizing the previous one. Throws
    //! SqlError: when the database is closed ("No database"), when SQLite
    //! rejects the text, and with code 101 "no statement to prepare" when the
    //! text is null, empty, or only blanks and comments.
    void Prepare(const char* sql);

    //! As Prepare(sql) on the text formatted by SQLite's printf (%s, %q, %Q, %d).
    template <typename... Args> void Prepare(const char* format, const Args&... args) {
        PrepareFormatted(format, detail::FormatArgument(args)...);
    }

    //! The SQL text given to the last Prepare; empty before the first.
    const std::string& Sql() const;

    //! The prepared statement's text with its current bound values written in,
    //! for log lines; empty when nothing is prepared.
    std::string ExpandedSql() const;

    //! Bind a value to parameter index (the first "?" is 1). A null text binds
    //! NULL. The text is copied. Binding rewinds nothing: after stepping, call
    //! Reset before binding the next values. Throws on a bad index.
    void BindText(int index, const char* text);
    //! As BindText, but the text is not copied: it must stay unchanged until
    //! the statement has been stepped to its end (Execute) or Reset. A
    //! parameter not bound again by the next step is set to NULL then, so the
    //! text is never read after that.
    void BindTextUncopied(int index, const char* text);
    void BindInt(int index, long long value);
    void BindNull(int index);
    //! Keeps the value parameter index had at the last Execute or Reset for
    //! the next step, instead of it being set to NULL then. An uncopied text
    //! must still be unchanged; a literal always is. Throws on a bad index.
    void KeepBinding(int index);

    //! Runs the statement one step. Returns true when a row is available,
    //! false when the statement is done. Throws "No prepared statement" before
    //! Prepare, and the statement's failure otherwise (BusyError after the
    //! busy time-out, plain SqlError for a constraint violation, ...).
    bool Step();

    //! Steps the statement to its end, discarding any rows, then rewinds it and
    //! clears its bindings (also when a step fails), ready for the next values.
    //! Returns the rows changed by an INSERT, UPDATE or DELETE (0 when an UPDATE
    //! matches nothing).
    int Execute();

    //! Rewinds the statement to run again and sets every parameter to NULL.
    void Reset();

    //! Releases the statement. Throws "No prepared statement" when there is none.
    void Finalize();

    //! Number of result columns of the prepared statement.
    int ColumnCount() const;

    //! Index of the first result column named name, ignoring ASCII letter case.
    //! Throws SqlError "Request for non-existent column "<name>"" when none is.
    int FindColumn(const char* name);

    //! The text of column index in the current row; null for SQL NULL. The text
    //! belongs to SQLite and stays valid until the next Step, Reset or Finalize.
    //! Throws for an index outside the result columns.
    const char* StringColumn(int index);

    //! The value of column index as an integer; SQL NULL gives 0.
    long long IntColumn(int index);

private:
    void PrepareFormatted(const char* format, ...);
    //! Throws when no statement is prepared or index names no result column.
    void CheckColumn(int index, const char* method) const;

    std::unique_ptr<QueryImp> imp;
};

} // namespace sqlite
