// The MySQL script of the sample school: quoting and the table definitions.
#include "ExportedFields.h"
#include "TestSchool.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

// Quote wraps text in single quotes and doubles apostrophes. It backslash-escapes backslash, CR,
// LF, tab, NUL and Ctrl-Z, and passes UTF-8 bytes through untouched.
TEST(MySqlWriter, QuotesTextSoTheClientStoresItUnchanged) {
    const struct {
        const char* name;
        std::string text;
        std::string quoted;
    } cases[] = {
        {"plain", "Maple St", "'Maple St'"},
        {"apostrophe doubled", "O'Brien", "'O''Brien'"},
        {"backslash escaped", "photos\\1001.jpg", "'photos\\\\1001.jpg'"},
        {"line breaks escaped", "a\r\nb\nc", "'a\\r\\nb\\nc'"},
        {"tab escaped", "a\tb", "'a\\tb'"},
        {"NUL and Ctrl-Z escaped", std::string("a\0b\x1a", 4), "'a\\0b\\Z'"},
        {"UTF-8 passed through", "Zoë Łukasz", "'Zoë Łukasz'"},
        {"empty", "", "''"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MySqlWriter::Quote(c.text), c.quoted);
    }
}

// Collects the columns of every CREATE TABLE statement of a script.
std::map<std::string, std::set<std::string>> CreatedTables(const std::string& script) {
    // A line starting "CREATE TABLE `" opens a table, entered in the map even if no columns
    // follow. Lines starting with two spaces and a backtick add a column name to it, and a line
    // starting with ")" closes it. The parse assumes one column per line; column-like lines
    // outside a table are ignored.
    std::map<std::string, std::set<std::string>> tables;
    std::istringstream in(script);
    std::string line;
    std::string current;
    while (std::getline(in, line)) {
        if (line.rfind("CREATE TABLE `", 0) == 0) {
            const auto start = std::string("CREATE TABLE `").size();
            current = line.substr(start, line.find('`', start) - start);
            tables[current];
        } else if (!current.empty() && line.rfind("  `", 0) == 0) {
            tables[current].insert(line.substr(3, line.find('`', 3) - 3));
        } else if (line.rfind(")", 0) == 0) {
            current.clear();
        }
    }
    return tables;
}

TEST(MySqlWriter, ScriptCreatesEveryExportedFieldUnderTheYearTableName) {
    const auto tables = CreatedTables(MySqlScript(FixedSchool("small")));
    ASSERT_FALSE(tables.empty());
    for (const auto& field : ExportedFields()) {
        SCOPED_TRACE(field.table + "." + field.field);
        // MySQL reaches every table through the one database: no qualifier,
        // the base name followed by the school year.
        const auto table = tables.find(field.table + "2027");
        ASSERT_NE(table, tables.end());
        EXPECT_TRUE(table->second.count(field.field));
    }
}

// These are plain substring searches, so each declaration must appear exactly as spelled, spacing
// included. VARCHAR(10) holds both mm/dd/yyyy and yyyy-mm-dd, and VARCHAR(5) holds "false".
TEST(MySqlWriter, ScriptDeclaresTheColumnTypesTheExportsRead) {
    const std::string script = MySqlScript(FixedSchool("small"));
    const struct {
        const char* column;
    } declarations[] = {{"`CalDate` VARCHAR(10)"},   {"`Term1Start` VARCHAR(10)"},
                        {"`BirthDate` VARCHAR(10)"}, {"`IsActive` VARCHAR(5)"},
                        {"`DayValue` VARCHAR(5)"},   {"`PrsCertDat` DATE"},
                        {"`AttValue` DOUBLE"},       {"`SystemID` INT NOT NULL"}};
    for (const auto& c : declarations) {
        SCOPED_TRACE(c.column);
        EXPECT_NE(script.find(c.column), std::string::npos);
    }
}

// The same options must give identical bytes. Changing only the seed must change the script, so
// the seed drives the generated data.
TEST(MySqlWriter, SameSchoolGivesSameBytes) {
    const SchoolOptions options = FixedOptions("small");
    const std::string first = MySqlScript(SchoolGenerator(options).Generate());
    const std::string second = MySqlScript(SchoolGenerator(options).Generate());
    EXPECT_EQ(first, second);

    SchoolOptions otherSeed = options;
    otherSeed.seed = options.seed + 1;
    EXPECT_NE(MySqlScript(SchoolGenerator(otherSeed).Generate()), first);
}

} // namespace
