// Loading the sample school into the throwaway MariaDB server: the loader
// script fills a database of its own, and the read-only account reads the
// tables, fields and awkward values back as the bridge will.
#include "ExportedFields.h"
#include "ShellCommand.h"
#include "TestSchool.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// load-school.sh generates the small preset with this seed.
constexpr std::uint64_t kSmallSeed = 20271;

// An unset variable reads as an empty string, which SetUpTestSuite reports as a problem.
std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Two uppercase digits per byte, e.g. "A" (0x41) gives "41", which is the form MariaDB's HEX()
// returns. Comparing hex keeps the client's batch escaping of tabs, newlines and backslashes out
// of the comparison.
std::string Hex(const std::string& text) {
    static const char digits[] = "0123456789ABCDEF";
    std::string hex;
    for (unsigned char c : text) {
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return hex;
}

class SchoolLoad : public testing::Test {
protected:
    // The process ID in the name keeps concurrent test runs from loading into the same database.
    static void SetUpTestSuite() {
        database = "qvx_school_test_" + std::to_string(getpid());
        for (const char* name :
             {"QVX_DB_CLIENT", "QVX_DB_SOCKET", "QVX_DB_USER", "QVX_DB_PASSWORD", "QVX_DB_NAME"})
            if (Env(name).empty())
                problem += std::string(name) + " is not set; ";
        // Missing settings are recorded rather than thrown; SetUp then fails every test with this
        // message.
        if (!problem.empty()) {
            problem +=
                "the integration tests need the server of scripts/mariadb.sh (source DIR/env)";
            return;
        }
        // The year, date and small preset passed here must match the options
        // EveryGeneratedRowArrives rebuilds with kSmallSeed, or the row counts would differ.
        load = RunCommand("QVX_SCHOOL_GEN=" + ShellQuote(QVX_SCHOOL_GEN_PATH) +
                          " QVX_SCHOOL_YEAR=2027 QVX_SCHOOL_TODAY=2026-12-12 " +
                          ShellQuote(std::string(QVX_SOURCE_PATH) + "/scripts/load-school.sh") +
                          " small " + database);
        if (load.status != 0)
            problem = "load-school.sh failed: " + load.output;
    }

    static void TearDownTestSuite() {
        // The database is dropped whenever the client is configured, even if loading failed
        // partway.
        if (!Env("QVX_DB_CLIENT").empty())
            RunCommand(Env("QVX_DB_CLIENT") + " -e " +
                       ShellQuote("DROP DATABASE IF EXISTS `" + database + "`"));
    }

    void SetUp() override {
        if (!problem.empty())
            FAIL() << problem;
    }

    // Runs SQL as the read-only account; rows as lines, fields TAB-separated.
    static CommandResult Query(const std::string& sql) {
        return RunCommand(
            "mariadb --no-defaults --batch --skip-column-names --socket=" +
            ShellQuote(Env("QVX_DB_SOCKET")) + " -u" + ShellQuote(Env("QVX_DB_USER")) + " -p" +
            ShellQuote(Env("QVX_DB_PASSWORD")) + " " + database + " -e " + ShellQuote(sql));
    }

    // The status is only EXPECTed, so output is returned even on failure; trailing newlines are
    // trimmed so single values compare directly.
    static std::string QueryValue(const std::string& sql) {
        CommandResult result = Query(sql);
        EXPECT_EQ(result.status, 0) << sql << "\n" << result.output;
        while (!result.output.empty() && result.output.back() == '\n')
            result.output.pop_back();
        return result.output;
    }

    static inline std::string database;
    static inline std::string problem;
    static inline CommandResult load;
};

TEST_F(SchoolLoad, EveryExportedFieldHasTheColumnTypeItIsReadAs) {
    const CommandResult columns =
        Query("SELECT TABLE_NAME, COLUMN_NAME, DATA_TYPE FROM information_schema.COLUMNS "
              "WHERE TABLE_SCHEMA = '" +
              database + "'");
    ASSERT_EQ(columns.status, 0) << columns.output;
    std::map<std::string, std::string> types;
    std::istringstream lines(columns.output);
    std::string table;
    std::string column;
    std::string type;
    // Each line is table TAB column TAB type, so the three getline calls read one line.
    while (std::getline(lines, table, '\t') && std::getline(lines, column, '\t') &&
           std::getline(lines, type))
        types[table + "." + column] = type;

    for (const auto& field : ExportedFields()) {
        SCOPED_TRACE(field.table + "." + field.field);
        // Loaded tables carry the 2027 suffix, hence the "2027." in the key.
        const auto found = types.find(field.table + "2027." + field.field);
        ASSERT_NE(found, types.end());
        switch (field.form) {
        case FieldForm::Text:
        case FieldForm::MdyText:
        case FieldForm::IsoText:
        case FieldForm::FlagText:
            EXPECT_EQ(found->second, "varchar");
            break;
        case FieldForm::DateColumn:
            EXPECT_EQ(found->second, "date");
            break;
        case FieldForm::Number:
            EXPECT_TRUE(found->second == "double" || found->second == "int") << found->second;
            break;
        case FieldForm::Any:
            break;
        }
    }
}

TEST_F(SchoolLoad, EveryGeneratedRowArrives) {
    SchoolOptions options;
    options.ApplyPreset("small");
    options.seed = kSmallSeed;
    options.today = {2026, 12, 12};
    options.year = "2027";
    const SchoolData data = SchoolGenerator(options).Generate();
    std::string sql;
    for (const auto& [name, table] : data.tables)
        sql += std::string(sql.empty() ? "" : " UNION ALL ") + "SELECT '" + name +
               "', COUNT(*) FROM `" + data.TableName(name) + "`";
    // The added newline lets the last line match the same "name TAB count NEWLINE" pattern as the
    // others.
    const std::string counts = QueryValue(sql) + "\n";
    for (const auto& [name, table] : data.tables) {
        SCOPED_TRACE(name);
        EXPECT_NE(counts.find(name + "\t" + std::to_string(table.rows.size()) + "\n"),
                  std::string::npos)
            << counts;
    }
}

TEST_F(SchoolLoad, AwkwardValuesSurviveTheLoad) {
    const struct {
        const char* what;
        std::string sql;
        std::string expected;
    } cases[] = {
        {"notes with CR LF, a tab and trailing blanks",
         "SELECT HEX(Notes) FROM Student2027 WHERE SystemID = 1001",
         Hex("Allergic to bees.\r\nCarries an EpiPen\tin backpack.  ")},
        {"apostrophe and accent", "SELECT HEX(LastName) FROM Student2027 WHERE SystemID = 1001",
         Hex("O'Connor-Ávila")},
        {"letter outside Latin-1", "SELECT HEX(FirstName) FROM Student2027 WHERE SystemID = 1003",
         Hex("Łukasz")},
        {"backslashes", "SELECT HEX(PhotoFile) FROM Student2027 WHERE SystemID = 1001",
         Hex("photos\\1001.jpg")},
        {"NULL and empty locker",
         "SELECT CONCAT(SUM(SystemID = 1003 AND LockerNum IS NULL), '/', "
         "SUM(SystemID = 1002 AND LockerNum = '')) FROM Student2027",
         "1/1"},
        {"unpadded attendance dates",
         "SELECT COUNT(*) FROM DailyAtt2027 WHERE CalDate = '9/8/2026'", "2"},
        {"0.00 is not the text 0.0",
         "SELECT COUNT(*) FROM CalDays2027 WHERE DayValue <> '0.0' AND DayValue = '0.00'", "1"},
        {"two lockers of one number, as the lockers export joins them",
         "SELECT COUNT(*) FROM Student2027 S, Locker2027 L WHERE S.LockerNum = L.LockerNum "
         "AND S.IsActive = 'true' AND S.SystemID = 1004",
         "2"},
        {"staff certification date as a date",
         "SELECT PrsCertDat IS NULL FROM Personnel2027 WHERE PrsID = 101", "1"},
        {"school list", "SELECT COUNT(DISTINCT SchoolID) FROM SchoolInfo2027 WHERE SchoolID = 12",
         "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(QueryValue(c.sql), c.expected);
    }
}

TEST_F(SchoolLoad, ReadOnlyAccountCannotChangeTheSchool) {
    // The delete must fail with a permission error and leave student 1001 in place.
    const CommandResult result = Query("DELETE FROM Student2027 WHERE SystemID = 1001");
    EXPECT_NE(result.status, 0);
    EXPECT_NE(result.output.find("denied"), std::string::npos) << result.output;
    EXPECT_EQ(QueryValue("SELECT COUNT(*) FROM Student2027 WHERE SystemID = 1001"), "1");
}

TEST_F(SchoolLoad, LoaderRejectsBadArguments) {
    const std::string script = ShellQuote(std::string(QVX_SOURCE_PATH) + "/scripts/load-school.sh");
    const struct {
        const char* what;
        std::string arguments;
        std::string message;
    } cases[] = {
        {"unknown preset", "huge", "usage"},
        {"missing preset", "", "usage"},
        {"database name with a quote", "small 'x`y'", "database names"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const CommandResult result = RunCommand(script + " " + c.arguments);
        // Each bad call must exit with status 2 and print the expected message.
        EXPECT_EQ(result.status, 2);
        EXPECT_NE(result.output.find(c.message), std::string::npos) << result.output;
    }
}

} // namespace
