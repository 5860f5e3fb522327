// Integration tests of the database layer against the real MariaDB server
// through the "MariaDB Unicode" ODBC driver.
#include "AdoComError.h"
#include "AdoConnection.h"
#include "AdoRecordset.h"
#include "AdoText.h"
#include "TestDatabase.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

// A readable form of a variant: "<type>:<value>".
std::string Render(const AdoVariant& v) {
    // This buffer receives the snprintf text for floats, dates and each hex byte. The widest
    // expected date, DATE:-693593.000000, fits easily.
    char text[96];
    switch (v.vt) {
    case VT_NULL:
        return "NULL";
    case VT_I2:
        return "I2:" + std::to_string(v.iVal);
    case VT_I4:
        return "I4:" + std::to_string(v.lVal);
    case VT_I8:
        return "I8:" + std::to_string(v.llVal);
    case VT_UI1:
        return "UI1:" + std::to_string(v.bVal);
    case VT_UI2:
        return "UI2:" + std::to_string(v.uiVal);
    case VT_UI4:
        return "UI4:" + std::to_string(v.ulVal);
    case VT_UI8:
        return "UI8:" + std::to_string(v.ullVal);
    case VT_R4:
        // %g keeps at most six significant digits and drops trailing zeros, so 1.5 prints as
        // R4:1.5.
        std::snprintf(text, sizeof text, "R4:%g", v.fltVal);
        return text;
    case VT_R8:
        std::snprintf(text, sizeof text, "R8:%g", v.dblVal);
        return text;
    case VT_DATE:
        // Six decimals of the day fraction are enough to tell seconds apart: 13:05:09 is 47109 of
        // 86400 seconds, 0.545243 of a day.
        std::snprintf(text, sizeof text, "DATE:%.6f", v.date);
        return text;
    case VT_BOOL:
        return v.boolVal ? "BOOL:true" : "BOOL:false";
    case VT_DECIMAL: {
        // The decimal's magnitude is rebuilt in a 128-bit integer from its high 32 bits shifted
        // past the low 64.
        const unsigned __int128 m =
            (static_cast<unsigned __int128>(v.decVal.hi32) << 64) | v.decVal.lo64;
        std::string digits;
        // Digits are prepended by repeated division by ten. The digits.empty() test makes a zero
        // magnitude still print one "0".
        for (unsigned __int128 r = m; r != 0 || digits.empty(); r /= 10)
            digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(r % 10)));
        // Sign, unscaled digits and scale are printed as a negative exponent: -12.50 in
        // DECIMAL(10,2) has magnitude 1250 and scale 2, so it prints DEC:-1250e-2.
        return std::string("DEC:") + (v.decVal.sign ? "-" : "") + digits + "e-" +
               std::to_string(v.decVal.scale);
    }
    case VT_BSTR:
        return "BSTR:" + AdoText::Utf16ToUtf8(v.bstrVal);
    // Each byte prints as two lower-case hex digits, so the bytes 00 ff 10 give BYTES:00ff10.
    case VT_BYTE_ARRAY: {
        std::string hex = "BYTES:";
        for (std::uint8_t b : v.bytes) {
            std::snprintf(text, sizeof text, "%02x", b);
            hex += text;
        }
        return hex;
    }
    default:
        // Any other variant type prints as its numeric vt, so an unexpected mapping still fails
        // the comparison readably.
        return "VT" + std::to_string(v.vt);
    }
}

// Each test reaches the shared test database through TestDatabase::Get in SetUp. Connect opens the
// reader login the database supplies and asserts that the connection is open.
class AdoRecordsetIntegration : public ::testing::Test {
protected:
    void SetUp() override { db = &TestDatabase::Get(); }

    void Connect(AdoConnection& connection) {
        connection.Open(db->ReaderConnectionString());
        ASSERT_EQ(connection.State(), adStateOpen);
    }

    TestDatabase* db = nullptr;
};

