// Integration tests of ODBCDataAccess against the real MariaDB server through
// the "MariaDB Unicode" ODBC driver: connecting, probing, running a described
// query and reading every column type through the readers.
#include "ODBCProbe.h"
#include "RecordingAccess.h"
#include "TestDatabase.h"
#include "XDate.h"
#include "XException.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <unistd.h>

namespace {

// The copy stops at the first NUL, as c_str is read as a C string.
std::string Text(const XString& text) {
    return std::string(text.c_str());
}

// Returns the message of the XException that body throws. If body throws none, a non-fatal failure
// is recorded, and the empty result makes the caller's own checks fail too. Exceptions of other
// types pass through.
template <class Body> std::string ExceptionText(Body body) {
    try {
        body();
    } catch (const XException& e) {
        return e.what();
    }
    ADD_FAILURE() << "no XException";
    return std::string();
}

class ODBCDataAccessIntegration : public ::testing::Test {
protected:
    // Every test works on the one TestDatabase that Get returns and creates its tables through it.
    void SetUp() override { db = &TestDatabase::Get(); }

    // Connects access as the read-only account, the way the engine does.
    void Connect(RecordingAccess& access) {
        // The type is set first because BuildConnectionString builds the string for that database
        // type.
        access.databaseType = DBTypeMySQL;
        access.connectionTimeout = 100;
        access.commandTimeout = 100;
        access.OpenConnection(access.BuildConnectionString(db->Dsn().c_str(), db->User().c_str(),
                                                           db->Password().c_str()));
        // Being an ASSERT inside a void helper, a failure only leaves Connect; the test goes on
        // and fails at its next use of the connection.
        ASSERT_TRUE(access.IsConnected());
    }

