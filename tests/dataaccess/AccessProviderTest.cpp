// Reading real Access files, made by Access itself or by other libraries,
// through the connection and recordsets of the database layer.
//
// The files come from the folder named by QVX_ACCESS_TESTDATA (scripts/test.sh
// sets it); without it every test here is skipped with a message saying so.
#include "AdoComError.h"
#include "AdoConnection.h"
#include "AdoRecordset.h"
#include "AdoText.h"
#include "ShellCommand.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Returns the folder only when the variable is set and names an existing directory. An unset
// variable, a path to a file and a missing path all give the empty string that REQUIRE_TEST_DATA
// skips on.
std::string TestData() {
    const char* folder = std::getenv("QVX_ACCESS_TESTDATA");
    return folder && fs::is_directory(folder) ? folder : "";
}

// A macro rather than a function because GTEST_SKIP returns from the test body it expands in. It
// is used as the first statement of each test, and the caller's semicolon ends the streamed
// message.
#define REQUIRE_TEST_DATA()                                                                        \
    if (TestData().empty())                                                                        \
    GTEST_SKIP() << "QVX_ACCESS_TESTDATA does not name the folder of real Access files: "          \
                    "these tests did NOT run"

// The user is always Admin and the password is pasted in as given. For example, file "/d/a.mdb"
// with "pw" gives "...;Dbq=/d/a.mdb;Uid=Admin;Pwd=pw;", and the default gives "Pwd=;".
std::string ConnectionString(const std::string& file, const std::string& password = "") {
    return "Driver={Microsoft Access Driver (*.mdb)};Dbq=" + file + ";Uid=Admin;Pwd=" + password +
           ";";
}

// A value as "type:text", so that a table of expectations shows both.
std::string Show(const AdoVariant& v) {
    // Scratch buffer for the printf-formatted cases; snprintf truncates to 64 bytes rather than
    // writing past them.
    char text[64];
    switch (v.vt) {
    case VT_NULL:
        return "null";
    case VT_BSTR:
        // Converted from UTF-16 so that expectations in other scripts can be written as UTF-8
        // literals.
        return "text:" + AdoText::Utf16ToUtf8(v.bstrVal);
    case VT_UI1:
        return "byte:" + std::to_string(v.bVal);
    case VT_I2:
        return "short:" + std::to_string(v.iVal);
    case VT_I4:
        return "long:" + std::to_string(v.lVal);
    case VT_R4:
        // %g keeps six significant digits, so a single holding 444.555 prints as single:444.555
        // rather than showing its binary tail.
        std::snprintf(text, sizeof text, "single:%g", static_cast<double>(v.fltVal));
        return text;
    case VT_R8:
        // Fifteen significant digits print 444.555 as double:444.555 while still telling close
        // values apart.
        std::snprintf(text, sizeof text, "double:%.15g", v.dblVal);
        return text;
    case VT_DATE:
        // Dates print as their raw day number with ten significant digits, so a value with no time
        // part shows as a whole number such as date:29932.
        std::snprintf(text, sizeof text, "date:%.10g", v.dblVal);
        return text;
    case VT_BOOL:
        // Any nonzero boolVal reads as true.
        return v.boolVal ? "bool:true" : "bool:false";
    case VT_DECIMAL:
        // Shows the sign, the low 64 bits of the mantissa and the scale, so decimal:323800/4 is
        // 323800 / 10^4 = 32.38. High mantissa bits are not shown.
        std::snprintf(text, sizeof text, "decimal:%s%llu/%d", v.decVal.sign ? "-" : "",
                      static_cast<unsigned long long>(v.decVal.lo64), v.decVal.scale);
        return text;
    case VT_BYTE_ARRAY:
        // Only the length is shown, so row comparisons check long binary values by size, not by
        // content.
        return "bytes:" + std::to_string(v.bytes.size());
    default:
        // Any other type shows its type number, so an unexpected type appears plainly in a failed
        // expectation.
        return "vt" + std::to_string(v.vt);
    }
}

using Rows = std::vector<std::vector<std::string>>;