// Mode and both timeouts are set before Open. After Close, the same object is reopened with the
// DSN/UID/PWD form built from the fixture's data source and credentials.
TEST_F(AdoRecordsetIntegration, ConnectsWithRightCredentialsAndClosesAgain) {
    AdoConnection connection;
    connection.SetMode(AdoConnection::adModeRead);
    connection.SetConnectionTimeout(100);
    connection.SetCommandTimeout(100);
    Connect(connection);
    connection.Close();
    EXPECT_EQ(connection.State(), adStateClosed);
    // The DSN form of the same connection works as well.
    connection.Open("DSN=" + db->Dsn() + ";UID=" + db->User() + ";PWD=" + db->Password());
    EXPECT_EQ(connection.State(), adStateOpen);
}

// A wrong password must surface as ADO_E_FAIL from source ODBC, carrying SQLSTATE 28000 and the
// server's access-denied text. Neither the exception text nor any record in Errors may contain the
// password. The first record carries the server's native error number, and the connection stays
// closed.
TEST_F(AdoRecordsetIntegration, WrongPasswordFailsReadablyWithoutShowingIt) {
    const std::string secret = "Wr0ng-Secret-71";
    AdoConnection connection;
    try {
        connection.Open("Data Source=" + db->Dsn() + ";User Id=" + db->User() +
                        ";Password=" + secret + ";");
        FAIL() << "a wrong password connected";
    } catch (const AdoComError& error) {
        EXPECT_EQ(error.Error(), ADO_E_FAIL);
        EXPECT_EQ(error.Source(), "ODBC");
        EXPECT_NE(error.Description().find("[28000]"), std::string::npos) << error.Description();
        EXPECT_NE(error.Description().find("Access denied"), std::string::npos);
        EXPECT_EQ(std::string(error.what()).find(secret), std::string::npos);
    }
    ASSERT_FALSE(connection.Errors().empty());
    for (const AdoError& record : connection.Errors())
        EXPECT_EQ(record.description.find(secret), std::string::npos) << record.description;
    EXPECT_EQ(connection.Errors().front().number, 1045);
    EXPECT_EQ(connection.State(), adStateClosed);
}

TEST_F(AdoRecordsetIntegration, UnknownDataSourceNamesTheDriverManagersComplaint) {
    AdoConnection connection;
    try {
        // The process id makes the data source name one that no configuration holds, so the driver
        // manager's IM002 complaint must appear in the description.
        connection.Open("Data Source=NoSuchSource_" + std::to_string(getpid()) +
                        ";User Id=x;Password=y;");
        FAIL() << "an unknown data source connected";
    } catch (const AdoComError& error) {
        EXPECT_NE(error.Description().find("[IM002]"), std::string::npos) << error.Description();
    }
}

// One column of the types table: its SQL type, the literal inserted, the rendered variant
// expected, and whether the field must carry adFldLong.
struct ColumnCase {
    const char* type;
    const char* literal;
    const char* expected;
    bool longField;
};

