// Table writer: rows, filters, default-value commands, traces and failures.
#include "TestWriter.h"

#include "XException.h"
#include "XTextFile.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Each test starts a Students table written to Students.hef in a fresh folder. The columns a test
// adds decide what each line holds.
class TableWriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        writer.hdeFolder = FolderSpec(dir.path());
        writer.StartTable("Students", "Students.hef");
    }

    // ReadBytes returns an empty string for a missing file, so tests that must tell missing from
    // empty also check that the file exists.
    std::string TableBytes() const { return ReadBytes(dir.path() + "/Students.hef"); }

    QTemporaryDir dir;
    TestWriter writer;
};

// Columns are written in the order they were added, separated by tabs, and each line ends in CRLF.
// WriteTable returns the number of records written.
TEST_F(TableWriterTest, WritesFieldsAndCommandsInColumnOrder) {
    writer.rows = {{"1001", "Ada"}, {"1002", ""}, {"1003", "Cy"}};
    writer.AddExportColumn(nullptr, "StdRef", writer.FieldValue(0));
    // With the WriteText command the column's own name is the value written, so "Y" appears on
    // every line.
    ExportColumn* literal = writer.AddExportColumn(nullptr, "Y", ValueFunction());
    literal->command = ExportColumn::WriteText;
    // Command 0 without a value function writes nothing, not even a separator.
    writer.AddExportColumn(nullptr, "Hidden", ValueFunction());
    writer.AddExportColumn(nullptr, "StdName", writer.FieldValue(1));

    // The whole table uses a single OpenTable call, and the current column is cleared once writing
    // ends.
    EXPECT_EQ(3, writer.WriteTable());
    EXPECT_EQ("1001\tY\tAda\r\n1002\tY\t\r\n1003\tY\tCy\r\n", TableBytes());
    EXPECT_EQ(1, writer.openTableCalls);
    EXPECT_EQ(nullptr, writer.currentColumn);
}

// The NewLine column breaks a record across two lines, but the count stays at 2, one per record
// rather than one per line. The second argument to WriteTable is written on its own line before
// the records.
TEST_F(TableWriterTest, NewLineCommandSplitsARecordWithoutCountingALine) {
    writer.rows = {{"1001", "Ada"}, {"1002", "Bo"}};
    writer.AddExportColumn(nullptr, "StdRef", writer.FieldValue(0));
    writer.AddExportColumn(nullptr, "", ValueFunction())->command = ExportColumn::NewLine;
    writer.AddExportColumn(nullptr, "StdName", writer.FieldValue(1));

    EXPECT_EQ(2, writer.WriteTable(RowFilter(), "#first"));
    EXPECT_EQ("#first\r\n1001\r\nAda\r\n1002\r\nBo\r\n", TableBytes());
}