// Every row of sql on the file, each value shown.
Rows Query(const std::string& file, const std::string& sql, const std::string& password = "") {
    // Each call opens its own connection, so two calls on the same path open the file separately.
    AdoConnection connection;
    connection.Open(ConnectionString(file, password));
    AdoRecordset records;
    // A static cursor, the kind whose RecordCount is compared with the rows walked at the end.
    records.Open(sql, connection, adOpenStatic);
    Rows rows;
    // An empty result leaves rows empty, which is what the catalogue checks for absent tables
    // expect.
    for (; !records.IsEOF(); records.MoveNext()) {
        rows.emplace_back();
        for (long f = 0; f < records.FieldCount(); ++f)
            rows.back().push_back(Show(records.Field(f).Value()));
    }
    // A non-fatal check: a mismatch between the recordset's count and the rows walked is reported,
    // but the rows are still returned.
    EXPECT_EQ(static_cast<long>(rows.size()), records.RecordCount());
    return rows;
}

// The description of the error opening file (or running sql on it) raises;
// empty when nothing fails.
std::string Failure(const std::string& file, const std::string& sql = "",
                    const std::string& password = "") {
    // Declared outside the try block so that its error list and state can still be read in the
    // handler.
    AdoConnection connection;
    try {
        connection.Open(ConnectionString(file, password));
        // With no statement, only opening the file is tested.
        if (!sql.empty()) {
            AdoRecordset records;
            records.Open(sql, connection, adOpenStatic);
        }
    } catch (const AdoComError& error) {
        // Every provoked failure must come from the provider as a single generic error. Only the
        // description tells the failures apart.
        EXPECT_EQ(error.Source(), "Access");
        EXPECT_EQ(error.Error(), ADO_E_FAIL);
        EXPECT_EQ(connection.Errors().size(), 1u);
        // The closed state is required only when the open itself failed; after a failed statement
        // the state is not checked.
        if (sql.empty()) {
            EXPECT_EQ(connection.State(), adStateClosed);
        }
        return error.Description();
    }
    // Success yields "", so callers either compare with "" or search the text for an expected
    // fragment.
    return "";
}

TEST(AccessProvider, JoinsAndOrdersTheNorthwindOrders) {
    REQUIRE_TEST_DATA();
    const std::string nwind = TestData() + "/nwind.mdb";
    const Rows orders =
        Query(nwind, "SELECT o.[OrderID], c.[CompanyName], e.[LastName], o.[OrderDate], "
                     "o.[Freight] FROM [Orders] o, [Customers] c, [Employees] e WHERE "
                     "o.[CustomerID] = c.[CustomerID] AND o.[EmployeeID] = e.[EmployeeID] "
                     "ORDER BY o.[OrderID] DESC");
    // 830 rows after the three-way join means every order matched one customer and one employee.
    ASSERT_EQ(orders.size(), 830u);
    // With descending order, the last row holds the lowest OrderID, 10248.
    EXPECT_EQ(orders.back(),
              (std::vector<std::string>{"long:10248", "text:Vins et alcools Chevalier",
                                        "text:Buchanan", "date:34550", "decimal:323800/4"}));
    // Each OrderID must be strictly greater than the next. substr(5) drops "long:", so
    // "long:10248" parses to 10248.
    for (std::size_t i = 1; i < orders.size(); ++i)
        ASSERT_GT(std::stol(orders[i - 1][0].substr(5)), std::stol(orders[i][0].substr(5)));

    // Text compares without regard to letter case, for umlauts too, and
    // orders case-blind.
    const Rows german = Query(nwind, "SELECT \"CompanyName\" FROM \"customers\" WHERE "
                                     "\"Country\" = 'GERMANY' ORDER BY \"CompanyName\"");
    // The uppercase 'GERMANY' and the lowercase "customers" still find all 11 German customers.
    // The double-quoted names are taken as identifiers, not strings.
    ASSERT_EQ(german.size(), 11u);
    EXPECT_EQ(german[5][0], "text:Königlich Essen");
    // "QUICK-Stop" sorts tenth, where case-blind ordering places it.
    EXPECT_EQ(german[9][0], "text:QUICK-Stop");
    // An all-capitals umlaut with trailing blanks still matches exactly one row.
    EXPECT_EQ(
        Query(nwind, "SELECT COUNT(*) FROM Customers WHERE CompanyName = 'KÖNIGLICH ESSEN  '"),
        Rows{{"long:1"}});
    // A bracketed table name containing a space.
    EXPECT_EQ(Query(nwind, "SELECT COUNT(*) FROM [Order Details]"), Rows{{"long:2155"}});
}

