// sqlite::Database and sqlite::Transaction against real database files.
#include "SqliteDatabase.h"
#include "SqliteError.h"
#include "SqliteQuery.h"
#include "SqliteTransaction.h"
#include "TempFolder.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

namespace {

// Counts the rows of a table through a connection of its own.
long long CountRows(const std::string& path, const char* table) {
    // CountRows opens a second, independent connection, so it sees only data committed by the
    // fixture's connection. The transaction test relies on this. Prepare takes a printf-style
    // format for the table name.
    sqlite::Database database;
    database.Open(path.c_str());
    sqlite::Query query(database);
    query.Prepare("SELECT COUNT(*) FROM %s", table);
    EXPECT_TRUE(query.Step());
    return query.IntColumn(0);
}

// Each test gets a fresh temporary folder holding cache.db with table t, whose name column is
// UNIQUE. The members are destroyed in reverse order, so the database is closed before the folder
// is.
class SqliteDatabase : public testing::Test {
protected:
    void SetUp() override {
        path = folder / "cache.db";
        database.Open(path.c_str());
        database.Execute("CREATE TABLE t (id INTEGER PRIMARY KEY, name VARCHAR(100) UNIQUE)");
    }

    TempFolder folder;
    std::string path;
    sqlite::Database database;
};

// Execute returns the number of changed rows and accepts printf-style arguments. The conditional
// UPDATE touches 'a' and 'c' but not 'b', giving 2. The UPDATE matching nothing gives 0.
TEST_F(SqliteDatabase, openCreatesMissingFileAndExecuteCountsChangedRows) {
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(database.Execute("INSERT INTO t (name) VALUES ('a'), ('b'), ('c')"), 3);
    EXPECT_EQ(database.Execute("UPDATE t SET name = name || 'x' WHERE name <> 'b'"), 2);
    EXPECT_EQ(database.Execute("UPDATE t SET name = 'z' WHERE name = 'none'"), 0);
    EXPECT_EQ(database.Execute("DELETE FROM t WHERE name = '%s'", "b"), 1);
    EXPECT_EQ(CountRows(path, "t"), 2);
}

// A second Open does not switch files. FileName reports the new name, but the insert lands in
// cache.db and other.db is never created.
TEST_F(SqliteDatabase, openOnAnOpenDatabaseKeepsTheFirstFile) {
    const std::string other = folder / "other.db";
    database.Open(other.c_str());
    EXPECT_EQ(database.FileName(), other);
    database.Execute("INSERT INTO t (name) VALUES ('kept')");
    EXPECT_FALSE(std::filesystem::exists(other));
    EXPECT_EQ(CountRows(path, "t"), 1);
}

// When the folder is missing, opening raises SQLITE_CANTOPEN with the path as the detail. Errors
// read "Sql Error: <sqlite text> (<detail>) (<where>)". On a closed database the sqlite text is
// empty and code() is -1. Both an empty name and a null name are refused.
TEST(SqliteDatabaseOpen, unopenableFileRaisesWithPathAndStaysClosed) {
    TempFolder folder;
    const std::string path = folder / "missing/cache.db";
    sqlite::Database database;
    try {
        database.Open(path.c_str());
        FAIL() << "nothing thrown";
    } catch (const sqlite::SqlError& error) {
        EXPECT_EQ(error.ResultCode(), SQLITE_CANTOPEN);
        EXPECT_EQ(std::string(error.what()), "Sql Error: unable to open database file (" + path +
                                                 ") (sqlite::Database::Open)");
    }
    EXPECT_FALSE(database.IsOpen());
    try {
        database.Execute("SELECT 1");
        FAIL() << "nothing thrown";
    } catch (const sqlite::SqlError& error) {
        EXPECT_STREQ(error.what(), "Sql Error:  (db not open) (sqlite::Database::Execute)");
        EXPECT_EQ(error.code(), -1);
    }
    // An empty name would give a temporary database that vanishes at the close.
    for (const char* name : {"", static_cast<const char*>(nullptr)}) {
        EXPECT_THROW(database.Open(name), sqlite::SqlError);
        EXPECT_FALSE(database.IsOpen());
    }
}

// A non-empty key is refused with "Unable to decrypt database." and no file is created. A length
// of 17 also throws and creates nothing.
TEST(SqliteDatabaseOpen, nonEmptyKeyIsRefusedBeforeAnyFileIsCreated) {
    TempFolder folder;
    const std::string path = folder / "secret.db";
    sqlite::DatabaseKey key;
    key.length = 4;
    std::copy_n("abcd", 4, key.data);
    sqlite::Database database;
    try {
        database.Open(path.c_str(), key);
        FAIL() << "nothing thrown";
    } catch (const sqlite::SqlError& error) {
        EXPECT_EQ(error.Detail(), "Unable to decrypt database.");
        EXPECT_NE(std::string(error.what()).find("no encryption codec"), std::string::npos)
            << error.what();
    }
    EXPECT_FALSE(database.IsOpen());
    EXPECT_FALSE(std::filesystem::exists(path));

    key.length = 17;
    EXPECT_THROW(database.Open(path.c_str(), key), sqlite::SqlError);
    EXPECT_FALSE(std::filesystem::exists(path));
}

// Failures of real statements, through both Database::Execute and a stepped Query.
struct StatementFailure {
    const char* name;
    const char* sql;
    int resultCode;
    int extendedCode;
    const char* sqliteText;
    bool mismatch;
};

const StatementFailure statementFailures[] = {
    {"unique constraint", "INSERT INTO t (name) VALUES ('dup')", SQLITE_CONSTRAINT,
     SQLITE_CONSTRAINT_UNIQUE, "UNIQUE constraint failed: t.name", false},
    {"primary key constraint", "INSERT INTO t (id, name) VALUES (1, 'other')", SQLITE_CONSTRAINT,
     SQLITE_CONSTRAINT_PRIMARYKEY, "UNIQUE constraint failed: t.id", false},
    {"syntax error", "INSERT INTO t (name) VALUS ('x')", SQLITE_ERROR, SQLITE_ERROR,
     "near \"VALUS\": syntax error", false},
    {"missing table", "DELETE FROM absent", SQLITE_ERROR, SQLITE_ERROR, "no such table: absent",
     false},
    {"text into the row id", "INSERT INTO t (id, name) VALUES ('abc', 'x')", SQLITE_MISMATCH,
     SQLITE_MISMATCH, "datatype mismatch", true},
};

// The seeded row with id 1 and name 'dup' makes the first two statements collide. The final count
// of 1 shows that no failing statement left a row behind, through either path.
TEST_F(SqliteDatabase, failingStatementsRaiseTheirClassAndSqliteText) {
    database.Execute("INSERT INTO t (id, name) VALUES (1, 'dup')");
    for (const StatementFailure& f : statementFailures) {
        SCOPED_TRACE(f.name);
        try {
            database.Execute(f.sql);
            ADD_FAILURE() << "nothing thrown";
        } catch (const sqlite::SqlError& error) {
            EXPECT_EQ(error.ResultCode(), f.resultCode);
            EXPECT_EQ(error.ExtendedCode(), f.extendedCode);
            EXPECT_EQ(dynamic_cast<const sqlite::DataTypeMismatchError*>(&error) != nullptr,
                      f.mismatch);
            // sqlite3_exec's own text is the detail.
            EXPECT_EQ(std::string(error.what()), std::string("Sql Error: ") + f.sqliteText + " (" +
                                                     f.sqliteText +
                                                     ") (sqlite::Database::Execute)");
        }
        // Through a Query, the detail is "failed" and the location names whichever call raised the
        // error.
        try {
            sqlite::Query query(database);
            query.Prepare(f.sql);
            query.Step();
            ADD_FAILURE() << "nothing thrown";
        } catch (const sqlite::SqlError& error) {
            EXPECT_EQ(error.ResultCode(), f.resultCode);
            EXPECT_EQ(error.ExtendedCode(), f.extendedCode);
            // A syntax error is found by the prepare, everything else by the step.
            const bool atPrepare = f.resultCode == SQLITE_ERROR;
            EXPECT_EQ(std::string(error.what()),
                      std::string("Sql Error: ") + f.sqliteText + " (failed) (" +
                          (atPrepare ? "sqlite::QueryImp::prepare" : "sqlite::Query::Step") + ")");
        }
    }
    EXPECT_EQ(CountRows(path, "t"), 1);
}

TEST_F(SqliteDatabase, writesToAReadOnlyDatabaseRaiseReadOnlyErrors) {
    database.Execute("INSERT INTO t (name) VALUES ('a')");
    database.Execute("PRAGMA query_only = ON");
    try {
        database.Execute("UPDATE t SET name = 'b'");
        FAIL() << "nothing thrown";
    } catch (const sqlite::SqlError& error) {
        EXPECT_EQ(error.ResultCode(), SQLITE_READONLY);
        EXPECT_EQ(error.SqliteText(), "attempt to write a readonly database");
    }
    database.Execute("PRAGMA query_only = OFF");
    database.Close();

    // File permissions bind only an ordinary user; the superuser writes anyway.
    if (geteuid() == 0)
        return;
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    sqlite::Database readOnly;
    readOnly.Open(path.c_str());
    try {
        readOnly.Execute("INSERT INTO t (name) VALUES ('c')");
        FAIL() << "nothing thrown";
    } catch (const sqlite::SqlError& error) {
        EXPECT_EQ(error.ResultCode(), SQLITE_READONLY);
        EXPECT_EQ(error.SqliteText(), "attempt to write a readonly database");
    }
}

// Beginning an immediate transaction makes holder take the write lock and keep it. With a 50 ms
// busy timeout, both Execute and a prepared Query raise BusyError. After holder commits, rebinding
// and executing the same statement inserts 1 row, giving 2 with 'held'.
TEST_F(SqliteDatabase, lockHeldByAnotherConnectionRaisesBusyAfterTheTimeout) {
    sqlite::Database holder;
    holder.Open(path.c_str());
    holder.Execute("begin immediate transaction");
    holder.Execute("INSERT INTO t (name) VALUES ('held')");

    database.SetBusyTimeout(50);
    try {
        database.Execute("INSERT INTO t (name) VALUES ('waiting')");
        FAIL() << "nothing thrown";
    } catch (const sqlite::BusyError& error) {
        EXPECT_EQ(error.ResultCode(), SQLITE_BUSY);
        EXPECT_STREQ(
            error.what(),
            "Sql Error: database is locked (database is locked) (sqlite::Database::Execute)");
    }
    sqlite::Query insert(database);
    insert.Prepare("INSERT INTO t (name) VALUES (?)");
    insert.BindText(1, "waiting");
    EXPECT_THROW(insert.Execute(), sqlite::BusyError);

    holder.Execute("commit transaction");
    // The failed attempt left the statement ready for another try.
    insert.BindText(1, "waiting");
    EXPECT_EQ(insert.Execute(), 1);
    EXPECT_EQ(CountRows(path, "t"), 2);
}

// The thread commits after 300 ms. The insert succeeding shows that Open's own busy timeout is
// longer than that. join runs before holder, which the thread uses by reference, goes out of
// scope.
TEST_F(SqliteDatabase, openSetsABusyTimeoutThatOutwaitsAShortLock) {
    sqlite::Database holder;
    holder.Open(path.c_str());
    holder.Execute("begin immediate transaction");
    holder.Execute("INSERT INTO t (name) VALUES ('held')");
    std::thread release([&holder] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        holder.Execute("commit transaction");
    });
    // Without a busy timeout this fails at once with BusyError.
    EXPECT_NO_THROW(database.Execute("INSERT INTO t (name) VALUES ('waited')"));
    release.join();
    EXPECT_EQ(CountRows(path, "t"), 2);
}

