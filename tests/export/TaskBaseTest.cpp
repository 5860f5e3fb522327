// Task life cycle: Execute, the import folder, the progress budget and the log helpers.
#include "TestWriter.h"

#include "XException.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

//! A task whose run does what the test asks.
class RunWriter : public TestWriter {
public:
    // The run's result comes from this function, so a test can make it succeed, fail or throw.
    // runs and runParams record each call.
    std::function<bool()> run = [] { return true; };
    int runs = 0;
    QMap<QString, QString> runParams;
    bool RunTask(QMap<QString, QString> p, int) override {
        ++runs;
        runParams = p;
        return run();
    }
};

// Writes the state file that holds the last update: the date, and the same date with the time
// 08:30:00.
void WriteState(const QString& folder, const char* updateDate) {
    WriteBytes(folder + "/SchoolConfig.xml",
               std::string("<SchoolConfig>\r\n<UpdateDate UpdateDateValue=\"") + updateDate +
                   "\"/>\r\n<UpdateDateTime UpdateDateTimeValue=\"" + updateDate +
                   " 08:30:00\"/>\r\n</SchoolConfig>\r\n");
}

// The expected budgets keep the test's own arithmetic: 0+8+38+2 is 48 for the tables, and the
// attendance part depends on the days since the last update, or since September on a first run.
// Flags 1 ignores the state file, and an update date today or in the future gives the same 48 +
// 2*2.
TEST(ProgressSize, BudgetFollowsFlagsTotalsAndTheLastUpdate) {
    const struct {
        const char* name;
        int flags;
        const char* stateDate; // null: no state file
        int day, month, year;  // today
        const char* filterDaily;
        int expected;
    } cases[] = {
        {"tables only ignore the state file", 1, "01-Jan-2010", 15, 3, 2010, "", 0 + 8 + 38 + 2},
        {"first run in spring counts from last September", 3, nullptr, 15, 3, 2010, "",
         48 + 2 * (32 + 1)},
        {"first run in autumn counts from this September", 3, nullptr, 15, 10, 2010, "",
         48 + 2 * (7 + 1)},
        {"attendance only", 2, nullptr, 15, 10, 2010, "", 10 + 2 * (7 + 1)},
        {"update today", 3, "15-Oct-2010", 15, 10, 2010, "", 48 + 2 * 2},
        {"update in the future", 3, "20-Oct-2010", 15, 10, 2010, "", 48 + 2 * 2},
        {"five days ago still counts one", 3, "10-Oct-2010", 15, 10, 2010, "", 48 + 2 * 2},
        {"twelve days ago", 3, "03-Oct-2010", 15, 10, 2010, "", 48 + 2 * 3},
        {"daily filtered", 3, "03-Oct-2010", 15, 10, 2010, "true", 48 + 3},
        {"upper-case TRUE does not filter", 3, "03-Oct-2010", 15, 10, 2010, "TRUE", 48 + 2 * 3},
    };
    // Each case gets its own folder and clock, so a state file from one case cannot reach the
    // next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        if (c.stateDate)
            WriteState(dir.path(), c.stateDate);
        SetClock(c.day, c.month, c.year, 12, 0, 0);
        TestWriter task;
        // Only the exact text "true" halves the attendance part: 48 + 3 instead of 48 + 2*3.
        // "TRUE" counts as not filtered.
        task.params["filterdaily"] = c.filterDaily;
        EXPECT_EQ(c.expected,
                  task.CalculateProgressSize(c.flags, 0, 8, 38, 1, 1, FolderSpec(dir.path())));
        // Only the zero set-up total is noted.
        EXPECT_EQ(1u, task.Messages(7).size());
    }
    ResetClock();
}

// Flags of -1 with every total at zero give 2. Each of the five zero totals is noted at level 7,
// the first for Setup and the last for Period Att, all under the method name
// TaskBase::CalculateProgressSize.
TEST(ProgressSize, ZeroTotalsAreNotedAndGiveTwo) {
    QTemporaryDir dir;
    TestWriter task;
    EXPECT_EQ(2, task.CalculateProgressSize(-1, 0, 0, 0, 0, 0, FolderSpec(dir.path())));
    const std::vector<QString> notes = task.Messages(7);
    ASSERT_EQ(5u, notes.size());
    EXPECT_EQ("Calculating Progress Size: Setup total is 0 or less", notes[0]);
    EXPECT_EQ("Calculating Progress Size: Period Att total is 0 or less", notes[4]);
    EXPECT_EQ("TaskBase::CalculateProgressSize", task.log[0].method);
}

// With the clock fixed and totals of 38 and 8, a tables-only run has a budget of 48. The import
// path contains a space and does not exist yet.
class ExecuteTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        SetClock(15, 10, 2010, 12, 0, 0);
        task.importTotal = 38;
        task.lookupTotal = 8;
        params["path"] = dir.path() + "/import/school 1";
    }
    // Restores the real clock even when a test fails.
    void TearDown() override { ResetClock(); }

    QTemporaryDir dir;
    RunWriter task;
    QMap<QString, QString> params;
};

TEST_F(ExecuteTest, SuccessfulRunCreatesTheFolderAndAnnouncesTheBudget) {
    QDir().mkpath(params["path"]);
    WriteState(params["path"], "25-Jul-2010");
    // Flags 1 means tables only, hence the budget of 48 announced after the starting message.
    EXPECT_TRUE(task.Execute(params, 1));
    EXPECT_EQ(1, task.runs);
    EXPECT_EQ(params, task.runParams);
    // The folder gains a trailing separator. The update date and time come from the state file
    // written above.
    EXPECT_STREQ((dir.path() + "/import/school 1/").toUtf8().constData(), task.hdeFolder.text());
    EXPECT_TRUE(task.Logged("HDE Folder is: " + dir.path() + "/import/school 1/"));
    EXPECT_TRUE(task.Logged("Update Date is: Jul 25 2010"));
    EXPECT_EQ(makeDate(25, 2010, 7), task.updateDate);
    EXPECT_EQ(makeTime(8, 30, 0), task.updateDateTime.time);
    EXPECT_EQ(48, task.progressTotal);
    const std::vector<QString> expected = {"inc Starting Execution...", "start_progress 48"};
    EXPECT_EQ(expected, task.progress);
}