TEST(AccessProvider, GivesEveryJetTypeItsVariantType) {
    REQUIRE_TEST_DATA();
    // The same two rows are expected from files of three format versions. Ordering by the byte
    // column C puts the row with 0 first.
    const Rows expected = {
        {"text:a", "text:b", "byte:0", "short:0", "long:0", "double:0", "date:29932", "decimal:0/4",
         "bool:false"},
        {"text:abcdefg", "text:hijklmnop", "byte:2", "short:222", "long:333333333",
         "double:444.555", "date:27293", "decimal:35000/4", "bool:true"},
    };
    for (const char* file : {"testV1997.mdb", "testV2000.mdb", "testV2003.mdb"}) {
        // Names the file in any failure raised inside this pass of the loop.
        SCOPED_TRACE(file);
        EXPECT_EQ(Query(TestData() + "/" + file,
                        "SELECT A, B, C, D, E, F, G, H, I FROM Table1 ORDER BY C"),
                  expected);
    }
}

TEST(AccessProvider, DecodesDatesFarFromToday) {
    REQUIRE_TEST_DATA();
    // 9999-01-01, 1898-01-01, 1899-01-01, 1900-01-01, 632-01-01 and the years after.
    EXPECT_EQ(Query(TestData() + "/DateTestDatabase.mdb",
                    "SELECT DateTimeCol, DateCol, TimeCol, ShortTextCol FROM DateTest WHERE "
                    "IDCol IN (2, 3, 4) ORDER BY IDCol"),
              (Rows{{"date:2958101", "date:2958101", "date:2958101", "text:Year 1999"},
                    {"date:-728", "date:-363", "date:2", "text:Pre-1900 years"},
                    {"date:-463126", "date:-462760", "date:-462395", "text:Pre-1000 years"}}));
    // A date literal finds them as dates.
    EXPECT_EQ(Query(TestData() + "/DateTestDatabase.mdb",
                    "SELECT IDCol FROM DateTest WHERE DateCol < #01-Jan-1900# ORDER BY IDCol"),
              (Rows{{"long:3"}, {"long:4"}}));
}

TEST(AccessProvider, ReadsLongValuesWholeAndKeepsNullApart) {
    REQUIRE_TEST_DATA();
    // Ordered by EmployeeID, so indexes 0 and 4 are the first and fifth employees.
    const Rows employees = Query(TestData() + "/nwind.mdb",
                                 "SELECT LastName, Region, Notes, Photo FROM Employees ORDER BY "
                                 "EmployeeID");
    ASSERT_EQ(employees.size(), 9u);
    EXPECT_EQ(employees[0][1], "text:WA");
    // A NULL region shows as "null", never as empty text.
    EXPECT_EQ(employees[4][1], "null");
    // The Notes memo must come back whole: 448 bytes of UTF-8 after the "text:" prefix.
    EXPECT_EQ(employees[1][2].size(), std::string("text:").size() + 448);
    // The photo is read whole, 21626 bytes.
    EXPECT_EQ(employees[0][3], "bytes:21626");
    // Long values also read in chunks, and a chunk past the end is empty.
    AdoConnection connection;
    connection.Open(ConnectionString(TestData() + "/test2V2000.mdb"));
    AdoRecordset records;
    records.Open("SELECT * FROM MSP_PROJECTS", connection, adOpenStatic);
    ASSERT_EQ(records.RecordCount(), 1);
    bool sawLongValue = false;
    for (long f = 0; f < records.FieldCount(); ++f) {
        const AdoField field = records.Field(f);
        const AdoVariant value = field.Value();
        // Only binary values of at least 20000 bytes are checked; these span several 4000-byte
        // chunks.
        if (value.vt != VT_BYTE_ARRAY || value.bytes.size() < 20000)
            continue;
        sawLongValue = true;
        // Such a field must carry the long-value attribute that chunked reading belongs to.
        EXPECT_TRUE(field.Attributes() & adFldLong);
        std::vector<std::uint8_t> joined;
        // Reads until an empty chunk comes back. For example, 21000 bytes arrive as five chunks of
        // 4000, one of 1000, then an empty one that ends the loop.
        for (std::vector<std::uint8_t> chunk = field.GetChunk(4000); !chunk.empty();
             chunk = field.GetChunk(4000))
            joined.insert(joined.end(), chunk.begin(), chunk.end());
        // The joined chunks must equal the value read in one piece.
        EXPECT_EQ(joined, value.bytes);
    }
    // Fails the test if no field qualified, so the loop cannot pass by checking nothing.
    EXPECT_TRUE(sawLongValue);
}