    TestDatabase* db = nullptr;
};

// The error text carries the driver's error number and state, the access-denied message and the
// COM error block. Neither that text nor anything the access recorded may contain the password
// used.
TEST_F(ODBCDataAccessIntegration, WrongPasswordIsReportedReadablyAndMasked) {
    RecordingAccess access;
    access.databaseType = DBTypeMySQL;
    const std::string secret = "Not-The-Pw-93";
    const std::string text = ExceptionText([&] {
        access.OpenConnection(
            access.BuildConnectionString(db->Dsn().c_str(), db->User().c_str(), secret.c_str()));
    });
    EXPECT_NE(text.find("Error number: 415\t[28000]"), std::string::npos) << text;
    EXPECT_NE(text.find("Access denied for user"), std::string::npos);
    EXPECT_NE(text.find("COM Error Code = 80004005, Code Meaning = Unspecified error\r\nSource = "
                        "ODBC, Description = [28000]"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find(secret), std::string::npos);
    EXPECT_FALSE(access.SaidAnywhere(secret));
    EXPECT_FALSE(access.IsConnected());
    // The right password connects, and a second open replaces the first.
    Connect(access);
    Connect(access);
    access.CloseConnection();
    EXPECT_FALSE(access.IsConnected());
    access.CloseConnection();
}

TEST_F(ODBCDataAccessIntegration, ProbesFindPresentTablesAndFieldsOnly) {
    db->Execute("CREATE TABLE Student (SystemID INT, LastName VARCHAR(30));\n");
    RecordingAccess access(3);
    Connect(access);
    EXPECT_TRUE(access.TableExists("Student"));
    EXPECT_FALSE(access.TableExists("NoSuchTable"));
    // The logged statement shows that the table probe reads information_schema.TABLES by name.
    EXPECT_TRUE(access.Logged(9, "Table Exists query:SELECT TABLE_NAME FROM "
                                 "information_schema.TABLES T WHERE (table_name = 'NoSuchTable'"));
    EXPECT_TRUE(access.FieldExists("Student", "LastName"));
    EXPECT_FALSE(access.FieldExists("Student", "Nickname"));
    EXPECT_TRUE(access.Logged(8, "Query RecordCount = 0"));
    // The field of a missing table answers false instead of throwing.
    EXPECT_FALSE(access.FieldExists("NoSuchTable", "LastName"));
    // TrialQuery reports whether the server runs a statement, giving false for one it rejects
    // without throwing.
    EXPECT_TRUE(access.TrialQuery("SELECT 1"));
    EXPECT_FALSE(access.TrialQuery("SELECT nothing FROM nowhere"));

    // With the existence check the model only takes what is there.
    ODBCTable* student = access.AddTable("", "Student", "S", true);
    ASSERT_NE(student, nullptr);
    EXPECT_EQ(access.AddTable("", "Missing", "M", false), nullptr);
    EXPECT_TRUE(access.Logged(8, "Table does not exist : Missing"));
    EXPECT_EQ(ExceptionText([&] { access.AddTable("", "Missing", "M", true); }),
              "Table does not exist : Missing");
    EXPECT_NE(access.AddField(student, "LastName", true), nullptr);
    EXPECT_EQ(access.AddField(student, "Nickname", false), nullptr);
    EXPECT_EQ(ExceptionText([&] { access.AddField(student, "Nickname", true); }),
              "Required Field does not exist : Nickname in table Student");
    EXPECT_TRUE(access.Logged(2, "Field does not exist : Nickname in table Student"));
}

// Absence answers false, while a probe that cannot reach an answer throws. The loop covers the
// first case on a live connection.
TEST_F(ODBCDataAccessIntegration, ProbesTellAbsentFromFailed) {
    db->Execute("CREATE TABLE Pupil (SystemID INT, LastName VARCHAR(30), Secret VARCHAR(30));\n");
    RecordingAccess access(3);
    Connect(access);
    const struct {
        const char* name;
        const char* table;
        const char* field; // null: a table probe
        bool present;
    } answers[] = {
        {"present table", "Pupil", nullptr, true},
        {"missing table", "NoSuchTable", nullptr, false},
        {"present field", "Pupil", "Secret", true},
        {"missing field", "Pupil", "Nickname", false},
        {"field of a missing table", "NoSuchTable", "LastName", false},
    };
    for (const auto& a : answers) {
        SCOPED_TRACE(a.name);
        EXPECT_EQ(a.field ? access.FieldExists(a.table, a.field) : access.TableExists(a.table),
                  a.present);
    }

    // A connection the server dropped: every probe fails with the reason,
    // and an optional table is not taken for a missing one.
    ASSERT_EQ(access.RunQuery("SELECT CONNECTION_ID()"), 0);
    ASSERT_TRUE(access.GetFirstRecord());
    // A field with no table and index 0 reads the first column of the current result.
    ODBCField first(nullptr, XString(), 0);
    db->Execute("KILL " + std::to_string(access.GetFieldInt(&first)) + ";\n");
    // The result is closed first, so the next probe has to run a new statement on the dead
    // connection.
    access.CloseQuery();
    const std::string lost = ExceptionText([&] { access.TableExists("Pupil"); });
    // rfind at position 0 only tests for the prefix.
    EXPECT_EQ(lost.rfind("The probe for table Pupil failed: ", 0), 0u) << lost;
    // The driver names a dead connection in one of these ways (the last when
    // it found the connection dead while freeing the statement before).
    EXPECT_TRUE(std::regex_search(
        lost, std::regex("Broken pipe|Lost connection|gone away|Connection not open")))
        << lost;
    // AddTable throws here even with the no-throw argument, because a failed probe is not taken
    // for a missing table.
    EXPECT_THROW(access.AddTable("", "NoSuchTable", "N", false), XException);
    EXPECT_THROW(access.FieldExists("Pupil", "Nickname"), XException);
}

// FieldExists is compared, name by name, with the probe run on its own. The names include
// letter-case variants, blanks before or after, part of a real name and a lowercase table name, so
// every answer from the cached list must match a fresh probe.
TEST_F(ODBCDataAccessIntegration, ColumnProbesAnswerFromOneCatalogueListPerTable) {
    // Wide has a column whose name the catalogue's collation may equate with
    // a plain one: its probes must not be answered from the list.
    db->Execute("CREATE TABLE Pupil (SystemID INT, LastName VARCHAR(30), Grade_2 INT);\n"
                "CREATE TABLE Wide (SystemID INT, `Stra\xc3\x9f\x65` VARCHAR(5));\n");
    RecordingAccess access(3);
    Connect(access);
    // What the probe of one column, run on its own, answers; like FieldExists
    // it names the table as the database stores it.
    const auto alone = [&](const char* table, const char* field) {
        // ForField gives a listing query and a confirm statement. A column counts as present when
        // the listing returns a row or, failing that, when the confirm statement runs.
        const ODBCProbe probe =
            ODBCProbe::ForField(DBTypeMySQL, access.StoredTableName(table), field, false, false);
        EXPECT_EQ(access.RunQuery(probe.query), 0);
        const bool listed = access.GetRecordCount() > 0;
        access.CloseQuery();
        return listed || access.TrialQuery(probe.confirm);
    };
    const struct {
        const char* table;
        const char* field;
    } probes[] = {
        {"Pupil", "LastName"},       {"Pupil", "lastname"},     {"Pupil", "LASTNAME  "},
        {"Pupil", " LastName"},      {"Pupil", "Grade_2"},      {"Pupil", "Nickname"},
        {"Pupil", "Last"},           {"Pupil", "Stra\xdf\x65"}, {"pupil", "LastName"},
        {"NoSuchTable", "SystemID"}, {"Wide", "SystemID"},      {"Wide", "Strase"},
        {"Wide", "Stra\xdf\x65"},    {"Wide", "Nickname"},
    };
    for (const auto& p : probes) {
        SCOPED_TRACE(std::string(p.table) + "." + p.field);
        // The stand-alone answer is taken first and serves as the reference.
        const bool expected = alone(p.table, p.field);
        EXPECT_EQ(access.FieldExists(p.table, p.field), expected);
    }
    EXPECT_TRUE(access.FieldExists("Pupil", "lastname"));
    EXPECT_FALSE(access.FieldExists("Pupil", "Nickname"));
    EXPECT_TRUE(access.Logged(8, "Query RecordCount = 0"));

    // One list statement for each table, however many columns were probed.
    const std::string list = "Field Exists query:SELECT column_name FROM "
                             "information_schema.COLUMNS C WHERE (table_name = 'Pupil' AND "
                             "table_schema = DATABASE())";
    int lists = 0;
    for (const auto& line : access.logs)
        lists += line.level == 9 && line.message == list;
    EXPECT_EQ(lists, 1);
    // A new connection reads the list again, so a column added since is found.
    db->Execute("ALTER TABLE Pupil ADD COLUMN Nickname VARCHAR(10);\n");
    // Reconnecting discards the cached lists, so the column added after the first list is found.
    Connect(access);
    EXPECT_TRUE(access.FieldExists("Pupil", "Nickname"));
}

// The restricted account sees Pupil and two of its columns. Probes of the hidden column or of
// another table must throw with a "command denied" reason instead of answering false.
TEST_F(ODBCDataAccessIntegration, ProbesOfWhatTheAccountMayNotReadFail) {
    // An account that may read two of the three columns of Pupil and nothing
    // else. The catalogue hides the third column and every other table: the
    // server will not say whether they exist, so neither passes for missing.
    const std::string user = "dax_peek_" + std::to_string(getpid());
    db->Execute("CREATE TABLE Pupil (SystemID INT, LastName VARCHAR(30), Secret VARCHAR(30));\n"
                "CREATE USER '" +
                user +
                "'@'localhost' IDENTIFIED BY 'peek-Pw1';\n"
                "GRANT SELECT (SystemID, LastName) ON `" +
                db->Name() + "`.Pupil TO '" + user + "'@'localhost';\n");
    struct DropUser {
        TestDatabase* db;
        std::string user;
        // The destructor drops the account when the test ends, also when a failure or an exception
        // leaves the scope early.
        ~DropUser() { db->Execute("DROP USER IF EXISTS '" + user + "'@'localhost';\n"); }
    } dropUser{db, user};
    RecordingAccess access(3);
    access.databaseType = DBTypeMySQL;
    access.OpenConnection(
        access.BuildConnectionString(db->Dsn().c_str(), user.c_str(), "peek-Pw1"));

    EXPECT_TRUE(access.TableExists("Pupil"));
    EXPECT_TRUE(access.FieldExists("Pupil", "LastName"));
    const struct {
        const char* name;
        const char* table;
        const char* field;
        const char* failure;
    } failures[] = {
        {"hidden column", "Pupil", "Secret",
         "The probe for field Secret of table Pupil failed: Error number: 477\t[42000]"},
        {"table without rights", "Elsewhere", nullptr,
         "The probe for table Elsewhere failed: Error number: 476\t[42000]"},
    };
    for (const auto& f : failures) {
        SCOPED_TRACE(f.name);
        const std::string text = ExceptionText(
            [&] { f.field ? access.FieldExists(f.table, f.field) : access.TableExists(f.table); });
        // Starts-with check on the probe's prefix and error number; the server's wording is
        // checked separately.
        EXPECT_EQ(text.rfind(f.failure, 0), 0u) << text;
        EXPECT_NE(text.find("command denied"), std::string::npos) << text;
    }
    // An optional column the probe could not judge is no missing column.
    ODBCTable* pupil = access.AddTable("", "Pupil", "P", true);
    EXPECT_THROW(access.AddField(pupil, "Secret", false), XException);
    // The account's password must appear nowhere in what the access recorded.
    EXPECT_FALSE(access.SaidAnywhere("peek-Pw1"));
}

TEST_F(ODBCDataAccessIntegration, ProbesOfATableInAnotherDatabaseSayMissing) {
    // The admin account sees every database; a table of another one must not count.
    const std::string other = db->Name() + "_other";
    db->Execute("CREATE DATABASE `" + other + "`;\nCREATE TABLE `" + other +
                "`.Elsewhere (x INT);\n");
    RecordingAccess access(3);
    access.databaseType = DBTypeMySQL;
    access.OpenConnection(access.BuildConnectionString(db->Dsn().c_str(), db->AdminUser().c_str(),
                                                       db->AdminPassword().c_str()));
    // The admin account can see the other database's table, yet both probes must answer false, so
    // they are limited to the connection's current database.
    const bool table = access.TableExists("Elsewhere");
    const bool field = access.FieldExists("Elsewhere", "x");
    db->Execute("DROP DATABASE `" + other + "`;\n");
    EXPECT_FALSE(table);
    EXPECT_FALSE(field);
}

// Only Adams is grade 10 or below, active, and assigned inside the window. Brown is grade 11 and
// inactive, Chen's locker was assigned after the window, and Diaz's date is NULL.
TEST_F(ODBCDataAccessIntegration, JoinWithConditionsAndOrderReturnsTheExpectedRows) {
    db->Execute(
        "CREATE TABLE Pupil (SystemID INT, LastName VARCHAR(30), Grade INT);\n"
        "CREATE TABLE Locker (SystemID INT, LockerNum VARCHAR(10), Inactive VARCHAR(5), "
        "Assigned DATE);\n"
        "INSERT INTO Pupil VALUES (3,'Chen',9),(1,'Adams',10),(2,'Brown',11),(4,'Diaz',9);\n"
        "INSERT INTO Locker VALUES (1,'A-1','false','2011-07-01'),(2,'B-2','true',"
        "'2011-07-20'),(3,'C-3','false','2011-08-15'),(4,'D-4','false',NULL);\n");
    RecordingAccess access(3);
    Connect(access);
    ODBCTable* pupil = access.AddTable("", "Pupil", "S", true);
    ODBCTable* locker = access.AddTable("", "Locker", "L", true);
    ODBCField* name = access.AddField(pupil, "LastName", true);
    ODBCField* number = access.AddField(locker, "LockerNum", true);
    ODBCField* id = access.AddField(pupil, "SystemID", true);
    // A condition either joins two fields or compares one field with literal text that goes into
    // the SQL as given.
    access.AddCondition(id, access.CreateField(locker, "SystemID"), "AND", "=");
    access.AddCondition(access.CreateField(locker, "Inactive"), "AND", "=", "'false'");
    access.AddCondition(access.CreateField(pupil, "Grade"), "AND", "<=", "10");
    access.AddOrder(name);
    // FilterAttendance adds a >= test and a <= test of changeDateField to the WHERE clause;
    // makeDate takes day, year and month in that order.
    access.changeDateField = access.CreateField(locker, "Assigned");
    access.FilterAttendance(makeDate(1, 2011, 7), makeDate(31, 2011, 7));
    EXPECT_EQ(Text(access.BuildQuery()),
              "SELECT S.LastName, L.LockerNum, S.SystemID FROM Pupil S, Locker L WHERE S.SystemID "
              "= L.SystemID AND L.Inactive = 'false' AND S.Grade <= 10 AND L.Assigned >= "
              "'2011-07-01' AND L.Assigned <= '2011-07-31' ORDER BY S.LastName");
    // currentTitle is set before OpenTable, which runs the built query and logs the record count.
    access.currentTitle = "Lockers";
    ASSERT_TRUE(access.OpenTable(true));
    EXPECT_TRUE(access.Logged(8, "GetRecordCount: Found Record Count of 1"));
    std::string rows;
    for (bool more = access.GetFirstRecord(); more; more = access.GetNextRecord())
        rows += Text(access.GetFieldText(name)) + "/" + Text(access.GetFieldText(number)) + "/" +
                std::to_string(access.GetFieldInt(id)) + ";";
    EXPECT_EQ(rows, "Adams/A-1/1;");

    // Without the window: every active locker of grades up to 10, by name.
    access.FilterAttendance(0, 0);
    ASSERT_TRUE(access.RunBuiltQuery());
    EXPECT_EQ(access.GetRecordCount(), 3);
    rows.clear();
    for (bool more = access.GetFirstRecord(); more; more = access.GetNextRecord())
        rows += Text(access.GetFieldText(name)) + ";";
    EXPECT_EQ(rows, "Adams;Chen;Diaz;");

    access.CloseQuery();
    // After CloseQuery the query has no fields left and there is no record to move to.
    EXPECT_TRUE(access.Query().Fields().isEmpty());
    EXPECT_FALSE(access.GetFirstRecord());
}

// Each case is one column: the SQL type and the literal that fill it, then the answer each reader
// must give. date is -1 where GetFieldDate finds no date.
struct ReaderCase {
    const char* type;
    const char* literal;
    const char* text; // GetFieldText
    int asInt;
    double asDouble;
    bool asBool;
    int date; // GetFieldDate
};

TEST_F(ODBCDataAccessIntegration, EveryColumnTypeThroughTheReaders) {
    const int july26 = makeDate(26, 2011, 7);
    const ReaderCase cases[] = {
        {"TINYINT", "-5", "-5", -5, -5, true, -1},
        {"TINYINT UNSIGNED", "250", "250", 250, 250, true, -1},
        {"BOOLEAN", "FALSE", "0", 0, 0, false, -1},
        {"SMALLINT", "-300", "-300", -300, -300, true, -1},
        {"SMALLINT UNSIGNED", "65000", "65000", 65000, 65000, true, -1},
        {"MEDIUMINT", "-70000", "-70000", -70000, -70000, true, -1},
        {"INT", "123456", "123456", 123456, 123456, true, -1},
        {"INT UNSIGNED", "4000000000", "4000000000", static_cast<int>(4000000000u), 4e9, true, -1},
        {"BIGINT", "-9000000000", "-9000000000",
         static_cast<int>(static_cast<std::uint32_t>(-9000000000LL)), -9e9, true, -1},
        {"BIGINT UNSIGNED", "18446744073709551615", "18446744073709551615", -1,
         18446744073709551615.0, true, -1},
        {"FLOAT", "12.5", "12.5", 12, 12.5, true, -1},
        {"DOUBLE", "1.23456", "1.2346", 1, 1.23456, true, -1},
        {"DOUBLE", "100", "100", 100, 100, true, -1},
        {"DECIMAL(10,2)", "-12.50", "-12.5", -12, -12.5, true, -1},
        {"DECIMAL(20,0)", "12345678901234567", "12345678901234567", 2147483647, 12345678901234567.0,
         true, -1},
        {"DATE", "'2011-07-26'", "2011/07/26 00:00:00", 0, 0, false, july26},
        {"DATE", "'1900-01-01'", "1900/01/01 00:00:00", 0, 0, false, 109573},
        {"DATETIME", "'2011-07-26 13:05:09'", "2011/07/26 13:05:09", 0, 0, false, july26},
        {"TIME", "'13:05:09'", "1899/12/30 13:05:09", 0, 0, false, 109571},
        {"YEAR", "2011", "2011", 2011, 2011, true, -1},
        {"CHAR(8)", "'  ab  '", "ab", 0, 0, true, -1},
        {"VARCHAR(40)", "'Müller\tSmith'", "M\xfcllerSmith", 0, 0, true, -1},
        {"VARCHAR(40)", "'42'", "42", 42, 42, true, -1},
        {"VARCHAR(40)", "'0'", "0", 0, 0, false, -1},
        {"VARCHAR(40)", "'中文'", "??", 0, 0, true, -1},
        {"TEXT", "'line one\\nline two'", "line one\nline two", 0, 0, true, -1},
        {"ENUM('a','b')", "'b'", "b", 0, 0, true, -1},
        {"BIT(1)", "b'1'", "True", 1, 1, true, -1},
        {"BLOB", "x'00ff10'", "", 0, 0, false, -1},
        {"INT", "NULL", "", 0, 0, false, -1},
        {"DATE", "NULL", "", 0, 0, false, -1},
        // A NUL byte goes with the TABs.
        {"VARCHAR(40)", "'a\\0b\t'", "ab", 0, 0, true, -1},
    };
    std::string create = "CREATE TABLE kinds (";
    std::string insert = "INSERT INTO kinds VALUES (";
    // Columns are named c0, c1 and so on in case order, so fields[i] matches cases[i]; the table
    // gets a single row.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        create += (i ? ", c" : "c") + std::to_string(i) + " " + cases[i].type;
        insert += std::string(i ? ", " : "") + cases[i].literal;
    }
    db->Execute(create + ");\n" + insert + ");\n");

    RecordingAccess access(3);
    Connect(access);
    ODBCTable* table = access.AddTable("", "kinds", "K", true);
    std::vector<ODBCField*> fields;
    for (std::size_t i = 0; i < std::size(cases); ++i)
        fields.push_back(access.AddField(table, ("c" + std::to_string(i)).c_str(), true));
    ASSERT_TRUE(access.RunBuiltQuery());
    ASSERT_TRUE(access.GetFirstRecord());
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const ReaderCase& c = cases[i];
        SCOPED_TRACE(std::string(c.type) + " " + c.literal);
        ODBCField* field = fields[i];
        EXPECT_EQ(Text(access.GetFieldText(field)), c.text);
        EXPECT_EQ(access.GetFieldInt(field), c.asInt);
        EXPECT_DOUBLE_EQ(access.GetFieldDouble(field), c.asDouble);
        EXPECT_EQ(access.GetFieldBool(field), c.asBool);
        EXPECT_EQ(access.GetFieldDate(field), c.date);
        // Only the NULL literals read as null; the empty text of the BLOB does not.
        EXPECT_EQ(access.IsFieldNull(field), std::string(c.literal) == "NULL");
    }
    // Typed readers beyond the table.
    EXPECT_EQ(access.GetFieldNumber(fields[7]), 4000000000u);
    // fields[16] holds the earliest date: GetFieldDate gave a day number for it, yet
    // GetFieldDateOrNone answers -1.
    EXPECT_EQ(access.GetFieldDateOrNone(fields[16]), -1);
    // Times are milliseconds since midnight, so 13:05:09 is 47109000.
    EXPECT_EQ(access.GetFieldTime(fields[17]), 13 * 3600000 + 5 * 60000 + 9000);
    const XDateTime stamp = access.GetFieldDateTime(fields[17]);
    EXPECT_EQ(stamp.date, july26);
    EXPECT_EQ(stamp.time, 13 * 3600000 + 5 * 60000 + 9000);
    // GetFieldLine turns the TEXT column's line break into a space.
    EXPECT_EQ(Text(access.GetFieldLine(fields[25])), "line one line two");
    EXPECT_EQ(Text(access.GetFieldFlagText(fields[27])), "1");
    // The BLOB reads as its three raw bytes. A NULL integer reads as no bytes, and asking an INT
    // column for bytes throws with the column's name.
    const XBuffer bytes = access.GetFieldBytes(fields[28]);
    ASSERT_EQ(bytes.length(), 3);
    EXPECT_EQ(bytes.data()[1], 0xff);
    EXPECT_TRUE(access.GetFieldBytes(fields[29]).isEmpty());
    EXPECT_EQ(ExceptionText([&] { access.GetFieldBytes(fields[6]); }),
              "Could not read ByteArray Field value from c6");
    // The table has one row, so there is no second record.
    EXPECT_FALSE(access.GetNextRecord());
}

