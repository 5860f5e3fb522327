// Unit tests of the Access dialect translation and Jet text order.
#include "AccessSql.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Each case is passed to Translate and the SQLite text it returns is compared. Double-quoted names
// and text literals pass through unchanged. Bracketed names become double-quoted, with any inner
// double quote doubled. A hash-delimited date becomes its day serial in parentheses, which is
// negative for a day before the epoch.
TEST(AccessSql, TranslatesTheDialectTheBridgeWrites) {
    struct Case {
        const char* name;
        const char* access;
        const char* sqlite;
    };
    const Case cases[] = {
        {"quoted names", "SELECT s.\"LastName\" FROM \"Student2027\" s",
         "SELECT s.\"LastName\" FROM \"Student2027\" s"},
        {"bracketed names with blanks", "SELECT [Order ID] FROM [Order Details]",
         "SELECT \"Order ID\" FROM \"Order Details\""},
        {"date window of the attendance pass",
         "SELECT a.\"CalDate\" FROM \"ClassAtt2027\" a WHERE a.\"CalDate\" <> '' AND "
         "DateValue(a.\"CalDate\") >= #07-Sep-2026#",
         "SELECT a.\"CalDate\" FROM \"ClassAtt2027\" a WHERE a.\"CalDate\" <> '' AND "
         "DateValue(a.\"CalDate\") >= (46272)"},
        {"date before the epoch", "SELECT 1 WHERE x < #01-Jan-1899#", "SELECT 1 WHERE x < (-363)"},
        {"text literals keep quotes, brackets and hashes", "SELECT 1 WHERE a = 'it''s [#1#] \"x\"'",
         "SELECT 1 WHERE a = 'it''s [#1#] \"x\"'"},
        {"quote inside a bracketed name", "SELECT [a\"b]", "SELECT \"a\"\"b\""},
        {"catalogue probe", "SELECT Name FROM MSysObjects WHERE Type=1 AND Flags=0 AND Name='X'",
         "SELECT Name FROM MSysObjects WHERE Type=1 AND Flags=0 AND Name='X'"},
    };
    // SCOPED_TRACE puts the case name into any failure message, so a failing case can be found
    // without its index.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AccessSql::Translate(c.access).sql, c.sqlite);
    }
    // The names list gathers each bare or quoted word in order, keywords included, with brackets
    // and quotes stripped. The text literal 'T3' and the number 1e5 add nothing, and the alias x
    // appears once for each use.
    const auto names =
        AccessSql::Translate("SELECT x.[A b] FROM \"T1\" x, T2 WHERE 'T3' = 1e5").names;
    EXPECT_EQ(names,
              (std::vector<std::string>{"SELECT", "x", "A b", "FROM", "T1", "x", "T2", "WHERE"}));
}

// An unclosed quote, bracket or hash, a day that does not exist and a date that cannot be read
// each make Translate throw std::invalid_argument instead of returning text.
TEST(AccessSql, RefusesBrokenStatements) {
    for (const char* sql : {"SELECT 'open", "SELECT \"open", "SELECT [open", "SELECT #01-Jan-2026",
                            "SELECT #31-Feb-2026#", "SELECT #someday#"}) {
        SCOPED_TRACE(sql);
        EXPECT_THROW(AccessSql::Translate(sql), std::invalid_argument);
    }
}

// IsCountOfTable accepts only SELECT COUNT(one plain column or *) FROM one table, in any letter
// case and with any blanks. The table and column come back without their quotes or brackets, and
// COUNT(*) gives an empty column.
TEST(AccessSql, TellsACountOfAWholeTable) {
    struct Case {
        const char* sql;
        bool count;
        const char* table;
        const char* column;
    };
    const Case cases[] = {
        {"Select COUNT(\"Period\") From \"ClassAtt2027\"", true, "ClassAtt2027", "Period"},
        {"select count( [Order ID] )from [Order Details]", true, "Order Details", "Order ID"},
        {"SELECT COUNT(*) FROM T", true, "T", ""},
        {"  SELECT\tCOUNT ( x ) FROM Straße  ", true, "Straße", "x"},
        {"SELECT COUNT(x) FROM T WHERE x > 1", false, "", ""},
        {"SELECT COUNT(x) FROM T t", false, "", ""},
        {"SELECT COUNT(x), 1 FROM T", false, "", ""},
        {"SELECT COUNT(DISTINCT x) FROM T", false, "", ""},
        {"SELECT COUNT(NULL) FROM T", false, "", ""},
        {"SELECT COUNT(current_time) FROM T", false, "", ""},
        {"SELECT COUNT(t.x) FROM T", false, "", ""},
        {"SELECT COUNT(x) FROM T;", false, "", ""},
        {"SELECT COUNT(\"a\"\"b\") FROM T", false, "", ""},
        {"SELECT COUNT(\"\") FROM T", false, "", ""},
        {"SELECT COUNT(x) FROM \"T", false, "", ""},
        {"SELECT SUM(x) FROM T", false, "", ""},
        {"SELECT COUNTER(x) FROM T", false, "", ""},
    };
    // These make it refuse: a WHERE clause, an alias, a second select item, DISTINCT, NULL, a
    // keyword or qualified argument, a trailing semicolon, a doubled or empty quoted name, an
    // unclosed quote, another function or a longer function name.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        // Both outputs start as "?", so output left untouched never matches an expected value. The
        // outputs are checked only when the call returns true.
        std::string table = "?", column = "?";
        ASSERT_EQ(AccessSql::IsCountOfTable(c.sql, table, column), c.count);
        if (c.count) {
            EXPECT_EQ(table, c.table);
            EXPECT_EQ(column, c.column);
        }
    }
}

// Compare ignores letter case, also outside ASCII, and ignores trailing blanks, but keeps leading
// blanks and accents. Each pair is also compared in reverse, and the sign must flip.
TEST(AccessSql, ComparesTextAsJetDoes) {
    struct Case {
        const char* a;
        const char* b;
        int sign;
    };
    const Case cases[] = {
        {"Smith", "SMITH", 0},
        {"true", "True", 0},
        {"Ab  ", "ab", 0},        // trailing blanks do not count
        {" ab", "ab", -1},        // leading ones do
        {"émile", "ÉMILE", 0},    // case of non-ASCII letters ignored
        {"straße", "STRASSE", 1}, // one letter stays one letter
        {"Émile", "Emile", 1},    // accents count
        {"Мир", "мИР", 0},
        {"a", "B", -1},
        {"Z", "a", 1},
        {"abc", "ab", 1},
        {"", "", 0},
        {"_", "a", 1}, // letters fold to upper case, as MySQL's order has it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        const int result = AccessSql::Compare(c.a, c.b);
        // (result > 0) - (result < 0) folds any result to -1, 0 or 1, so only the sign of Compare
        // is tested.
        EXPECT_EQ((result > 0) - (result < 0), c.sign);
        const int reverse = AccessSql::Compare(c.b, c.a);
        EXPECT_EQ((reverse > 0) - (reverse < 0), -c.sign);
    }
}

} // namespace