// The cases become one table with a column c0, c1 and so on per case and a single row, so one
// SELECT reads every mapping. Signed TINYINT and BOOLEAN arrive as I2. DATE, DATETIME, TIMESTAMP
// and TIME become day serials with the time of day as the fraction. Only TEXT, JSON and BLOB are
// long.
TEST_F(AdoRecordsetIntegration, EveryColumnTypeArrivesAsTheMappedVariant) {
    const ColumnCase cases[] = {
        {"TINYINT", "-5", "I2:-5", false},
        {"TINYINT UNSIGNED", "250", "UI1:250", false},
        {"BOOLEAN", "TRUE", "I2:1", false},
        {"SMALLINT", "-300", "I2:-300", false},
        {"SMALLINT UNSIGNED", "65000", "UI2:65000", false},
        {"MEDIUMINT", "-70000", "I4:-70000", false},
        {"INT", "-2000000000", "I4:-2000000000", false},
        {"INT UNSIGNED", "4000000000", "UI4:4000000000", false},
        {"BIGINT", "-9000000000", "I8:-9000000000", false},
        {"BIGINT UNSIGNED", "18446744073709551615", "UI8:18446744073709551615", false},
        {"FLOAT", "1.5", "R4:1.5", false},
        {"DOUBLE", "-2.25", "R8:-2.25", false},
        {"DECIMAL(10,2)", "-12.50", "DEC:-1250e-2", false},
        {"DECIMAL(10,2)", "0.00", "DEC:0e-2", false},
        // 30 significant digits do not fit 96 bits: the last fraction digit goes.
        {"DECIMAL(30,4)", "12345678901234567890123456.7891", "DEC:12345678901234567890123456789e-3",
         false},
        {"DATE", "'2011-07-26'", "DATE:40750.000000", false},
        {"DATE", "'1900-01-01'", "DATE:2.000000", false},
        {"DATETIME", "'2011-07-26 13:05:09'", "DATE:40750.545243", false},
        {"DATETIME", "'1899-12-29 06:00:00'", "DATE:-1.250000", false},
        {"TIMESTAMP NULL", "'2011-07-26 13:05:09'", "DATE:40750.545243", false},
        {"DATETIME(6)", "'2011-07-26 00:00:00.432000'", "DATE:40750.000005", false},
        {"DATETIME", "'0001-01-01 00:00:00'", "DATE:-693593.000000", false},
        {"TIME", "'13:05:09'", "DATE:0.545243", false},
        {"YEAR", "2011", "UI2:2011", false},
        {"CHAR(5)", "'ab'", "BSTR:ab", false},
        {"VARCHAR(40)", "'Müller € 😀'", "BSTR:Müller € 😀", false},
        {"TEXT", "'some text'", "BSTR:some text", true},
        {"JSON", "'{\"a\":1}'", "BSTR:{\"a\":1}", true},
        {"ENUM('a','b')", "'b'", "BSTR:b", false},
        {"BLOB", "x'00ff10'", "BYTES:00ff10", true},
        {"VARBINARY(10)", "x'0102'", "BYTES:0102", false},
        {"BIT(1)", "b'1'", "BOOL:true", false},
        {"BIT(1)", "b'0'", "BOOL:false", false},
        {"INT", "NULL", "NULL", false},
        {"VARCHAR(10)", "NULL", "NULL", false},
    };
    std::string create = "CREATE TABLE types (";
    std::string insert = "INSERT INTO types VALUES (";
    std::string select = "SELECT ";
    int i = 0;
    for (const ColumnCase& c : cases) {
        const std::string name = "c" + std::to_string(i++);
        // i is incremented before the test, so every column after the first is preceded by a
        // comma.
        create += std::string(i > 1 ? ", " : "") + name + " " + c.type;
        insert += std::string(i > 1 ? ", " : "") + c.literal;
        select += std::string(i > 1 ? ", " : "") + name;
    }
    // The table is created through TestDatabase::Execute, not through the connection under test,
    // which only reads it.
    db->Execute(create + ");\n" + insert + ");\n");

    AdoConnection connection;
    Connect(connection);
    AdoRecordset records;
    records.Open(select + " FROM types", connection, adOpenStatic);
    ASSERT_EQ(records.RecordCount(), 1);
    ASSERT_EQ(records.FieldCount(), static_cast<long>(std::size(cases)));
    AdoVariant reused;
    i = 0;
    for (const ColumnCase& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.literal);
        AdoField field = records.Field(i);
        EXPECT_EQ(field.Name(), "c" + std::to_string(i));
        EXPECT_EQ(field.Status(), adFieldOK);
        EXPECT_EQ(Render(field.Value()), c.expected);
        // GetValue fills the same variant on each field, so any part of the previous field's value
        // left behind would show in the rendered text.
        field.GetValue(reused);
        EXPECT_EQ(Render(reused), c.expected);
        EXPECT_EQ((field.Attributes() & adFldLong) != 0, c.longField);
        ++i;
    }
}