// Each WriteTable call rewrites the whole file, so the bytes checked belong only to the current
// case.
TEST_F(TableWriterTest, FilterDecidesWhichRecordsAreWrittenAndCounted) {
    writer.rows = {{"1001"}, {"1002"}, {"1003"}, {"1004"}};
    writer.AddExportColumn(nullptr, "StdRef", writer.FieldValue(0));

    const struct {
        const char* name;
        std::function<bool(const std::string&)> accept;
        int lines;
        std::string bytes;
    } cases[] = {
        {"even keys", [](const std::string& k) { return (k.back() - '0') % 2 == 0; }, 2,
         "1002\r\n1004\r\n"},
        {"all rejected", [](const std::string&) { return false; }, 0, ""},
        {"all accepted", [](const std::string&) { return true; }, 4,
         "1001\r\n1002\r\n1003\r\n1004\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writer.log.clear();
        // The filter reads the row at writer.position, which the record source has just moved to.
        // For "even keys" only the last digits 2 and 4 pass, giving 1002 and 1004 and a count of
        // 2.
        RowFilter filter = [&] { return c.accept(writer.rows.at(writer.position).at(0)); };
        EXPECT_EQ(c.lines, writer.WriteTable(filter));
        EXPECT_EQ(c.bytes, TableBytes());
        // The closing log line carries the same count that the call returns.
        EXPECT_TRUE(writer.Logged("Closed Table File. Lines= " + QString::number(c.lines)));
    }
}

// With no rows, the earlier file is replaced by an empty one; it is neither kept nor deleted.
TEST_F(TableWriterTest, EmptyQueryGivesAnEmptyFile) {
    WriteBytes(dir.path() + "/Students.hef", "old rows\r\n");
    writer.AddExportColumn(nullptr, "StdRef", writer.FieldValue(0));
    EXPECT_EQ(0, writer.WriteTable());
    EXPECT_TRUE(QFileInfo::exists(dir.path() + "/Students.hef"));
    EXPECT_EQ("", TableBytes());
}

// All three rows are written, but the per-value traces cover only the first line. That means one
// "Getting valueStr" and one "Processing Field" per column.
TEST_F(TableWriterTest, TracesDescribeTheFirstLineOnly) {
    writer.rows = {{"1001"}, {"1002"}, {"1003"}};
    int sourceDummy = 0;
    // The address of a local int serves as a non-null source-field pointer, which tells this
    // column apart from the null-sourced one.
    auto* field = reinterpret_cast<DataAccessField*>(&sourceDummy);
    writer.AddExportColumn(field, "SystemID", writer.FieldValue(0));
    writer.AddExportColumn(nullptr, "Literal", ValueFunction())->command = ExportColumn::WriteText;
    writer.WriteTable();

    int gettingValue = 0;
    int processing = 0;
    for (const LogLine& line : writer.log) {
        gettingValue += line.message == "Getting valueStr";
        processing += line.message.startsWith("Processing Field = ");
    }
    EXPECT_EQ(1, gettingValue);
    EXPECT_EQ(2, processing);
    EXPECT_TRUE(writer.Logged("Processing Field = SystemID"));
    EXPECT_TRUE(writer.Logged("Processing Field = **Blank FieldName**"));
    // A column with no field name is traced as "**Blank FieldName**", and its WriteText command is
    // logged as default value command 1.
    EXPECT_TRUE(writer.Logged("Wrote Default Value Command 1 for **Blank FieldName**"));
    EXPECT_TRUE(writer.Logged("Wrote the value = Literal"));
    EXPECT_TRUE(writer.Logged("Wrote Students.hef"));
}

// Records the source field passed to each custom-command call and writes a fixed value in that
// column.
class CommandWriter : public TestWriter {
public:
    std::vector<DataAccessField*> commandFields;
    void CustomValueCommand(DataAccessField* field) override {
        commandFields.push_back(field);
        currentOutput->writeField("custom");
    }
};

TEST(TableWriterCommand, CustomCommandReceivesTheSourceField) {
    QTemporaryDir dir;
    CommandWriter writer;
    writer.hdeFolder = FolderSpec(dir.path());
    writer.StartTable("Codes", "Codes.hef");
    writer.rows = {{"A"}, {"B"}};
    int dummy = 0;
    auto* field = reinterpret_cast<DataAccessField*>(&dummy);
    writer.AddExportColumn(nullptr, "Code", writer.FieldValue(0));
    writer.AddExportColumn(field, "Extra", ValueFunction())->command = ExportColumn::CustomCommand;
    // Command 3 writes nothing, not even a separator, so each line is just the code and "custom".
    writer.AddExportColumn(nullptr, "Other", ValueFunction())->command = 3;

    EXPECT_EQ(2, writer.WriteTable());
    EXPECT_EQ("A\tcustom\r\nB\tcustom\r\n", ReadBytes(dir.path() + "/Codes.hef"));
    ASSERT_EQ(2u, writer.commandFields.size());
    // The hook receives the same pointer that was passed to AddExportColumn for that column.
    EXPECT_EQ(field, writer.commandFields[0]);
}

// 200 rows put the failing row well inside the table.
TEST_F(TableWriterTest, FailureInAValueFunctionEndsTheTableWithItsLine) {
    for (int i = 0; i < 200; ++i)
        writer.rows.push_back({std::to_string(i + 1)});
    writer.AddExportColumn(nullptr, "StdRef", writer.FieldValue(0));

    const struct {
        const char* name;
        std::function<void()> raise;
        QString message;
    } cases[] = {
        {"XException", [] { throw XException("field read failed"); },
         "Failed with error [field read failed] while writing file [Students.hef] with query: "
         "SELECT S.Name FROM Student S"},
        {"C string", [] { throw "driver said no"; },
         "Failed with error [driver said no] while writing file [Students.hef] with query: "
         "SELECT S.Name FROM Student S"},
        {"anything else", [] { throw 42; },
         "Failed with unknown error while writing file [Students.hef] with query: SELECT S.Name "
         "FROM Student S"},
    };
    // The table file of an earlier run.
    WriteBytes(dir.path() + "/Students.hef", "earlier\r\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writer.log.clear();
        writer.AddExportColumn(nullptr, "Broken", [&] {
            if (writer.position == 119)
                c.raise();
            return XString("ok");
        });
        // Every kind of exception leaves WriteTable as an XException whose text names the file and
        // the query. A throw that carries no string is reported as "unknown error".
        try {
            writer.WriteTable();
            ADD_FAILURE() << "no exception";
        } catch (const XException& e) {
            EXPECT_EQ(c.message.toStdString(), e.what());
        }
        EXPECT_TRUE(writer.Logged("Error writing line= 120"));
        // The failure message is logged exactly once at level 2.
        const std::vector<QString> critical = writer.Messages(2);
        ASSERT_EQ(1u, critical.size());
        EXPECT_EQ(c.message, critical[0]);
        EXPECT_FALSE(writer.Logged("Closed Table File. Lines= 120"));
        EXPECT_FALSE(writer.Logged("Wrote Students.hef"));
        // Nothing half-written is left: the earlier table stays as it was
        // and the temporary file is gone.
        EXPECT_EQ("earlier\r\n", TableBytes());
        // The table is first written to a ".part" file. After a failure the earlier file is
        // unchanged and no ".part" file remains.
        EXPECT_FALSE(QFileInfo::exists(dir.path() + "/Students.hef.part"));
        // The broken column is deleted and removed, so the next case can add its own at index 1,
        // after StdRef.
        delete writer.columns.at(1);
        writer.columns.removeAt(1);
    }
}

TEST(TableWriterFailure, WriteErrorIsReportedAndTheTableIsNotReportedComplete) {
    // A file-size limit fails the writes with EFBIG as a full disk does with
    // ENOSPC. The limit is set in a child process, which reports by its exit
    // code: 0 when the failure was raised and logged as it must be.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The file-size limit is set after the fork, so it applies only to the child and not to the
    // test runner.
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        // With SIGXFSZ ignored, going past the limit makes the write fail instead of killing the
        // process.
        std::signal(SIGXFSZ, SIG_IGN);
        // 64 bytes is far less than the 600 bytes that 100 lines like "1000\r\n" need, so a write
        // fails partway through.
        const struct rlimit limit = {64, 64};
        setrlimit(RLIMIT_FSIZE, &limit);
        TestWriter writer;
        writer.hdeFolder = FolderSpec(dir.path());
        writer.StartTable("Students", "Students.hef");
        for (int i = 0; i < 100; ++i)
            writer.rows.push_back({std::to_string(1000 + i)});
        writer.AddExportColumn(nullptr, "StdRef", writer.FieldValue(0));
        int code = 0;
        try {
            writer.WriteTable();
            code = 10; // no exception
        } catch (const XException& e) {
            if (std::string(e.what()).rfind("Failed with error [Error writing to file: ", 0) != 0)
                code = 11;
        }
        if (writer.Logged("Closed Table File. Lines= 100"))
            code = 12;
        if (writer.Logged("Wrote Students.hef"))
            code = 13;
        // _exit ends the child without running the exit handlers of the parent's test framework.
        _exit(code);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Death by signal means SIGXFSZ was not ignored. Otherwise the exit code shows which check
    // failed.
    ASSERT_TRUE(WIFEXITED(status)) << "the writer was killed by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "10 no exception, 11 wrong message, 12/13 reported "
                                         "complete";
    // Neither a truncated table nor its temporary file is left.
    EXPECT_FALSE(QFileInfo::exists(dir.path() + "/Students.hef"));
    // No table existed before this run, so after the failure nothing is left at all.
    EXPECT_FALSE(QFileInfo::exists(dir.path() + "/Students.hef.part"));
}

// In update mode the tables go into one update file named from the fixed clock, "Update
// 20110726130509.HDU", instead of separate .hef files.
TEST_F(TableWriterTest, UpdateModeAppendsEachTableToTheUpdateFile) {
    SetClock(26, 7, 2011, 13, 5, 9);
    XTextFile update;
    writer.StartUpdate(update);
    writer.rows = {{"1001", "A"}, {"1002", "T"}};
    // After StartUpdate, each StartTable begins a section with the table name, the header fields,
    // the rows and a closing "*".
    writer.StartTable("Daily", "StudentDailyAtt.hef");
    writer.AddHeaderField("AttStdRef");
    writer.AddHeaderField("AttAttCodeRef");
    writer.AddExportColumn(nullptr, "AttStdRef", writer.FieldValue(0));
    writer.AddExportColumn(nullptr, "AttAttCodeRef", writer.FieldValue(1));
    EXPECT_EQ(2, writer.WriteTable());

    // ClearColumns drops the Daily columns before the Period table adds its own.
    writer.ClearColumns();
    writer.StartTable("Period", "StudentPeriodAtt.hef");
    writer.AddHeaderField("AttStdRef");
    writer.AddExportColumn(nullptr, "AttStdRef", writer.FieldValue(0));
    // A filter that rejects every row still leaves the Period header and "*" in the update file.
    EXPECT_EQ(0, writer.WriteTable([] { return false; }));
    writer.FinishUpdate();
    ResetClock();
    EXPECT_EQ(nullptr, writer.updateFile);

    const std::string bytes = ReadBytes(dir.path() + "/Update 20110726130509.HDU");
    const std::string head = "// Import Files and Headers\r\n//\r\n\r\n";
    // Everything before this marker is banner text, so only the table sections and the timing
    // block after it are compared.
    const size_t start = bytes.find(head);
    ASSERT_NE(std::string::npos, start);
    const std::string tables = bytes.substr(start + head.size());
    // Start and end are both 13:05:09 because the clock is fixed, so the difference is zero.
    EXPECT_EQ("// Daily\r\nAttStdRef\tAttAttCodeRef\r\n1001\tA\r\n1002\tT\r\n*\r\n\r\n"
              "// Period\r\nAttStdRef\r\n*\r\n\r\n"
              "//  Timing \r\n//  Start: 13:05:09\r\n//  End: 13:05:09\r\n"
              "//  Difference: 00:00:00\r\n\r\n",
              tables);
    // No table file is written during an update.
    EXPECT_FALSE(QFileInfo::exists(dir.path() + "/StudentDailyAtt.hef"));
}

} // namespace
