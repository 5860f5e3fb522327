// The sample school as a folder of Access databases: every table of the
// small and medium presets in the file the bridge opens for it, every row
// and value as libmdb reads it back, and the folder the script makes with a
// password, checked with mdbtools' command-line readers too.
#include "AccessWriter.h"
#include "JetHeader.h"
#include "MdbReadBack.h"
#include "ShellCommand.h"
#include "TempFolder.h"
#include "TestSchool.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <sys/wait.h>

namespace {

// Days from the OLE date's day zero (30 December 1899) to 1 January 1970.
constexpr long kOleDaysTo1970 = 25569;

// Maps each column type to the type number libmdb reports. The -1 after the switch only covers a
// value outside the enum, and it never matches a real column.
int JetTypeNumber(ColumnType type) {
    switch (type) {
    case ColumnType::Integer:
        return 4; // Long Integer
    case ColumnType::Double:
        return 7;
    case ColumnType::Text:
        return 10;
    case ColumnType::LongText:
        return 12; // Memo
    case ColumnType::Date:
        return 8;
    }
    return -1;
}

// Copies the raw cell bytes into V only when the sizes match. A cell of any other size yields a
// zero value, so the comparison fails instead of reading past the bytes.
template <typename V> V Stored(const MdbCellRead& cell) {
    V value{};
    if (cell.raw.size() == sizeof value)
        std::memcpy(&value, cell.raw.data(), sizeof value);
    return value;
}

// Every table in the file of its database, with its columns, rows and
// values as written.
void ExpectFolderHolds(const std::filesystem::path& folder, const SchoolData& data) {
    // Groups the expected table names by the database file that should hold them. The file names
    // are paths relative to the folder.
    std::map<std::string, std::vector<std::string>> tablesByFile;
    for (const auto& def : SchoolSchema())
        tablesByFile[AccessWriter::DatabaseFile(def.database)].push_back(
            data.TableName(def.baseName));
    std::set<std::string> files;
    // Gathers every regular file under the folder, nested ones included, so any extra or missing
    // database file fails the set comparison.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files.insert(std::filesystem::relative(entry.path(), folder).string());
    std::set<std::string> expectedFiles;
    for (const auto& [file, tables] : tablesByFile)
        expectedFiles.insert(file);
    EXPECT_EQ(files, expectedFiles);

    for (const auto& [file, tables] : tablesByFile) {
        SCOPED_TRACE(file);
        MdbReadBack mdb((folder / file).string());
        // The tables are compared as vectors, so each file must list its tables in schema order.
        EXPECT_EQ(mdb.UserTables(), tables);
    }
    for (const auto& def : SchoolSchema()) {
        const std::string name = data.TableName(def.baseName);
        SCOPED_TRACE(name);
        MdbReadBack mdb((folder / AccessWriter::DatabaseFile(def.database)).string());
        const MdbTableRead read = mdb.Read(name);
        ASSERT_EQ(read.columns.size(), def.columns.size());
        for (std::size_t c = 0; c < def.columns.size(); ++c) {
            EXPECT_EQ(read.columns[c].name, def.columns[c].name);
            EXPECT_EQ(read.columns[c].type, JetTypeNumber(def.columns[c].type));
            if (def.columns[c].type == ColumnType::Text) {
                // Text columns report twice their declared length, two bytes per character.
                EXPECT_EQ(read.columns[c].size, 2 * def.columns[c].length);
            }
        }
        const auto& rows = data.Table(def.baseName).rows;
        ASSERT_EQ(read.rows.size(), rows.size());
        for (std::size_t r = 0; r < rows.size(); ++r)
            for (std::size_t c = 0; c < def.columns.size(); ++c) {
                const SchoolValue& value = rows[r][c];
                const MdbCellRead& cell = read.rows[r][c];
                const std::string where =
                    "row " + std::to_string(r) + ", column " + def.columns[c].name;
                // The null flags must agree. A null cell is not compared any further.
                ASSERT_EQ(cell.null, value.IsNull()) << where;
                if (value.IsNull())
                    continue;
                switch (def.columns[c].type) {
                case ColumnType::Integer:
                    ASSERT_EQ(Stored<std::int32_t>(cell), value.Integer()) << where;
                    break;
                case ColumnType::Double:
                    ASSERT_EQ(Stored<double>(cell), value.Real()) << where;
                    break;
                case ColumnType::Text:
                case ColumnType::LongText:
                    ASSERT_EQ(cell.text, value.Text()) << where;
                    break;
                case ColumnType::Date:
                    // Dates read back as a double counting days from the OLE day zero, so day
                    // number 0 (1 January 1970) is stored as 25569.
                    ASSERT_EQ(Stored<double>(cell), value.Date().DayNumber() + kOleDaysTo1970)
                        << where;
                    break;
                }
            }
    }
}

class AccessWriterPreset : public testing::TestWithParam<std::string> {};

TEST_P(AccessWriterPreset, EveryTableReadsBackIdentically) {
    TempFolder folder;
    const SchoolData& data = FixedSchool(GetParam());
    AccessWriter(folder.path(), "", 46367.25).Write(data);
    ExpectFolderHolds(folder.path(), data);
}

// Each preset runs as its own instance of the test.
INSTANTIATE_TEST_SUITE_P(Presets, AccessWriterPreset, testing::Values("small", "medium", "large"));

TEST(AccessSchoolScript, WritesThePresetWithAPasswordForMdbtools) {
    TempFolder folder;
    const std::string out = folder / "school";
    // The generator path, year and day go into the script's environment. The password contains a
    // space and is passed as one single-quoted argument.
    const CommandResult made =
        RunCommand("QVX_SCHOOL_GEN=" + ShellQuote(QVX_SCHOOL_GEN_PATH) +
                   " QVX_SCHOOL_YEAR=2027 QVX_SCHOOL_TODAY=2026-12-12 " +
                   ShellQuote(std::string(QVX_SOURCE_PATH) + "/scripts/make-access-school.sh") +
                   " small " + ShellQuote(out) + " 's3cret pass'");
    ASSERT_EQ(made.status, 0) << made.output;

    // The script's small preset: its seed, year and day.
    SchoolOptions options;
    options.ApplyPreset("small");
    options.seed = 20271;
    options.year = "2027";
    options.today = {2026, 12, 12};
    // The comparison below only holds if this seed, year and day match what the script uses. Any
    // difference shows up as value mismatches.
    const SchoolData data = SchoolGenerator(options).Generate();
    ExpectFolderHolds(out, data);

    for (const auto& entry : std::filesystem::recursive_directory_iterator(out)) {
        if (!entry.is_regular_file())
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        // The first 256 bytes of each file are handed to DecodeJetPassword, and every database in
        // the folder must carry the same password.
        std::vector<std::uint8_t> header(256);
        in.read(reinterpret_cast<char*>(header.data()), 256);
        EXPECT_EQ(DecodeJetPassword(header.data()), "s3cret pass") << entry.path();
    }

    const std::string student = ShellQuote(out + "/student/Student.mdb");
    const CommandResult version = RunCommand("mdb-ver " + student);
    EXPECT_EQ(version.output, "JET4\n");
    const CommandResult tables = RunCommand("mdb-tables -1 " + student);
    // "-1" prints one table name per line, in the order expected here.
    EXPECT_EQ(tables.output, "Student2027\nLocker2027\nRelationship2027\nGuardian2027\nStuGrd2027\n"
                             "GrdPhone2027\nCalendar2027\nCalDays2027\n");
    const CommandResult schema = RunCommand("mdb-schema -T Student2027 " + student);
    EXPECT_THAT(schema.output, testing::HasSubstr("[DistrictID]\t\t\tText (20)"));
    EXPECT_THAT(schema.output, testing::HasSubstr("[Notes]\t\t\tMemo/Hyperlink (255)"));
    // One JSON object per row, line breaks in memos escaped.
    const CommandResult rows = RunCommand("mdb-json " + student + " Guardian2027");
    // The newline count must equal the number of guardian rows, one line per row.
    EXPECT_EQ(static_cast<std::size_t>(std::count(rows.output.begin(), rows.output.end(), '\n')),
              data.Table("Guardian").rows.size());
    const CommandResult csv = RunCommand("mdb-export " + student + " Relationship2027");
    // The export starts with a header line of the column names.
    EXPECT_THAT(csv.output, testing::StartsWith("Relation,Title\n"));
}

TEST(AccessSchoolScript, GeneratorRefusesIncompleteAccessOptions) {
    const std::string gen = ShellQuote(QVX_SCHOOL_GEN_PATH);
    // Both option errors make the generator exit with status 2 and explain the problem: the access
    // format without an output folder, and a password without the access format.
    const CommandResult noFolder = RunCommand(gen + " --format access");
    EXPECT_EQ(noFolder.status, 2);
    EXPECT_THAT(noFolder.output, testing::HasSubstr("--format access needs --output FOLDER"));
    const CommandResult mysqlPassword = RunCommand(gen + " --password x --output /dev/null");
    EXPECT_EQ(mysqlPassword.status, 2);
    EXPECT_THAT(mysqlPassword.output, testing::HasSubstr("--password is for --format access"));
}

} // namespace