// A DECIMAL(65,0) value of one followed by forty zeros is about 2 to the 133rd, more than the 96
// bits a decimal variant holds. Its field therefore reports adFieldDataOverflow and Value throws,
// while the next column of the same row still reads.
TEST_F(AdoRecordsetIntegration, UnreadableValuesCarryAFieldStatus) {
    db->Execute("CREATE TABLE odd (big DECIMAL(65,0), ok INT);\n"
                "INSERT INTO odd VALUES (1" +
                std::string(40, '0') + ", 7);\n");
    AdoConnection connection;
    Connect(connection);
    AdoRecordset records;
    records.Open("SELECT big, ok FROM odd", connection, adOpenStatic);
    ASSERT_FALSE(records.IsEOF());
    EXPECT_EQ(records.Field(0).Status(), adFieldDataOverflow);
    EXPECT_THROW(records.Field(0).Value(), AdoComError);
    // The rest of the row is unharmed.
    EXPECT_EQ(Render(records.Field(1).Value()), "I4:7");
}

// The session's sql_mode is cleared so the server stores zero and part-zero dates. Each such value
// then reads as NULL with a non-zero status, while a stored NULL has status 0. Both cursor types
// must agree.
TEST_F(AdoRecordsetIntegration, ZeroDatesReadAsNullAndAreCountedOncePerRecord) {
    // Strict servers refuse zero dates but return the ones stored before.
    db->Execute("SET SESSION sql_mode='';\n"
                "CREATE TABLE zeroes (n INT, d DATE, t DATETIME);\n"
                "INSERT INTO zeroes VALUES (1, '0000-00-00', '2009-00-00 10:00:00'),"
                " (2, '2009-05-00', NULL), (3, '2010-01-02', '0000-00-00 00:00:00'),"
                " (4, NULL, '2010-00-07 00:00:00');\n");
    AdoConnection connection;
    Connect(connection);
    for (AdoCursorType type : {adOpenStatic, adOpenForwardOnly}) {
        SCOPED_TRACE(type);
        AdoRecordset records;
        records.Open("SELECT n, d, t FROM zeroes ORDER BY n", connection, type);
        // Walked twice, as the reader does after counting: no record counts twice.
        for (int pass = 0; pass < 2; ++pass) {
            std::string seen;
            for (; !records.IsEOF(); records.MoveNext())
                for (long c : {1L, 2L})
                    seen += Render(records.Field(c).Value()) + "/" +
                            std::to_string(records.Field(c).Status()) + " ";
            // Row by row: row one has two zero dates; row two has a zero date and a real NULL; row
            // three has a valid day and a zero datetime; row four has a real NULL and a part-zero
            // datetime.
            EXPECT_EQ(seen, "NULL/3 NULL/3 NULL/3 NULL/0 DATE:40180.000000/0 NULL/3 NULL/0 "
                            "NULL/3 ");
            // ZeroDates takes a column position: n has none, d has two and t has three. The counts
            // stay the same after the second pass, so a record read again is not counted again.
            EXPECT_EQ(records.ZeroDates(0), 0);
            EXPECT_EQ(records.ZeroDates(1), 2);
            EXPECT_EQ(records.ZeroDates(2), 3);
            records.MoveFirst();
        }
        // Position 3 lies past the select list and counts zero instead of failing.
        EXPECT_EQ(records.ZeroDates(3), 0);
        EXPECT_EQ(records.Field(1).TableName(), "zeroes");
        EXPECT_EQ(records.Field(0).TableName(), "");
    }
}