TEST_F(ODBCDataAccessIntegration, ZeroDatesReadLikeNullWithOneWarningPerColumn) {
    // sql_mode is cleared for the session so the server stores zero dates. The first two rows hold
    // fully or partly zero dates and the third holds NULLs. The query is built and run twice on
    // one connection, so the warning count must not grow with the second run.
    db->Execute("SET SESSION sql_mode='';\n"
                "CREATE TABLE oddities (n INT, d DATE, t DATETIME, big DECIMAL(65,0));\n"
                "INSERT INTO oddities VALUES (1, '0000-00-00', '0000-00-00 00:00:00', 1),"
                " (2, '2011-00-00', '2009-04-00 08:30:00', 2), (3, NULL, NULL, 1" +
                std::string(40, '0') + ");\n");
    RecordingAccess access(3);
    Connect(access);
    // Counts the log lines at that level that mention zero dates.
    const auto zeroDateWarnings = [&] {
        int count = 0;
        for (const RecordingAccess::LogLine& line : access.logs)
            count += line.level == 4 && line.message.find("zero date") != std::string::npos;
        return count;
    };
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        // ClearQuery empties the model, so each run adds the same table and fields afresh.
        access.ClearQuery();
        ODBCTable* table = access.AddTable("", "oddities", "", true);
        ODBCField* d = access.AddField(table, "d", true);
        ODBCField* t = access.AddField(table, "t", true);
        ODBCField* big = access.AddField(table, "big", true);
        access.AddOrder(access.CreateField(table, "n"));
        ASSERT_TRUE(access.RunBuiltQuery());
        // What every reader gives for the NULLs of the last row.
        std::vector<std::string> rows;
        for (bool more = access.GetFirstRecord(); more; more = access.GetNextRecord()) {
            std::string row;
            for (ODBCField* field : {d, t})
                row += Text(access.GetFieldText(field)) + "|" +
                       std::to_string(access.GetFieldDate(field)) + "|" +
                       std::to_string(access.GetFieldTime(field)) + "|" +
                       std::to_string(access.GetFieldDateTime(field).isSet()) + "|" +
                       std::to_string(access.IsFieldNull(field)) + "|" +
                       std::to_string(access.GetFieldInt(field)) + " ";
            rows.push_back(row);
            // The third row's big value is 1 followed by 40 zeros; reading it as text throws with
            // a data-overflow status, unlike the zero dates before it.
            if (rows.size() == 3) {
                // Other values that do not convert still fail.
                const std::string overflow = ExceptionText([&] { access.GetFieldText(big); });
                EXPECT_NE(overflow.find(" Field Status: adFieldDataOverflow"), std::string::npos)
                    << overflow;
            }
        }
        ASSERT_EQ(rows.size(), 3u);
        EXPECT_EQ(rows[0], rows[2]);
        EXPECT_EQ(rows[1], rows[2]);
        // For each of the two fields: empty text, date -1, time -1, an unset date-time, null, and
        // int 0.
        EXPECT_EQ(rows[2], "|-1|-1|0|1|0 |-1|-1|0|1|0 ");
        // One warning per column, however often the column is read.
        EXPECT_TRUE(access.Logged(4, "Column d of table oddities holds 2 zero dates"));
        EXPECT_TRUE(access.Logged(4, "Column t of table oddities holds 2 zero dates"));
        EXPECT_EQ(zeroDateWarnings(), 2);
    }
    access.CloseQuery();
    // Closing the query adds no further warning.
    EXPECT_EQ(zeroDateWarnings(), 2);
}

