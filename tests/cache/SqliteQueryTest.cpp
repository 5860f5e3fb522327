// sqlite::Query: prepare, bound values, stepping and column access on a real file.
#include "SqliteQuery.h"
#include "SqliteDatabase.h"
#include "SqliteError.h"
#include "TempFolder.h"
#include "XString.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>
#include <optional>
#include <string>

namespace {

// Each test gets a new database file with DAILY_ATT keyed on (stdkey, attdate), so inserting the
// same pair twice is a constraint failure.
class SqliteQuery : public testing::Test {
protected:
    void SetUp() override {
        database.Open((folder / "cache.db").c_str());
        database.Execute("CREATE TABLE DAILY_ATT (stdkey VARCHAR(100), attdate DATETIME, "
                         "oldcode VARCHAR(100), newcode VARCHAR(100), "
                         "PRIMARY KEY (stdkey, attdate))");
    }

    // Expects the call to raise a plain SqlError with the given code and message.
    template <typename Call> void ExpectError(Call call, int code, const std::string& message) {
        // Checks the exact class, the code and the whole what() text, so a subclass or a changed
        // wording both fail.
        try {
            call();
            ADD_FAILURE() << "nothing thrown, expected " << message;
        } catch (const sqlite::SqlError& error) {
            EXPECT_EQ(typeid(error), typeid(sqlite::SqlError));
            EXPECT_EQ(error.code(), code);
            EXPECT_EQ(error.what(), message);
        }
    }