// Cursor location and type are set as properties before an Open without a cursor argument. The
// static cursor counts 3 records, while forward-only reports -1 as an unknown count. Both walk
// again after MoveFirst. At EOF, MoveNext and field reads throw, and after Close even IsEOF
// throws.
TEST_F(AdoRecordsetIntegration, StaticAndForwardOnlyCursorsWalkTheSameRows) {
    db->Execute("CREATE TABLE walk (n INT, s VARCHAR(10));\n"
                "INSERT INTO walk VALUES (1,'one'),(2,'two'),(3,'three');\n");
    AdoConnection connection;
    Connect(connection);
    for (AdoCursorType type : {adOpenStatic, adOpenForwardOnly}) {
        SCOPED_TRACE(type);
        AdoRecordset records;
        records.SetCursorLocation(AdoRecordset::adUseClient);
        records.SetCursorType(type);
        records.Open("SELECT n, s FROM walk ORDER BY n", connection);
        EXPECT_EQ(records.RecordCount(), type == adOpenStatic ? 3 : -1);
        for (int pass = 0; pass < 2; ++pass) {
            std::string seen;
            EXPECT_FALSE(records.IsBOF());
            for (; !records.IsEOF(); records.MoveNext())
                seen += Render(records.Field(1).Value()) + " ";
            EXPECT_EQ(seen, "BSTR:one BSTR:two BSTR:three ");
            EXPECT_THROW(records.MoveNext(), AdoComError);
            EXPECT_THROW(records.Field(0).Value(), AdoComError);
            // Counting the records and then starting over is how the reader works.
            records.MoveFirst();
        }
        EXPECT_EQ(records.State(), adStateOpen);
        records.Close();
        EXPECT_EQ(records.State(), adStateClosed);
        EXPECT_THROW(records.IsEOF(), AdoComError);
    }
}

// An empty result is at EOF and BOF at once. MoveFirst leaves it at EOF, MoveNext throws, and only
// the static cursor counts 0.
TEST_F(AdoRecordsetIntegration, EmptyResultIsAtBothEnds) {
    db->Execute("CREATE TABLE empty_t (n INT);\n");
    AdoConnection connection;
    Connect(connection);
    for (AdoCursorType type : {adOpenStatic, adOpenForwardOnly}) {
        SCOPED_TRACE(type);
        AdoRecordset records;
        records.Open("SELECT n FROM empty_t", connection, type);
        EXPECT_TRUE(records.IsEOF());
        EXPECT_TRUE(records.IsBOF());
        EXPECT_EQ(records.RecordCount(), type == adOpenStatic ? 0 : -1);
        records.MoveFirst();
        EXPECT_TRUE(records.IsEOF());
        EXPECT_THROW(records.MoveNext(), AdoComError);
    }
}

// Field positions are zero-based, so with two columns both -1 and 2 lie outside and give
// ADO_E_ITEM_NOT_FOUND.
TEST_F(AdoRecordsetIntegration, FieldPositionsOutsideTheSelectListAreMissing) {
    AdoConnection connection;
    Connect(connection);
    AdoRecordset records;
    records.Open("SELECT 1, 2", connection, adOpenStatic);
    for (long index : {-1L, 2L}) {
        try {
            records.Field(index);
            FAIL() << "field " << index << " was found";
        } catch (const AdoComError& error) {
            EXPECT_EQ(error.Error(), ADO_E_ITEM_NOT_FOUND);
        }
    }
}

// A failing Open throws ADO_E_FAIL whose description equals the first record in the connection's
// Errors and starts with a bracketed tag, and the recordset stays closed. After the loop the first
// record holds the syntax error's number, so it reflects the latest failure.
TEST_F(AdoRecordsetIntegration, RejectedQueryFillsTheErrorsCollection) {
    AdoConnection connection;
    Connect(connection);
    for (const char* sql : {"SELECT * FROM no_such_table", "SELEC 1"}) {
        SCOPED_TRACE(sql);
        AdoRecordset records;
        try {
            records.Open(sql, connection, adOpenStatic);
            FAIL() << "the query ran";
        } catch (const AdoComError& error) {
            EXPECT_EQ(error.Error(), ADO_E_FAIL);
            ASSERT_FALSE(connection.Errors().empty());
            EXPECT_EQ(error.Description(), connection.Errors().front().description);
            EXPECT_EQ(error.Description().front(), '[');
        }
        EXPECT_EQ(records.State(), adStateClosed);
    }
    EXPECT_EQ(connection.Errors().front().number, 1064);
    // The connection is still usable.
    AdoRecordset records;
    records.Open("SELECT 1", connection, adOpenStatic);
    EXPECT_EQ(records.RecordCount(), 1);
}

