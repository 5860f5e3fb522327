// AccessSql: the Access dialect of the bridge's statements, in SQLite's terms.
//
// AccessProvider runs the statements of the data-access classes on an
// in-memory SQLite copy of the Jet tables they name. Translate rewrites the
// parts SQLite reads differently: names in double quotes or brackets become
// SQLite identifiers, #date# literals become OLE day numbers (Date/Time
// columns are stored as OLE dates), and every bare or quoted name is
// reported so that the tables it names can be loaded first. Install adds
// what the statements call on the SQLite connection: the JET collation of
// text columns (letter case ignored, for non-ASCII letters too; trailing
// blanks ignored) and DateValue.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace AccessSql {

//! A statement in SQLite's terms and the names it uses.
struct Translation {
    std::string sql;
    //! Every identifier of the statement (quoted, bracketed or bare), as written.
    std::vector<std::string> names;
};

//! Translates one statement. Throws std::invalid_argument for an unterminated
//! quote, bracket or date literal, or a date literal that is not a date.
Translation Translate(std::string_view accessSql);

//! True when accessSql is exactly SELECT COUNT(*) FROM table or SELECT
//! COUNT(column) FROM table (keywords in any letter case, names bare, quoted
//! or bracketed, any blanks between the parts); table and column are set to
//! the names, column to "" for *. A bare name that SQLite reads as a keyword
//! (NULL, CURRENT_DATE) does not count as one.
bool IsCountOfTable(std::string_view accessSql, std::string& table, std::string& column);

//! Orders two UTF-8 texts as the JET collation does: negative, 0, positive.
int Compare(std::string_view a, std::string_view b);

//! Registers the JET collation and the DateValue function on db. Returns the
//! SQLite result code.
int Install(sqlite3* db);

} // namespace AccessSql