TEST_F(ODBCDataAccessIntegration, MissingFieldsAndRecordsRaise) {
    db->Execute("CREATE TABLE sparse (d DATE, n INT);\nINSERT INTO sparse VALUES (NULL, 5);\n");
    RecordingAccess access(3);
    Connect(access);
    ODBCTable* table = access.AddTable("", "sparse", "", true);
    ODBCField* date = access.AddField(table, "d", true);
    ASSERT_TRUE(access.RunBuiltQuery());
    ASSERT_TRUE(access.GetFirstRecord());
    // A field the result does not have (added after the query ran).
    ODBCField* late = access.AddField(table, "n", true);
    const std::string missing = ExceptionText([&] { access.GetFieldText(late); });
    EXPECT_NE(missing.find(" Field Status: adFieldDoesNotExist"), std::string::npos) << missing;
    // After the last record there is no current one.
    EXPECT_FALSE(access.GetNextRecord());
    // Once GetNextRecord has passed the last row, reading any field throws with a field status.
    EXPECT_NE(ExceptionText([&] { access.GetFieldText(date); }).find("Field Status:"),
              std::string::npos);
}

TEST_F(ODBCDataAccessIntegration, TablesAreFoundAsStoredWhateverTheirLetterCase) {
    db->Execute("CREATE TABLE roster2027 (SystemID INT);\nINSERT INTO roster2027 VALUES (4);\n"
                "CREATE TABLE Twin2027 (n INT);\nCREATE TABLE twin2027 (n INT);\n");
    RecordingAccess access(3);
    Connect(access);
    // A requested table name is mapped to the spelling the database stores, so Roster2027 resolves
    // to roster2027. The field name also matches in any letter case.
    ODBCTable* roster = access.AddTable("", "Roster2027", "R", true);
    ASSERT_NE(roster, nullptr);
    EXPECT_EQ(Text(roster->sqlName), "roster2027");
    EXPECT_TRUE(access.Logged(8, "Table Roster2027 is stored as roster2027"));
    ODBCField* id = access.AddField(roster, "systemid", true);
    ASSERT_TRUE(access.RunBuiltQuery());
    ASSERT_TRUE(access.GetFirstRecord());
    EXPECT_EQ(access.GetFieldInt(id), 4);
    // Probes take the table name in any letter case.
    EXPECT_TRUE(access.TableExists("ROSTER2027"));
    EXPECT_TRUE(access.FieldExists("ROSTER2027", "SystemID"));
    EXPECT_FALSE(access.TableExists("Roster2028"));

    // Names that differ only in case: an error naming both, never a guess.
    for (const char* name : {"Twin2027", "twin2027", "TWIN2027"}) {
        SCOPED_TRACE(name);
        for (const std::string& text :
             {ExceptionText([&] { access.AddTable("", name, "T", false); }),
              ExceptionText([&] { access.TableExists(name); })}) {
            EXPECT_NE(text.find("Twin2027"), std::string::npos) << text;
            EXPECT_NE(text.find("twin2027"), std::string::npos) << text;
            EXPECT_NE(text.find("differ only in letter case"), std::string::npos) << text;
        }
    }

    // The names were read once for the connection, and again after reconnecting.
    const auto catalogueReads = [&] {
        int count = 0;
        for (const RecordingAccess::LogLine& line : access.logs)
            count += line.message.find("Read the names of") != std::string::npos;
        return count;
    };
    EXPECT_EQ(catalogueReads(), 1);
    access.CloseQuery();
    access.Reconnect();
    EXPECT_TRUE(access.TableExists("Roster2027"));
    EXPECT_EQ(catalogueReads(), 2);

    // Other database types take names as they are given.
    access.databaseType = DBTypeAccess;
    // For the Access type, StoredTableName returns the name unchanged.
    EXPECT_EQ(Text(access.StoredTableName("Roster2027")), "Roster2027");
}