// With adModeRead even the admin login must refuse an INSERT, while a SELECT on the same
// connection still runs. COUNT(*) arrives as an 8-byte integer.
TEST_F(AdoRecordsetIntegration, ReadOnlyModeRefusesWrites) {
    db->Execute("CREATE TABLE guarded (n INT);\n");
    AdoConnection connection;
    connection.SetMode(AdoConnection::adModeRead);
    connection.Open(db->AdminConnectionString());
    AdoRecordset records;
    EXPECT_THROW(records.Open("INSERT INTO guarded VALUES (1)", connection, adOpenStatic),
                 AdoComError);
    records.Open("SELECT COUNT(*) FROM guarded", connection, adOpenStatic);
    EXPECT_EQ(Render(records.Field(0).Value()), "I8:0");
}

// A one-second command timeout must stop a three-way cross join of the column catalogue. The
// server's complaint must name max_statement_time.
TEST_F(AdoRecordsetIntegration, CommandTimeoutInterruptsALongQuery) {
    AdoConnection connection;
    connection.SetCommandTimeout(1);
    Connect(connection);
    AdoRecordset records;
    try {
        records.Open("SELECT COUNT(*) FROM information_schema.COLUMNS a, "
                     "information_schema.COLUMNS b, information_schema.COLUMNS c",
                     connection, adOpenStatic);
        FAIL() << "the query was not interrupted";
    } catch (const AdoComError& error) {
        EXPECT_NE(error.Description().find("max_statement_time"), std::string::npos)
            << error.Description();
    }
}

// The text holds 100000 ASCII letters and one é, so it reads as 100001 UTF-16 units, and
// ActualSize gives twice that, 200002 bytes. The blob repeats two bytes 50000 times, 100000 in
// all. GetChunk hands out successive pieces and an empty vector at the end, and the joined pieces
// must equal the whole value.
TEST_F(AdoRecordsetIntegration, LongValuesReadWholeAndInChunks) {
    db->Execute("CREATE TABLE longs (t LONGTEXT, b LONGBLOB);\n"
                "INSERT INTO longs VALUES (CONCAT(REPEAT('abcdefghij', 10000), 'é'), "
                "REPEAT(x'00ff', 50000));\n");
    AdoConnection connection;
    Connect(connection);
    AdoRecordset records;
    records.Open("SELECT t, b FROM longs", connection, adOpenStatic);
    AdoField text = records.Field(0);
    AdoField bytes = records.Field(1);
    const AdoVariant value = text.Value();
    ASSERT_EQ(value.vt, VT_BSTR);
    EXPECT_EQ(value.bstrVal.size(), 100001u);
    EXPECT_EQ(value.bstrVal.back(), u'é');
    EXPECT_EQ(text.ActualSize(), 200002);
    EXPECT_EQ(bytes.ActualSize(), 100000);
    std::vector<std::uint8_t> gathered;
    for (;;) {
        std::vector<std::uint8_t> chunk = bytes.GetChunk(4096);
        if (chunk.empty())
            break;
        gathered.insert(gathered.end(), chunk.begin(), chunk.end());
    }
    EXPECT_EQ(gathered, bytes.Value().bytes);
    EXPECT_EQ(gathered.size(), 100000u);
}