// Each failure makes Execute return false, and the last log line, with an empty method name,
// carries the message. A false run logs at level 5 and any exception at level 3.
TEST_F(ExecuteTest, FailuresOfTheRunAreReportedAndGiveFalse) {
    const struct {
        const char* name;
        std::function<bool()> run;
        int level;
        QString message;
    } cases[] = {
        {"run returns false", [] { return false; }, 5,
         "Bridge execution failed, consult logs for more information."},
        {"XException", []() -> bool { throw XException("Table does not exist : Student2011"); }, 3,
         "Table does not exist : Student2011"},
        {"anything else", []() -> bool { throw 7; }, 3,
         "Execute failed for an unkown reason, please consult Veltrana support."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RunWriter t;
        t.run = c.run;
        EXPECT_FALSE(t.Execute(params, 3));
        ASSERT_FALSE(t.log.empty());
        EXPECT_EQ(c.level, t.log.back().level);
        EXPECT_EQ(c.message, t.log.back().message);
        EXPECT_EQ("", t.log.back().method);
    }
}

// A plain file named blocked makes the folder impossible to create. Execute stops before RunTask
// and reports the problem both through the error signal with key "file" and in a level-3 log line.
TEST_F(ExecuteTest, FolderThatCannotBeCreatedStopsBeforeTheRun) {
    WriteBytes(dir.path() + "/blocked", "a file");
    params["path"] = dir.path() + "/blocked/import";
    EXPECT_FALSE(task.Execute(params, 3));
    EXPECT_EQ(0, task.runs);
    const QString message = "Could not create hde folder: " + dir.path() + "/blocked/import";
    const std::vector<QString> errors = {"file: " + message};
    EXPECT_EQ(errors, task.errors);
    EXPECT_EQ(message, task.Messages(3).at(0));
}

// A folder name with characters outside the 8-bit code page is refused before anything is created,
// and the previous folder is kept.
TEST(SetHDEFolder, NameTheImportFilesCannotCarryIsRefused) {
    QTemporaryDir dir;
    TestWriter task;
    task.hdeFolder.set("/previous/");
    const QString path = dir.path() + QString::fromUtf8("/\u5b66\u6821");
    EXPECT_FALSE(task.SetHDEFolder(path));
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_STREQ("/previous/", task.hdeFolder.text());
    ASSERT_EQ(1u, task.errors.size());
    EXPECT_TRUE(task.errors[0].startsWith("file: Could not create hde folder: " + path));

    // Characters of the 8-bit code page are fine.
    const QString accented = dir.path() + QString::fromUtf8("/\u00c9cole");
    // An accented name is accepted. Converting the stored 8-bit path back with ToQString gives the
    // original name.
    EXPECT_TRUE(task.SetHDEFolder(accented));
    EXPECT_EQ(accented + "/", TaskBase::ToQString(task.hdeFolder.text()));
    EXPECT_TRUE(QFileInfo(accented).isDir());
}

TEST(SetHDEFolder, FolderEndsInExactlyOneSeparator) {
    QTemporaryDir dir;
    // The separator is never doubled, and ".." is resolved even though the b folder does not
    // exist.
    for (const QString& path : {dir.path() + "/a", dir.path() + "/a/", dir.path() + "/b/../a"}) {
        SCOPED_TRACE(path.toStdString());
        TestWriter task;
        ASSERT_TRUE(task.SetHDEFolder(path));
        EXPECT_STREQ((dir.path() + "/a/").toUtf8().constData(), task.hdeFolder.text());
    }
}

// Level 5 also reaches the progress as an increment and level 6 as a warning, while level 8 goes
// only to the log.
TEST(TaskLog, LevelsFiveAndSixAlsoReachTheProgress) {
    TestWriter task;
    std::vector<QString> warnings;
    QObject::connect(&task, &TaskBase::writeProgressWarning,
                     [&](QString m) { warnings.push_back(m); });
    task.Log(5, "step");
    task.Log(6, "careful", "X::Y");
    task.Log(8, "detail");
    // PutJobText logs at level 7 under its own method name and also sends a progress increment.
    task.PutJobText("Reading Students...");
    const std::vector<QString> progress = {"inc step", "inc Reading Students..."};
    EXPECT_EQ(progress, task.progress);
    EXPECT_EQ(std::vector<QString>{"careful"}, warnings);
    ASSERT_EQ(4u, task.log.size());
    EXPECT_EQ("X::Y", task.log[1].method);
    EXPECT_EQ(7, task.log[3].level);
    EXPECT_EQ("TaskBase::PutJobText", task.log[3].method);

    try {
        // The exception keeps the 8-bit bytes, while the log line receives the decoded character.
        task.LogAndThrow(2, "Caf\xe9 failed");
        ADD_FAILURE() << "no exception";
    } catch (const XException& e) {
        EXPECT_STREQ("Caf\xe9 failed", e.what());
    }
    // The 8-bit text reaches the Qt side as the character it stands for.
    EXPECT_EQ(QString::fromUtf8("Caf\u00e9 failed"), task.log.back().message);
}

} // namespace