TEST(AccessProvider, ReadsEveryRowOnceAndNoDeletedOne) {
    REQUIRE_TEST_DATA();
    // Only the two rows still present come back; no deleted row reappears.
    EXPECT_EQ(Query(TestData() + "/delTestV2000.mdb", "SELECT a, b FROM [Table]"),
              (Rows{{"text:z", "text:y"}, {"text:v", "text:u"}}));
    const Rows overflow = Query(TestData() + "/overflowTestV2000.mdb", "SELECT * FROM Table1");
    // Seven rows, and seven distinct rows below, so no row is returned twice.
    EXPECT_EQ(overflow.size(), 7u);
    EXPECT_EQ(Query(TestData() + "/overflowTestV2000.mdb",
                    "SELECT COUNT(*) FROM (SELECT DISTINCT * FROM Table1)"),
              Rows{{"long:7"}});
    // Two encoded files with the same contents must read identically.
    for (const char* file : {"db-enc.mdb", "db97-enc.mdb"}) {
        SCOPED_TRACE(file);
        EXPECT_EQ(Query(TestData() + "/" + file, "SELECT ID, col1, col2 FROM Table1 ORDER BY ID"),
                  (Rows{{"long:1", "text:hello", "long:0"}, {"long:2", "text:world", "long:42"}}));
    }
    // Compressed Unicode text must decode to the original Finnish, Cyrillic and Japanese strings.
    EXPECT_EQ(Query(TestData() + "/testUnicodeCompV2003.mdb",
                    "SELECT [Unicode] FROM [Table] WHERE ID IN (2, 3, 5) ORDER BY ID"),
              (Rows{{"text:ääkkösiä"}, {"text:Мир"}, {"text:漢字仮名交じり文"}}));
    // An empty database has no table with Type 1 and Flags 0, and the query gives no row rather
    // than an error.
    EXPECT_EQ(Query(TestData() + "/emptyJet4.mdb",
                    "SELECT Name FROM MSysObjects WHERE Type=1 AND Flags=0"),
              Rows{});
}

// Every table of every file against the row counts of mdbtools' own reader
// (system tables, whose counts Access does not keep exact, read whole): the
// checks on pages, usage maps, rows and long values accept every file Access
// and other libraries wrote.
TEST(AccessProvider, ReadsEveryTableOfEveryRealFileWhole) {
    REQUIRE_TEST_DATA();
    // Counts the tables compared with mdb-count; the final check needs more than 20.
    int tables = 0;
    for (const auto& entry : fs::directory_iterator(TestData())) {
        if (entry.path().extension() != ".mdb")
            continue;
        const std::string file = entry.path().string();
        SCOPED_TRACE(file);
        // Files whose name contains "with-password" open with "password"; all others open with
        // none.
        const std::string password =
            file.find("with-password") != std::string::npos ? "password" : "";
        const Rows names = Query(file,
                                 "SELECT Name, (Flags & 2147483650) <> 0 FROM MSysObjects "
                                 "WHERE Type = 1 ORDER BY Name",
                                 password);
        // Every file must list at least one table.
        ASSERT_FALSE(names.empty());
        for (const auto& name : names) {
            // Tables are named from the first column with its "text:" prefix removed.
            const std::string table = name[0].substr(5); // after "text:"
            SCOPED_TRACE(table);
            // Every table is counted, flagged ones included, so each is read whole even when
            // nothing compares its count.
            const Rows count = Query(file, "SELECT COUNT(*) FROM [" + table + "]", password);
            ASSERT_EQ(count.size(), 1u);
            // Rows whose mask test shows long:1 are read but not compared, as the comment above
            // this test explains for system tables.
            if (name[1] == "long:1")
                continue;
            // ShellQuote keeps paths and table names that contain spaces as single arguments.
            const CommandResult declared =
                RunCommand("mdb-count " + ShellQuote(file) + " " + ShellQuote(table));
            // A failing tool stops this table and prints what the tool wrote.
            ASSERT_EQ(declared.status, 0) << declared.output;
            // stol reads the leading number and ignores what follows, so output "830\n" is
            // expected as long:830.
            EXPECT_EQ(count, Rows{{"long:" + std::to_string(std::stol(declared.output))}});
            ++tables;
        }
    }
    EXPECT_GT(tables, 20);
}