// Text is read on several paths: bound to a buffer filled by the fetch, read
// with SQLGetData when it does not fit that buffer (1024 bytes) or its column
// is long, and, where the driver's narrow text is not exact UTF-8 (a
// connection whose results are utf8mb3 cannot carry U+1F600), as UTF-16 from
// the driver. Every path must give the same values, whole, with NULL apart
// from empty.
TEST_F(AdoRecordsetIntegration, TextArrivesWholeOnEveryReadingPath) {
    const struct {
        const char* type;
        const char* literal;
        // Within the table, 1023, 1024 and 1025 letters straddle the 1024-byte bound buffer. In
        // 'a' plus 600 é, one é fills bytes 1023 and 1024. In 511 letters plus the emoji, the
        // emoji fills bytes 511 to 514.
        std::string expected; // UTF-8; "NULL" for NULL
    } cases[] = {
        {"VARCHAR(10)", "''", ""},
        {"VARCHAR(10)", "NULL", "NULL"},
        {"VARCHAR(10)", "'Müller € 😀'", "Müller € 😀"},
        {"VARCHAR(3)", "'😀😀😀'", "😀😀😀"}, // fills its bound buffer exactly
        {"CHAR(4)", "'ab'", "ab"},
        {"VARCHAR(2000)", "REPEAT('a', 1023)", std::string(1023, 'a')},
        {"VARCHAR(2000)", "REPEAT('a', 1024)", std::string(1024, 'a')},
        {"VARCHAR(2000)", "REPEAT('a', 1025)", std::string(1025, 'a')},
        // A two-byte character across the end of the bound buffer.
        {"VARCHAR(2000)", "CONCAT('a', REPEAT('é', 600))",
         "a" +
             [] {
                 std::string e;
                 for (int k = 0; k < 600; ++k)
                     e += "é";
                 return e;
             }()},
        {"VARCHAR(2000)", "NULL", "NULL"},
        // A four-byte character across the first chunk of SQLGetData.
        {"TEXT", "CONCAT(REPEAT('a', 511), '😀')", std::string(511, 'a') + "😀"},
        {"TEXT", "''", ""},
        {"TEXT", "NULL", "NULL"},
    };
    std::string create = "CREATE TABLE texts (";
    std::string insert = "INSERT INTO texts VALUES (";
    int i = 0;
    for (const auto& c : cases) {
        create += std::string(i ? ", " : "") + "c" + std::to_string(i) + " " + c.type;
        insert += std::string(i ? ", " : "") + c.literal;
        ++i;
    }
    // The values are inserted twice, the second tuple cut from the first INSERT after its opening
    // parenthesis, so every cursor walks two identical rows. The utf8mb4 table can store the
    // emoji.
    db->Execute(create + ") CHARACTER SET utf8mb4;\n" + insert + "), (" +
                std::string(insert.begin() + insert.find('(') + 1, insert.end()) + ");\n");

    // The second pass appends CHARSET=utf8mb3 to the reader string. That connection cannot carry
    // the emoji, so each one in the expected text becomes "?".
    for (const char* charset : {"", "CHARSET=utf8mb3;"}) {
        SCOPED_TRACE(charset);
        AdoConnection connection;
        connection.Open(db->ReaderConnectionString() + charset);
        for (AdoCursorType type : {adOpenStatic, adOpenForwardOnly}) {
            SCOPED_TRACE(type);
            AdoRecordset records;
            records.Open("SELECT * FROM texts", connection, type);
            int row = 0;
            for (; !records.IsEOF(); records.MoveNext(), ++row) {
                i = 0;
                for (const auto& c : cases) {
                    SCOPED_TRACE(std::string(c.type) + " " + c.literal);
                    std::string expected = c.expected;
                    // The emoji is four UTF-8 bytes, hence replace(at, 4, "?"). The empty charset
                    // text skips the loop entirely.
                    for (std::size_t at;
                         *charset && (at = expected.find("😀")) != std::string::npos;)
                        expected.replace(at, 4, "?");
                    const AdoVariant value = records.Field(i++).Value();
                    if (expected == "NULL") {
                        EXPECT_EQ(value.vt, VT_NULL);
                        continue;
                    }
                    ASSERT_EQ(value.vt, VT_BSTR);
                    EXPECT_EQ(AdoText::Utf16ToUtf8(value.bstrVal), expected);
                    // ActualSize counts UTF-16 bytes, two per unit, so an emoji counts 4 and its
                    // "?" counts 2.
                    EXPECT_EQ(records.Field(i - 1).ActualSize(),
                              static_cast<long>(AdoText::Utf8ToUtf16(expected).size() * 2));
                }
            }
            EXPECT_EQ(row, 2);
        }
    }
}