// Close with an unfinalized statement raises BusyError and leaves the connection open. After
// Finalize it closes, and a second Close on a closed database does not throw.
TEST_F(SqliteDatabase, closeWithAnOpenStatementRaisesAndKeepsTheConnection) {
    sqlite::Query query(database);
    query.Prepare("SELECT * FROM t");
    EXPECT_THROW(database.Close(), sqlite::BusyError);
    EXPECT_TRUE(database.IsOpen());
    query.Finalize();
    database.Close();
    EXPECT_FALSE(database.IsOpen());
    database.Close();
}

// Until Commit, the insert is invisible to CountRows's separate connection. After Rollback, Commit
// throws. In failingWork the second 'committed' insert breaks the UNIQUE name, so Commit is never
// reached and the transaction's destruction rolls back 'abandoned' as well, leaving the count at
// 1.
TEST_F(SqliteDatabase, transactionsCommitRollBackAndRollBackWhenAbandoned) {
    {
        sqlite::Transaction transaction(database);
        database.Execute("INSERT INTO t (name) VALUES ('committed')");
        EXPECT_EQ(CountRows(path, "t"), 0) << "visible before the commit";
        transaction.Commit();
        EXPECT_FALSE(transaction.IsOpen());
    }
    EXPECT_EQ(CountRows(path, "t"), 1);
    {
        sqlite::Transaction transaction(database);
        database.Execute("INSERT INTO t (name) VALUES ('rolled back')");
        transaction.Rollback();
        EXPECT_THROW(transaction.Commit(), sqlite::SqlError);
    }
    EXPECT_EQ(CountRows(path, "t"), 1);
    // A failure inside the transaction leaves it uncommitted; its end rolls it back.
    const auto failingWork = [this] {
        sqlite::Transaction transaction(database);
        database.Execute("INSERT INTO t (name) VALUES ('abandoned')");
        database.Execute("INSERT INTO t (name) VALUES ('committed')");
        transaction.Commit();
    };
    EXPECT_THROW(failingWork(), sqlite::SqlError);
    EXPECT_EQ(CountRows(path, "t"), 1);
    // The plain statements the cache uses work the same way.
    database.Execute("begin transaction");
    database.Execute("INSERT INTO t (name) VALUES ('later')");
    database.Execute("commit transaction");
    EXPECT_EQ(CountRows(path, "t"), 2);
}

// A stepped read of a table created inside the transaction is cut off by the rollback. Its next
// Step raises AbortError with the extended code SQLITE_ABORT_ROLLBACK.
TEST_F(SqliteDatabase, rollbackAbortsAPendingReadOfATableItCreated) {
    database.Execute("begin transaction");
    database.Execute("CREATE TABLE fresh (a)");
    database.Execute("INSERT INTO fresh VALUES (1), (2)");
    sqlite::Query query(database);
    query.Prepare("SELECT a FROM fresh");
    ASSERT_TRUE(query.Step());
    database.Execute("rollback transaction");
    try {
        query.Step();
        FAIL() << "nothing thrown";
    } catch (const sqlite::AbortError& error) {
        EXPECT_EQ(error.ResultCode(), SQLITE_ABORT);
        EXPECT_EQ(error.ExtendedCode(), SQLITE_ABORT_ROLLBACK);
    }
}

} // namespace