// SELECT COUNT(column) FROM table, the form of the field probes, is answered
// from what the copy of the table counted; the same count with a condition
// that keeps every row still scans the copy. Both must agree for every column
// of every table, NULLs, empty texts and long values included.
TEST(AccessProvider, CountsWholeTablesAsTheirCopiesDo) {
    REQUIRE_TEST_DATA();
    // Counts columns whose COUNT differs from COUNT(*), that is, columns that hold NULLs.
    int columnsWithNulls = 0;
    for (const char* name :
         {"nwind.mdb", "testV1997.mdb", "testV2003.mdb", "test2V2000.mdb", "DateTestDatabase.mdb",
          "delTestV2000.mdb", "overflowTestV2000.mdb", "testUnicodeCompV2003.mdb"}) {
        const std::string file = TestData() + "/" + name;
        SCOPED_TRACE(file);
        // Only tables with Flags = 0 are checked.
        const Rows tables =
            Query(file, "SELECT Name FROM MSysObjects WHERE Type = 1 AND Flags = 0");
        ASSERT_FALSE(tables.empty());
        for (const auto& row : tables) {
            const std::string table = "[" + row[0].substr(5) + "]"; // after "text:"
            SCOPED_TRACE(table);
            const Rows rows = Query(file, "SELECT COUNT(*) FROM " + table);
            // The always-true condition takes the scanning path, which serves as the reference
            // answer.
            EXPECT_EQ(rows, Query(file, "SELECT COUNT(*) FROM " + table + " WHERE 1 = 1"));
            AdoConnection connection;
            connection.Open(ConnectionString(file));
            AdoRecordset all;
            // Opened forward-only, only to read the field names.
            all.Open("SELECT * FROM " + table, connection, adOpenForwardOnly);
            for (long f = 0; f < all.FieldCount(); ++f) {
                // Brackets keep names with spaces or keywords valid in the generated SQL.
                const std::string column = "[" + all.Field(f).Name() + "]";
                SCOPED_TRACE(column);
                const Rows count = Query(file, "SELECT COUNT(" + column + ") FROM " + table);
                EXPECT_EQ(count, Query(file, "SELECT COUNT(" + column + ") FROM " + table +
                                                 " WHERE 1 = 1"));
                // A column count below the row count means the column holds NULLs.
                if (count != rows)
                    ++columnsWithNulls;
            }
        }
    }
    // At least one column must differ, so the test cannot pass by comparing only equal counts.
    EXPECT_GT(columnsWithNulls, 0);
}