// A second, throwaway server that the test may stop while connected to it.
class ThrowawayServer {
public:
    // This makes a private folder under /tmp and starts a server there with the project's
    // mariadb.sh script. It then appends to the ODBCINI file a data source section named by the
    // process id that points at the server's socket. If the start fails, the folder is removed and
    // the constructor throws, so no destructor runs.
    ThrowawayServer() {
        script_ = TestDatabase::SourceDir() + "/scripts/mariadb.sh";
        char folder[] = "/tmp/dax-lost.XXXXXX";
        if (mkdtemp(folder) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        dir_ = folder;
        if (std::system((script_ + " start " + dir_ + " >/dev/null").c_str()) != 0) {
            // Whatever the stop does, the start has failed.
            [[maybe_unused]] const int stopped = std::system((script_ + " stop " + dir_).c_str());
            std::filesystem::remove_all(dir_);
            throw std::runtime_error("cannot start a second server in " + dir_);
        }
        dsn_ = "DaxLost_" + std::to_string(getpid());
        std::ofstream ini(TestDatabase::RequireEnv("ODBCINI"), std::ios::app);
        ini << "\n[" << dsn_ << "]\nDriver=MariaDB Unicode\nSocket=" << dir_
            << "/mysql.sock\nDatabase=qvx\n";
    }
    // The destructor stops the server unless Stop already did, then deletes its folder with
    // everything the server left.
    ~ThrowawayServer() {
        Stop();
        std::filesystem::remove_all(dir_);
    }
    void Stop() {
        // A server that does not stop cleanly is gone with its folder.
        if (!stopped_) {
            [[maybe_unused]] const int status = std::system((script_ + " stop " + dir_).c_str());
        }
        stopped_ = true;
    }
    std::string ConnectionString() const {
        return "Data Source=" + dsn_ + ";User Id=qvx_admin;Password=admin-Pw1;";
    }

private:
    std::string dir_;
    std::string script_;
    std::string dsn_;
    bool stopped_ = false;
};

// TestDatabase::Get runs first, before the throwaway server is built, which reads ODBCINI and the
// source folder through TestDatabase.
TEST(AdoLostConnectionIntegration, StoppedServerGivesAnErrorNotACrash) {
    TestDatabase::Get();
    ThrowawayServer server;
    AdoConnection connection;
    connection.Open(server.ConnectionString());
    AdoRecordset before;
    before.Open("SELECT 1 UNION SELECT 2", connection, adOpenStatic);
    AdoRecordset streaming;
    streaming.Open("SELECT 1 UNION SELECT 2", connection, adOpenForwardOnly);
    // Both recordsets are opened before the server stops. The static one must still give its rows,
    // and the forward-only one is walked afterwards.
    server.Stop();
    // Rows already on the client stay readable.
    EXPECT_EQ(before.RecordCount(), 2);
    EXPECT_EQ(Render(before.Field(0).Value()), "I4:1");
    AdoRecordset after;
    try {
        after.Open("SELECT 3", connection, adOpenStatic);
        FAIL() << "a query ran on a stopped server";
    } catch (const AdoComError& error) {
        EXPECT_EQ(error.Error(), ADO_E_FAIL);
        EXPECT_FALSE(connection.Errors().empty());
    }
    // The failed Open must leave the new recordset closed, as with a rejected query.
    EXPECT_EQ(after.State(), adStateClosed);
    // Walking the rest of the stream either ends or fails; it must not crash.
    try {
        while (!streaming.IsEOF())
            streaming.MoveNext();
    } catch (const AdoComError&) {
    }
    // After Close, the streaming recordset must throw on MoveFirst.
    connection.Close();
    EXPECT_THROW(streaming.MoveFirst(), AdoComError);
}

} // namespace