TEST_F(ODBCDataAccessIntegration, EmptyResultAndRejectedQuery) {
    db->Execute("CREATE TABLE nobody (x INT);\n");
    RecordingAccess access;
    Connect(access);
    // An empty result gives a count of 0 and no records in either direction.
    EXPECT_EQ(access.RunQuery("SELECT x FROM nobody"), 0);
    EXPECT_EQ(access.GetRecordCount(), 0);
    EXPECT_FALSE(access.GetFirstRecord());
    EXPECT_FALSE(access.GetNextRecord());

    const std::string text = ExceptionText([&] { access.RunQuery("SELECT x FROM nowhere"); });
    // Starts-with test on the prefix and the driver's error number and state.
    EXPECT_EQ(text.rfind("While executing query: Error number: 47a\t[42S02]", 0), 0u) << text;
    EXPECT_NE(text.find("nowhere' doesn't exist"), std::string::npos);
    // The logged text names the statement that failed.
    EXPECT_TRUE(access.Logged(9, "RunQuery: While executing: SELECT x FROM nowhere, "));
    // The failed query left no result behind.
    EXPECT_FALSE(access.GetFirstRecord());
    EXPECT_EQ(access.GetRecordCount(), 0);
    // The connection survives the error.
    EXPECT_EQ(access.RunQuery("SELECT 1"), 0);
    EXPECT_EQ(access.GetRecordCount(), 1);
}

