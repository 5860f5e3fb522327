// The exception class and texts chosen for each SQLite result code.
#include "SqliteError.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <typeinfo>

namespace {

// One value for each exception class the tests tell apart; Plain stands for the base SqlError
// itself.
enum class Kind { Plain, Perm, Abort, Busy, IO, Mismatch };

// Compares the exact dynamic type with typeid rather than using dynamic_cast. A class derived
// from, say, BusyError would therefore match none of the branches and would have to pass the final
// check as a plain SqlError.
Kind KindOf(const sqlite::SqlError& error) {
    if (typeid(error) == typeid(sqlite::PermError))
        return Kind::Perm;
    if (typeid(error) == typeid(sqlite::AbortError))
        return Kind::Abort;
    if (typeid(error) == typeid(sqlite::BusyError))
        return Kind::Busy;
    if (typeid(error) == typeid(sqlite::IOError))
        return Kind::IO;
    if (typeid(error) == typeid(sqlite::DataTypeMismatchError))
        return Kind::Mismatch;
    // EXPECT rather than ASSERT, so an unexpected class is recorded and Plain is still returned
    // for the caller's own comparison.
    EXPECT_EQ(typeid(error), typeid(sqlite::SqlError));
    return Kind::Plain;
}

// One row of the table: the code given to Raise, the class expected back, and the primary code the
// error must report.
struct CodeCase {
    const char* name;
    int resultCode;
    Kind kind;
    // What ResultCode() and code() must both give. The wrapper's own codes are expected back
    // unchanged, as -1 for LayerCheckFailed and 101 for NoStatementPrepared.
    int primaryCode;
};

// Extended codes carry the primary code in their low byte; only that byte
// chooses the class.
const CodeCase codeCases[] = {
    {"perm", SQLITE_PERM, Kind::Perm, SQLITE_PERM},
    {"abort", SQLITE_ABORT, Kind::Abort, SQLITE_ABORT},
    {"abort by rollback", SQLITE_ABORT_ROLLBACK, Kind::Abort, SQLITE_ABORT},
    {"busy", SQLITE_BUSY, Kind::Busy, SQLITE_BUSY},
    {"busy snapshot", SQLITE_BUSY_SNAPSHOT, Kind::Busy, SQLITE_BUSY},
    {"io error", SQLITE_IOERR, Kind::IO, SQLITE_IOERR},
    {"short read", SQLITE_IOERR_SHORT_READ, Kind::IO, SQLITE_IOERR},
    {"fsync failure", SQLITE_IOERR_FSYNC, Kind::IO, SQLITE_IOERR},
    {"mismatch", SQLITE_MISMATCH, Kind::Mismatch, SQLITE_MISMATCH},
    {"constraint", SQLITE_CONSTRAINT, Kind::Plain, SQLITE_CONSTRAINT},
    {"primary key", SQLITE_CONSTRAINT_PRIMARYKEY, Kind::Plain, SQLITE_CONSTRAINT},
    {"read-only", SQLITE_READONLY, Kind::Plain, SQLITE_READONLY},
    {"locked", SQLITE_LOCKED, Kind::Plain, SQLITE_LOCKED},
    {"cannot open", SQLITE_CANTOPEN, Kind::Plain, SQLITE_CANTOPEN},
    {"layer check", sqlite::LayerCheckFailed, Kind::Plain, -1},
    {"nothing prepared", sqlite::NoStatementPrepared, Kind::Plain, 101},
};

// The same value goes in as both result and extended code. For example, SQLITE_IOERR_FSYNC must
// give an IOError whose ResultCode is SQLITE_IOERR while ExtendedCode keeps SQLITE_IOERR_FSYNC.
TEST(SqlError, classIsChosenByPrimaryResultCode) {
    for (const CodeCase& c : codeCases) {
        SCOPED_TRACE(c.name);
        try {
            sqlite::Raise(c.resultCode, c.resultCode, "text", "detail", "method");
            // ADD_FAILURE, not FAIL, so one case that does not throw still lets the remaining rows
            // of the table run.
            ADD_FAILURE() << "nothing thrown";
        } catch (const sqlite::SqlError& error) {
            EXPECT_EQ(KindOf(error), c.kind);
            EXPECT_EQ(error.ResultCode(), c.primaryCode);
            EXPECT_EQ(error.code(), c.primaryCode);
            EXPECT_EQ(error.ExtendedCode(), c.resultCode);
        }
    }
}

// The message is "Sql Error: " followed by the connection text, then the detail and then the
// method, each of the last two in parentheses.
TEST(SqlError, messageJoinsConnectionTextDetailAndMethod) {
    try {
        sqlite::Raise(SQLITE_BUSY, SQLITE_BUSY, "database is locked", "failed",
                      "sqlite::Query::Step");
        FAIL() << "nothing thrown";
    } catch (const XException& error) {
        // The family is caught as the export side's exception type.
        EXPECT_STREQ(error.what(), "Sql Error: database is locked (failed) (sqlite::Query::Step)");
        // The catch is by XException, so the cast confirms the object really is an SqlError before
        // its parts are read.
        const auto* sqlError = dynamic_cast<const sqlite::SqlError*>(&error);
        ASSERT_NE(sqlError, nullptr);
        EXPECT_EQ(sqlError->SqliteText(), "database is locked");
        EXPECT_EQ(sqlError->Detail(), "failed");
        EXPECT_EQ(sqlError->Method(), "sqlite::Query::Step");
    }
}

TEST(SqlError, checkWithoutConnectionLeavesTheSqliteTextEmpty) {
    // A true condition raises nothing, whatever the code, texts and connection.
    EXPECT_NO_THROW(sqlite::Check(true, SQLITE_ERROR, nullptr, "unused", "unused"));
    try {
        // With no connection and a null detail, both parts are empty; the separators stay, which
        // gives the double blank and the empty parentheses seen below.
        sqlite::Check(false, sqlite::LayerCheckFailed, nullptr, nullptr, "sqlite::Query::Step");
        FAIL() << "nothing thrown";
    } catch (const sqlite::SqlError& error) {
        EXPECT_STREQ(error.what(), "Sql Error:  () (sqlite::Query::Step)");
        // LayerCheckFailed is reported through code() as -1.
        EXPECT_EQ(error.code(), -1);
    }
}

TEST(SqlError, checkTakesTextAndExtendedCodeFromTheConnection) {
    sqlite3* connection = nullptr;
    // An in-memory database gives a real constraint failure without touching any file.
    ASSERT_EQ(sqlite3_open(":memory:", &connection), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(connection, "CREATE TABLE t (a PRIMARY KEY)", nullptr, nullptr, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(connection, "INSERT INTO t VALUES (1)", nullptr, nullptr, nullptr),
              SQLITE_OK);
    // Without extended result codes switched on the call reports the bare
    // primary code; the connection still knows the extended one.
    const int result =
        sqlite3_exec(connection, "INSERT INTO t VALUES (1)", nullptr, nullptr, nullptr);
    // Inserting key 1 a second time violates the primary key.
    ASSERT_EQ(result, SQLITE_CONSTRAINT);
    try {
        // The result passed in is only the primary code. The extended code and the "UNIQUE
        // constraint failed" text must therefore come from the connection itself.
        sqlite::Check(false, result, connection, "failed", "here");
        ADD_FAILURE() << "nothing thrown";
    } catch (const sqlite::SqlError& error) {
        EXPECT_EQ(error.ResultCode(), SQLITE_CONSTRAINT);
        EXPECT_EQ(error.ExtendedCode(), SQLITE_CONSTRAINT_PRIMARYKEY);
        EXPECT_STREQ(error.what(), "Sql Error: UNIQUE constraint failed: t.a (failed) (here)");
    }
    // Closed after the try, so the connection is released whether or not Check threw.
    sqlite3_close(connection);
}

} // namespace