    // Declared before database, so the database is destroyed first and closes its file before the
    // folder is removed; members are destroyed in reverse order.
    TempFolder folder;
    sqlite::Database database;
};

struct TextCase {
    const char* name;
    // std::nullopt stands for SQL NULL, kept apart from the empty text.
    std::optional<std::string> value;
};

// Texts that SQL quoting or printf-style formatting could alter, non-ASCII bytes, the empty text
// and NULL; each must come back byte for byte.
const TextCase textCases[] = {
    {"apostrophe", "O'Neil"},
    {"quotes only", "''"},
    {"statement lookalike", "x'); DROP TABLE DAILY_ATT; --"},
    {"double quotes and percent", "\"100%\" %s %q"},
    {"UTF-8", "Zo\xc3\xab \xc3\x85ngstr\xc3\xb6m \xe2\x82\xac"},
    {"8-bit ANSI", "M\xfcller \xe9t\xe9 \x80"},
    {"empty", ""},
    {"NULL", std::nullopt},
};

TEST_F(SqliteQuery, boundTextsRoundTripUnchanged) {
    sqlite::Query insert(database);
    insert.Prepare("INSERT INTO DAILY_ATT (stdkey, attdate, newcode) VALUES (?, ?, ?)");
    // Gives every row its own attdate so the key stays unique; the third case, for example, gets
    // day 03.
    int day = 0;
    for (const TextCase& c : textCases) {
        SCOPED_TRACE(c.name);
        const XString date = XString::format("2026-09-%02d", ++day);
        // The NULL case is keyed by the literal text "null" so its row can still be found by
        // stdkey later.
        insert.BindText(1, c.value ? c.value->c_str() : "null");
        insert.BindText(2, date);
        // A null pointer binds SQL NULL rather than an empty text.
        insert.BindText(3, c.value ? c.value->c_str() : nullptr);
        // Execute returns the number of rows changed, 1 for each insert.
        EXPECT_EQ(insert.Execute(), 1);
    }

    // Each value is found again when it is bound as a search value, and comes
    // back byte for byte; NULL stays apart from the empty text.
    sqlite::Query select(database);
    // The second column tells NULL from the empty text on the SQL side as well as through
    // StringColumn.
    select.Prepare("SELECT newcode, newcode IS NULL FROM DAILY_ATT WHERE stdkey = ?");
    for (const TextCase& c : textCases) {
        SCOPED_TRACE(c.name);
        // Reset rewinds the prepared select so it can run again with a new search value.
        select.Reset();
        select.BindText(1, c.value ? c.value->c_str() : "null");
        ASSERT_TRUE(select.Step());
        const char* stored = select.StringColumn(0);
        if (c.value) {
            ASSERT_NE(stored, nullptr);
            EXPECT_EQ(std::string(stored), *c.value);
            EXPECT_EQ(select.IntColumn(1), 0);
        } else {
            EXPECT_EQ(stored, nullptr);
            EXPECT_EQ(select.IntColumn(1), 1);
        }
        // Each key matches exactly one row, so a second Step must end the result.
        EXPECT_FALSE(select.Step());
    }
}

TEST_F(SqliteQuery, uncopiedTextsAreStoredAndNeverReadAfterTheExecute) {
    sqlite::Query insert(database);
    insert.Prepare("INSERT INTO DAILY_ATT (stdkey, attdate, newcode) VALUES (?, ?, ?)");
    int day = 0;
    for (const TextCase& c : textCases) {
        SCOPED_TRACE(c.name);
        // Heap texts that are gone once the row is written: a read of them
        // afterwards is a use after free (reported by the sanitizer build).
        auto key = std::make_unique<std::string>(c.name);
        auto date = std::make_unique<std::string>(XString::format("2026-09-%02d", ++day).c_str());
        auto code = c.value ? std::make_unique<std::string>(*c.value) : nullptr;
        insert.BindTextUncopied(1, key->c_str());
        insert.BindTextUncopied(2, date->c_str());
        insert.BindTextUncopied(3, code ? code->c_str() : nullptr);
        EXPECT_EQ(insert.Execute(), 1);
    }
    // A parameter not bound again is NULL, not the text bound before.
    auto date = std::make_unique<std::string>("2026-10-01");
    // Only parameter 2 is bound. Parameters 1 and 3 expand as NULL because the previous Execute
    // cleared their bindings.
    insert.BindTextUncopied(2, date->c_str());
    EXPECT_NE(insert.ExpandedSql().find("VALUES (NULL, '2026-10-01', NULL)"), std::string::npos)
        << insert.ExpandedSql();
    // SQLite accepts NULL in a primary key column that is not INTEGER, so this row is written.
    EXPECT_EQ(insert.Execute(), 1);

    sqlite::Query select(database);
    // Dates rise with the rows and the last row is the latest, so attdate order is insertion
    // order.
    select.Prepare("SELECT stdkey, newcode FROM DAILY_ATT ORDER BY attdate");
    for (const TextCase& c : textCases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(select.Step());
        EXPECT_STREQ(select.StringColumn(0), c.name);
        if (c.value)
            EXPECT_EQ(std::string(select.StringColumn(1)), *c.value);
        else
            EXPECT_EQ(select.StringColumn(1), nullptr);
    }
    // The last row is the one with only attdate bound.
    ASSERT_TRUE(select.Step());
    EXPECT_EQ(select.StringColumn(0), nullptr);
    EXPECT_EQ(select.StringColumn(1), nullptr);
    EXPECT_FALSE(select.Step());
}

TEST_F(SqliteQuery, aKeptBindingServesTheNextRowsUntilItIsNotKept) {
    sqlite::Query insert(database);
    insert.Prepare("INSERT INTO DAILY_ATT (stdkey, attdate, newcode) VALUES (?, ?, ?)");
    insert.BindText(1, "S1");
    insert.BindText(2, "2026-09-01");
    // A literal stays valid for the whole run, which matters here because later rows reuse this
    // uncopied text.
    insert.BindTextUncopied(3, "A");
    insert.Execute();
    insert.BindText(1, "S1");
    insert.BindText(2, "2026-09-02");
    // KeepBinding(3) carries parameter 3's value past this Execute, so the second row also gets
    // "A".
    insert.KeepBinding(3);
    insert.Execute();
    insert.BindText(1, "S1");
    insert.BindText(2, "2026-09-03");
    // No KeepBinding before this Execute, so the value is not carried again and the third row's
    // newcode is NULL.
    insert.Execute();
    insert.BindText(1, "S1");
    insert.BindText(2, "2026-09-04");
    // Keeping after a clear keeps the NULL, so the fourth row is NULL too.
    insert.KeepBinding(3);
    insert.Execute();

    sqlite::Query select(database);
    // ifnull turns NULL into the text 'NULL' so every row can be compared as a string.
    select.Prepare("SELECT ifnull(newcode, 'NULL') FROM DAILY_ATT ORDER BY attdate");
    for (const char* expected : {"A", "A", "NULL", "NULL"}) {
        ASSERT_TRUE(select.Step());
        EXPECT_STREQ(select.StringColumn(0), expected);
    }
    EXPECT_FALSE(select.Step());

    // The statement has three parameters numbered from 1, so both 0 and 4 are out of range and
    // must raise.
    for (int index : {0, 4}) {
        SCOPED_TRACE(index);
        EXPECT_THROW(insert.KeepBinding(index), sqlite::SqlError);
    }
}

TEST_F(SqliteQuery, boundIntegersAndNullRoundTrip) {
    database.Execute("CREATE TABLE n (v)");
    sqlite::Query insert(database);
    insert.Prepare("INSERT INTO n (v) VALUES (?)");
    // Zero, -1, one past the 32-bit maximum, and the 64-bit minimum. The minimum is written as
    // -max-1 because 9223372036854775808 does not fit a long long literal.
    const long long values[] = {0, -1, 2147483648LL, -9223372036854775807LL - 1};
    for (long long v : values) {
        insert.BindInt(1, v);
        insert.Execute();
    }
    insert.BindNull(1);
    insert.Execute();

    sqlite::Query select(database);
    select.Prepare("SELECT v FROM n ORDER BY rowid");
    for (long long v : values) {
        ASSERT_TRUE(select.Step());
        // Each value comes back unchanged, so 2147483648 is not cut to 32 bits on the way through.
        EXPECT_EQ(select.IntColumn(0), v);
    }
    ASSERT_TRUE(select.Step());
    // A NULL read as a string gives a null pointer.
    EXPECT_EQ(select.StringColumn(0), nullptr);
    EXPECT_FALSE(select.Step());
}

TEST_F(SqliteQuery, executeCountsChangesAndStaysUsableAfterAFailedRow) {
    sqlite::Query insert(database);
    insert.Prepare("INSERT INTO DAILY_ATT (stdkey, attdate, newcode) VALUES (?, ?, ?)");
    // The second row repeats the first row's key, so it violates the primary key.
    const char* rows[][3] = {
        {"S1", "2026-09-01", "A"}, {"S1", "2026-09-01", "T"}, {"S2", "2026-09-01", "A"}};
    int inserted = 0;
    int failed = 0;
    for (const auto& row : rows) {
        insert.BindText(1, row[0]);
        insert.BindText(2, row[1]);
        insert.BindText(3, row[2]);
        try {
            // A throwing Execute adds nothing to the count; a succeeding one adds 1.
            inserted += insert.Execute();
        } catch (const sqlite::SqlError& error) {
            // The extended code names the primary key, not just the general constraint class.
            EXPECT_EQ(error.ExtendedCode(), SQLITE_CONSTRAINT_PRIMARYKEY);
            ++failed;
        }
    }
    // The third row still goes in after the failed second one, so the query stays usable after a
    // failure.
    EXPECT_EQ(inserted, 2);
    EXPECT_EQ(failed, 1);

    sqlite::Query update(database);
    update.Prepare("UPDATE DAILY_ATT SET oldcode = newcode WHERE stdkey = ? AND attdate = ?");
    update.BindText(1, "S1");
    update.BindText(2, "2026-09-01");
    EXPECT_EQ(update.Execute(), 1);
    // Execute cleared the bindings: unbound parameters are NULL and match nothing.
    EXPECT_EQ(update.Execute(), 0);
    EXPECT_NE(update.ExpandedSql().find("stdkey = NULL"), std::string::npos)
        << update.ExpandedSql();
    // Also when only some are bound again: the first keeps no old value.
    update.BindText(1, "S1");
    update.BindText(2, "2026-09-01");
    EXPECT_EQ(update.Execute(), 1);
    // Only parameter 2 is bound, so stdkey compares with NULL and no row matches.
    update.BindText(2, "2026-09-01");
    EXPECT_EQ(update.Execute(), 0);
    // Bound again only so the expanded text can be inspected; the statement is not executed.
    update.BindText(2, "2026-09-01");
    EXPECT_NE(update.ExpandedSql().find("stdkey = NULL AND attdate = '2026-09-01'"),
              std::string::npos)
        << update.ExpandedSql();
}

TEST_F(SqliteQuery, bindingAParameterThatDoesNotExistRaises) {
    sqlite::Query query(database);
    query.Prepare("SELECT * FROM DAILY_ATT WHERE stdkey = ?");
    try {
        // The statement has a single '?', so index 2 draws SQLITE_RANGE from SQLite, and the error
        // records the wrapper method that bound it.
        query.BindText(2, "x");
        FAIL() << "nothing thrown";
    } catch (const sqlite::SqlError& error) {
        EXPECT_EQ(error.ResultCode(), SQLITE_RANGE);
        EXPECT_EQ(error.Method(), "sqlite::Query::BindText");
    }
}

TEST_F(SqliteQuery, formattedSqlTakesTextsAndQuotesWithPercentQ) {
    const XString table("DAILY_ATT");
    // %s inserts its text as it is, %q doubles any quote inside it, and %Q writes NULL for a null
    // pointer.
    database.Execute("INSERT INTO %s (stdkey, attdate, newcode) VALUES ('%q', '%s', %Q)", table,
                     "O'Neil", "2026-09-01", nullptr);
    sqlite::Query query(database);
    query.Prepare("SELECT %s FROM %s WHERE stdkey = '%q'", "newcode IS NULL", table, "O'Neil");
    // Sql() returns the formatted text, in which the apostrophe of O'Neil has been doubled.
    EXPECT_EQ(query.Sql(), "SELECT newcode IS NULL FROM DAILY_ATT WHERE stdkey = 'O''Neil'");
    ASSERT_TRUE(query.Step());
    // newcode was written through %Q from a null pointer, so it is NULL.
    EXPECT_EQ(query.IntColumn(0), 1);
    query.Finalize();
    // A statement built as an XString runs as it is, without formatting.
    EXPECT_EQ(database.Execute(XString("DELETE FROM DAILY_ATT WHERE newcode IS NULL")), 1);
}

TEST_F(SqliteQuery, prepareWithoutAStatementRaisesCode101) {
    // Empty, blank, comment-only and null texts all contain no statement.
    const char* texts[] = {"", "   \n\t", "-- only a comment", nullptr};
    sqlite::Query query(database);
    for (const char* text : texts) {
        SCOPED_TRACE(text ? text : "null");
        try {
            query.Prepare(text);
            ADD_FAILURE() << "nothing thrown";
        } catch (const sqlite::SqlError& error) {
            EXPECT_EQ(error.code(), 101);
            EXPECT_EQ(error.Detail(), "no statement to prepare");
            EXPECT_EQ(error.Method(), "sqlite::Query::Prepare");
        }
    }
    // Only the first statement of a text is prepared.
    query.Prepare("SELECT 1; SELECT 2");
    ASSERT_TRUE(query.Step());
    // The first statement's value is 1, so the second statement was not run in its place.
    EXPECT_EQ(query.IntColumn(0), 1);
}

TEST_F(SqliteQuery, misuseRaisesTheWrappersOwnTexts) {
    sqlite::Query query(database);
    // Before any Prepare each call fails with code -1, an empty SQLite text and the wrapper's
    // detail, naming the method that was called.
    ExpectError([&] { query.Step(); }, -1,
                "Sql Error:  (No prepared statement) (sqlite::Query::Step)");
    ExpectError([&] { query.Finalize(); }, -1,
                "Sql Error:  (No prepared statement) (sqlite::Query::Finalize)");
    ExpectError([&] { query.FindColumn("stdkey"); }, -1,
                "Sql Error:  (No prepared statement) (sqlite::Query::FindColumn)");
    ExpectError([&] { query.StringColumn(0); }, -1,
                "Sql Error:  (No prepared statement) (sqlite::Query::StringColumn)");
    ExpectError([&] { query.BindText(1, "x"); }, -1,
                "Sql Error:  (No prepared statement) (sqlite::Query::BindText)");

    query.Prepare("SELECT stdkey, newcode FROM DAILY_ATT");
    try {
        query.FindColumn("reason");
        FAIL() << "nothing thrown";
    } catch (const sqlite::SqlError& error) {
        EXPECT_EQ(error.code(), -1);
        EXPECT_EQ(error.Detail(), "Request for non-existent column \"reason\"");
        EXPECT_EQ(error.Method(), "sqlite::Query::FindColumn");
    }
    // The result has two columns, so 2 and -1 are both outside it.
    EXPECT_THROW(query.StringColumn(2), sqlite::SqlError);
    EXPECT_THROW(query.StringColumn(-1), sqlite::SqlError);
    query.Finalize();

    // A database that was never opened.
    sqlite::Database closed;
    sqlite::Query orphan(closed);
    // Reported under QueryImp::prepare rather than Query::Prepare.
    ExpectError([&] { orphan.Prepare("SELECT 1"); }, -1,
                "Sql Error:  (No database) (sqlite::QueryImp::prepare)");
}

TEST_F(SqliteQuery, findColumnIgnoresLetterCase) {
    sqlite::Query query(database);
    // The alias NewCode is found through the lower-case name, so the lookup ignores case for
    // aliases as well.
    query.Prepare("SELECT attdate, stdkey, newcode AS NewCode FROM DAILY_ATT");
    EXPECT_EQ(query.FindColumn("STDKEY"), 1);
    EXPECT_EQ(query.FindColumn("AttDate"), 0);
    EXPECT_EQ(query.FindColumn("newcode"), 2);
    EXPECT_EQ(query.ColumnCount(), 3);
}

TEST_F(SqliteQuery, aFailedStepIsReportedOnceAndTheQueryCanBePreparedAgain) {
    database.Execute("INSERT INTO DAILY_ATT (stdkey, attdate) VALUES ('S1', '2026-09-01')");
    sqlite::Query query(database);
    query.Prepare("INSERT INTO DAILY_ATT (stdkey, attdate) VALUES ('S1', '2026-09-01')");
    // The row inserted above already has this key, so the step fails.
    EXPECT_THROW(query.Step(), sqlite::SqlError);
    // SQLite repeats the step's failure when the statement is released; it has
    // been raised already and must not fail the next statement.
    query.Prepare("SELECT COUNT(*) FROM DAILY_ATT");
    ASSERT_TRUE(query.Step());
    EXPECT_EQ(query.IntColumn(0), 1);

    query.Prepare("INSERT INTO DAILY_ATT (stdkey, attdate) VALUES ('S1', '2026-09-01')");
    EXPECT_THROW(query.Step(), sqlite::SqlError);
    // After a failed step, releasing the statement does not raise that failure a second time.
    EXPECT_NO_THROW(query.Finalize());
}

TEST_F(SqliteQuery, stepWalksRowsAndEndsWithFalse) {
    database.Execute("INSERT INTO DAILY_ATT (stdkey, attdate, newcode) VALUES "
                     "('S1', '2026-09-01', 'A'), ('S2', '2026-09-01', 'T')");
    sqlite::Query query(database);
    query.Prepare("SELECT stdkey, newcode FROM DAILY_ATT ORDER BY stdkey");
    std::string seen;
    // Step returns true for each row and false once the rows are exhausted.
    while (query.Step())
        seen += std::string(query.StringColumn(0)) + "=" + query.StringColumn(1) + ";";
    EXPECT_EQ(seen, "S1=A;S2=T;");
    query.Finalize();
    // A second Finalize finds no statement and raises.
    EXPECT_THROW(query.Finalize(), sqlite::SqlError);
}

} // namespace