// A private server is started in a temporary folder and given its own DSN. A query's rows are
// read, then the server is stopped: the rows already fetched remain, and later statements must
// throw an XException.
TEST(ODBCDataAccessLostConnectionIntegration, StoppedServerGivesAnExceptionNotACrash) {
    // Only the setup done by Get is needed here; its result is not used.
    TestDatabase::Get();
    const std::string script = TestDatabase::SourceDir() + "/scripts/mariadb.sh";
    char folder[] = "/tmp/dax-lost.XXXXXX";
    // mkdtemp fills in the XXXXXX of folder in place and returns null on failure.
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string dir = folder;
    // The folder (and the server, if it started) go whatever the test's outcome.
    struct Cleanup {
        std::string script;
        std::string dir;
        // Runs on every exit from the test. The stop status is ignored because the server may
        // already be stopped or may never have started.
        ~Cleanup() {
            // Stopped before, or never started: nothing to report here.
            [[maybe_unused]] const int stopped = std::system((script + " stop " + dir).c_str());
            std::filesystem::remove_all(dir);
        }
    } cleanup{script, dir};
    // The start script's output is discarded. A nonzero status ends the test, and Cleanup still
    // runs.
    ASSERT_EQ(std::system((script + " start " + dir + " >/dev/null").c_str()), 0);
    // The process id keeps the DSN name apart between runs.
    const std::string dsn = "DaxLostAccess_" + std::to_string(getpid());
    {
        // The ini file named by ODBCINI is opened for appending, so its other DSNs stay. The block
        // closes it, so the entry is written out before the connection is opened.
        std::ofstream ini(TestDatabase::RequireEnv("ODBCINI"), std::ios::app);
        ini << "\n[" << dsn << "]\nDriver=MariaDB Unicode\nSocket=" << dir
            << "/mysql.sock\nDatabase=qvx\n";
    }
    RecordingAccess access;
    access.databaseType = DBTypeMySQL;
    access.OpenConnection(access.BuildConnectionString(dsn.c_str(), "qvx_admin", "admin-Pw1"));
    EXPECT_EQ(access.RunQuery("SELECT 1 UNION SELECT 2"), 0);
    // The server is stopped after the query ran, so its result was taken while the server was up.
    ASSERT_EQ(std::system((script + " stop " + dir).c_str()), 0);

    // The rows read before the stop are still there.
    EXPECT_EQ(access.GetRecordCount(), 2);
    const std::string text = ExceptionText([&] { access.RunQuery("SELECT 3"); });
    EXPECT_EQ(text.rfind("While executing query: ", 0), 0u) << text;
    // The failed statement left no records behind.
    EXPECT_FALSE(access.GetFirstRecord());
    access.currentTitle = "Students";
    // A one-field model gives OpenTable a query to run against the stopped server.
    access.AddField(access.AddTable("Student", "Student", "", false), "x", false);
    EXPECT_THROW(access.OpenTable(true), XException);
    // The admin password must not appear in anything the access recorded.
    EXPECT_FALSE(access.SaidAnywhere("admin-Pw1"));
}

} // namespace