// The other spellings of the form name the same column; what only looks like
// it (a keyword, another statement) and a name that does not exist still go
// to SQLite; and once a statement writes to a copy its counts are the copy's.
TEST(AccessProvider, CountsByNameOnlyWhatTheCopyKnows) {
    REQUIRE_TEST_DATA();
    const std::string nwind = TestData() + "/nwind.mdb";
    // The condition forces a scan, giving the reference count for Region.
    const Rows regions = Query(nwind, "SELECT COUNT(Region) FROM Employees WHERE 1 = 1");
    ASSERT_EQ(regions.size(), 1u);
    // Region holds a NULL (the fifth employee), so its count is below the 9 rows.
    EXPECT_NE(regions, Rows{{"long:9"}});
    // Each other case, spacing and quoting of the same column must give the reference count.
    for (const char* sql :
         {"SELECT COUNT(Region) FROM Employees", "select count ( \"region\" )  from  [EMPLOYEES] ",
          "Select COUNT([Region]) From \"Employees\""}) {
        SCOPED_TRACE(sql);
        EXPECT_EQ(Query(nwind, sql), regions);
    }
    // COUNT(NULL) counts nothing, while COUNT of a keyword counts all 9 rows.
    EXPECT_EQ(Query(nwind, "SELECT COUNT(NULL) FROM Employees"), Rows{{"long:0"}});
    EXPECT_EQ(Query(nwind, "SELECT COUNT(CURRENT_DATE) FROM Employees"), Rows{{"long:9"}});
    // An unknown column reports 42S22 and an unknown table reports 42S02.
    EXPECT_NE(Failure(nwind, "SELECT COUNT(Nowhere) FROM Employees").find("[42S22]"),
              std::string::npos);
    EXPECT_NE(Failure(nwind, "SELECT COUNT(Region) FROM Nowhere").find("[42S02]"),
              std::string::npos);

    // A per-process temporary folder, so the deletion below only touches a copy and concurrent
    // runs use different paths.
    const fs::path root =
        fs::temp_directory_path() / ("qvx-access-write-" + std::to_string(getpid()));
    fs::create_directories(root);
    const std::string file = (root / "School.mdb").string();
    fs::copy_file(TestData() + "/overflowTestV2000.mdb", file);
    AdoConnection connection;
    connection.Open(ConnectionString(file));
    // Reads the first column of the first row as a long.
    const auto count = [&](const std::string& sql) {
        AdoRecordset records;
        records.Open(sql, connection, adOpenForwardOnly);
        return records.Field(0L).Value().lVal;
    };
    EXPECT_EQ(count("SELECT COUNT(*) FROM Table1"), 7);
    AdoRecordset erase;
    // Deletes every row after the second, leaving 2 of the 7.
    erase.Open("DELETE FROM Table1 WHERE rowid > 2", connection, adOpenForwardOnly);
    // Both count forms must report 2 after the write, not the 7 counted before it.
    EXPECT_EQ(count("SELECT COUNT(*) FROM Table1"), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Table1 WHERE 1 = 1"), 2);
    fs::remove_all(root);
}

TEST(AccessProvider, ChecksTheDatabasePassword) {
    REQUIRE_TEST_DATA();
    struct Case {
        const char* file;
        const char* password;
        bool opens;
    };
    // Passwords must match exactly, so "Password" fails. A file without a password opens with any
    // password or none.
    const Case cases[] = {
        {"V2000_with-password.mdb", "password", true},
        {"V2000_with-password.mdb", "", false},
        {"V2000_with-password.mdb", "Password", false},
        {"V2003_with-password.mdb", "password", true},
        {"V2003_with-password.mdb", "wrong-secret", false},
        {"V1997_no-password.mdb", "", true},
        {"V1997_no-password.mdb", "anything", true},
        {"testV2003.mdb", "", true},
    };
    for (const Case& c : cases) {
        // Shows both file and password in any failure.
        SCOPED_TRACE(std::string(c.file) + " with \"" + c.password + "\"");
        const std::string failure = Failure(TestData() + "/" + c.file, "", c.password);
        if (c.opens) {
            EXPECT_EQ(failure, "");
        } else {
            EXPECT_NE(failure.find("[28000] Not a valid password"), std::string::npos) << failure;
            // A wrong non-empty password must not appear in the error text. The empty one is
            // skipped because find("") always matches.
            if (*c.password) {
                EXPECT_EQ(failure.find(c.password), std::string::npos) << failure;
            }
        }
    }
}

TEST(AccessProvider, FindsFilesWithoutRegardToLetterCase) {
    REQUIRE_TEST_DATA();
    const fs::path root =
        fs::temp_directory_path() / ("qvx-access-case-" + std::to_string(getpid()));
    // The folder is lowercase and the file uppercase, so neither matches the "Student" spelling
    // used below.
    fs::create_directories(root / "student");
    fs::copy_file(TestData() + "/testV2003.mdb", root / "student" / "STUDENT.mdb");
    // The engine's form: backslashes and a doubled separator.
    const std::string dbq = root.string() + "\\\\Student\\Student.mdb";
    // The file is found despite the separators and case, and its table holds 2 rows.
    EXPECT_EQ(Query(dbq, "SELECT COUNT(*) FROM Table1"), Rows{{"long:2"}});
    fs::remove_all(root);
}

TEST(AccessProvider, ReadsAFileAfreshWhenItChanges) {
    REQUIRE_TEST_DATA();
    const fs::path root =
        fs::temp_directory_path() / ("qvx-access-change-" + std::to_string(getpid()));
    fs::create_directories(root);
    const std::string file = (root / "School.mdb").string();
    fs::copy_file(TestData() + "/db-enc.mdb", file);
    // The first copy holds 2 rows.
    EXPECT_EQ(Query(file, "SELECT COUNT(*) FROM Table1"), Rows{{"long:2"}});
    // Overwrites the same path with a different database.
    fs::copy_file(TestData() + "/overflowTestV2000.mdb", file,
                  fs::copy_options::overwrite_existing);
    // Seven rows means the new contents are read, not the earlier file's.
    EXPECT_EQ(Query(file, "SELECT COUNT(*) FROM Table1"), Rows{{"long:7"}});
    fs::remove_all(root);
}

TEST(AccessProvider, RefusesBadInputWithAClearError) {
    REQUIRE_TEST_DATA();
    const fs::path root =
        fs::temp_directory_path() / ("qvx-access-bad-" + std::to_string(getpid()));
    fs::create_directories(root);
    const std::string text = (root / "notes.mdb").string();
    // A text file given the .mdb extension.
    std::ofstream(text) << "These are notes, not a database.\n";
    const std::string truncated = (root / "truncated.mdb").string();
    {
        // Copies at most the first 1 MiB of nwind.mdb.
        std::ifstream in(TestData() + "/nwind.mdb", std::ios::binary);
        std::vector<char> bytes(1024 * 1024);
        in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Writes only the gcount bytes actually read.
        std::ofstream(truncated, std::ios::binary).write(bytes.data(), in.gcount());
    }
    const std::string nwind = TestData() + "/nwind.mdb";
    struct Case {
        const char* name;
        std::string file;
        std::string sql;
        std::string error;
    };
    // Each case pairs an input with a fragment that the error description must contain.
    const Case cases[] = {
        {"missing file", (root / "none.mdb").string(), "", "Could not find file"},
        {"missing folder", (root / "none" / "none.mdb").string(), "", "Could not find file"},
        {"relative path", "data/nwind.mdb", "", "is not absolute"},
        {"not a database", text, "", "Unrecognized database format"},
        {"truncated file", truncated, "", "is damaged"},
        {"unknown table", nwind, "SELECT COUNT(*) FROM \"Pupils\"", "[42S02]"},
        {"unknown field", nwind, "Select COUNT(\"Nickname\") From \"Employees\"", "[42S22]"},
        {"broken statement", nwind, "SELECT [LastName FROM Employees", "[42000]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string failure = Failure(c.file, c.sql);
        EXPECT_NE(failure.find(c.error), std::string::npos) << failure;
    }
    // The catalogue answers for a table that is not there with no row.
    EXPECT_EQ(Query(nwind, "SELECT Name FROM MSysObjects WHERE Type=1 AND Flags=0 AND "
                           "Name='Pupils'"),
              Rows{});
    // The catalogue matches names case-blind and returns the stored spelling.
    EXPECT_EQ(Query(nwind, "SELECT Name FROM MSysObjects WHERE Type=1 AND Flags=0 AND "
                           "Name='employees'"),
              Rows{{"text:Employees"}});
    // Removes the temporary files once all checks have run.
    fs::remove_all(root);
}

} // namespace
