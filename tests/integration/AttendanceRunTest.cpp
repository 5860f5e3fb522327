// Incremental attendance end to end: the bridge's run command against a copy
// of the sample school, with the clock moved by faketime, reading attendance
// into the cache and sending only what changed as update files.
#include "AttendanceFiles.h"
#include "BridgeHarness.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>
#include <set>
#include <string>
#include <unistd.h>

using namespace harness;

namespace {

// Each run gets the test's import folder, the copy's data source, the admin credentials from the
// environment, and the school number.
class AttendanceRun : public SchoolTest {
protected:
    // The extra arguments follow the fixed ones, and school defaults to "12".
    QStringList RunArgs(const QStringList& extra, const QString& school = "12") const {
        return QStringList{"run",
                           "--path=" + ImportFolder(),
                           "--dsn=" + dsn,
                           "--user=" + Env("QVX_DB_USER"),
                           "--pwd=" + Env("QVX_DB_PASSWORD"),
                           "--school=" + school} +
               extra;
    }

    //! The bridge with the clock starting at stamp ("2027-01-05 10:00:00").
    BridgeResult RunAt(const QString& stamp, const QStringList& extra,
                       const QString& school = "12") {
        // The "@" form passed by harness::RunAt starts the clock at stamp and lets it advance.
        return harness::RunAt(stamp, RunArgs(extra, school));
    }

    QStringList UpdateFileNames() const { return ::UpdateFileNames(ImportFolder()); }
    // Tests expect no .part files after a finished run and at least one after a killed run.
    QStringList PartFiles() const {
        return QDir(ImportFolder()).entryList({"*.part"}, QDir::Files, QDir::Name);
    }
    UpdateFile NewUpdateFile(QStringList& seen) { return ::NewUpdateFile(ImportFolder(), seen); }

    //! "student|mm/dd/yyyy|key|code" of the attendance of the active
    //! students on or before lastDay (yyyy-mm-dd) as Quorvex holds it.
    AttRows Expected(const QString& table, const QString& keyExpression, const QString& lastDay) {
        return ActiveAttendance(database, table, keyExpression, year, lastDay);
    }
    // Daily rows carry the literal key "Day", while period rows carry the Period column.
    AttRows ExpectedDaily(const QString& lastDay) { return Expected("DailyAtt", "'Day'", lastDay); }
    AttRows ExpectedPeriod(const QString& lastDay) {
        return Expected("ClassAtt", "a.Period", lastDay);
    }

    // {Y} becomes the school year; the result is the first row, or an empty text when the query
    // returns none.
    QString First(const QString& query) {
        QString text = query;
        text.replace("{Y}", year);
        return Sql(database, text).value(0);
    }
};

// These are the titles as ReadUpdateFile stores them, without the leading "// ".
const char* const Daily = "Cached Daily Attendance";
const char* const Period = "Cached Period Attendance";

// One school copy goes through six runs that share seen, so each step finds the file its run
// added.
TEST_F(AttendanceRun, OnlyWhatChangedIsSentAndEveryRowArrives) {
    Load("qvx_att_story", "QvxAttStory");
    const QString student = First("SELECT SystemID FROM Student{Y} WHERE IsActive = 'true' "
                                  "ORDER BY SystemID LIMIT 1");
    const QStringList codes =
        Sql(database, "SELECT AttID FROM AttCat" + year + " ORDER BY AttID LIMIT 2");
    // The two lowest codes give a and b, used as the original and the changed code.
    ASSERT_EQ(codes.size(), 2);
    const QString a = codes[0];
    const QString b = codes[1];
    // Rows around the year end, one with an unpadded date, and a period row.
    ASSERT_TRUE(Exec(QString("INSERT INTO DailyAtt{Y} (SystemID, CalDate, AttID) VALUES "
                             "('%1', '12/30/2026', '%2'), ('%1', '1/2/2027', '%2'), "
                             "('%1', '01/04/2027', '%2');"
                             "INSERT INTO ClassAtt{Y} (SystemID, CalDate, Period, AttID) VALUES "
                             "('%1', '1/4/2027', '3', '%2');")
                         .arg(student, a)));
    // seen starts empty, so the first run's update file is the only new one.
    QStringList seen;

    {
        SCOPED_TRACE("first run: the tables, then every attendance row");
        // Without --att, this run also writes Students.hef.
        const BridgeResult result = RunAt("2027-01-05 10:00:00", {});
        ASSERT_EQ(result.exitCode, 0) << result.out.toStdString() << result.err.toStdString();
        EXPECT_TRUE(QFile::exists(ImportFolder() + "/Students.hef"));
        const UpdateFile file = NewUpdateFile(seen);
        // The name carries the faked start time as yyyyMMddhhmmss. The pattern allows the minute
        // to reach 10:09 in case the run takes a while.
        EXPECT_TRUE(
            QRegularExpression("^Update 20270105100[0-9]{3}\\.HDU$").match(file.name).hasMatch())
            << file.name.toStdString();
        const AttRows daily = file.Rows(Daily);
        EXPECT_EQ(daily, ExpectedDaily("2027-01-05"));
        EXPECT_ROWS(file.Rows(Period), ExpectedPeriod("2027-01-05"));
        // The unpadded "1/2/2027" inserted above has to appear padded as "01/02/2027".
        for (const char* day : {"12/30/2026", "01/02/2027", "01/04/2027"})
            EXPECT_TRUE(daily.count((student + "|" + day + "|Day|" + a).toStdString())) << day;
        EXPECT_TRUE(file.Rows(Period).count((student + "|01/04/2027|3|" + a).toStdString()));
        EXPECT_EQ(file.columns.value(Daily),
                  (QStringList{"AttStdRef", "AttDate", "AttTimeFrameRef", "AttAttCodeRef",
                               "AttAttReasonRef", "AttExcused", "AttAbs", "AttTardy", "AttTruant",
                               "AttDiscipline"}));
        // More than 100 rows shows that the sample school's own attendance was read, not only the
        // three inserted rows.
        EXPECT_GT(daily.size(), 100);
    }
    {
        SCOPED_TRACE("second run, nothing changed: nothing is sent");
        const BridgeResult result = RunAt("2027-01-06 10:00:00", {"--att"});
        ASSERT_EQ(result.exitCode, 0) << result.out.toStdString();
        const UpdateFile file = NewUpdateFile(seen);
        EXPECT_EQ(file.Count(Daily), 0);
        EXPECT_EQ(file.Count(Period), 0);
        // A run with nothing to send still writes the daily block, titled and empty.
        EXPECT_TRUE(file.blocks.contains(Daily));
        EXPECT_FALSE(QFile::exists(ImportFolder() + "/Students.hef.new"));
    }
    {
        SCOPED_TRACE("a code changed within the overlap is sent once");
        ASSERT_TRUE(Exec(QString("UPDATE DailyAtt{Y} SET AttID = '%1' WHERE SystemID = '%2' AND "
                                 "CalDate = '12/30/2026'")
                             .arg(b, student)));
        BridgeResult result = RunAt("2027-01-07 10:00:00", {"--att"});
        ASSERT_EQ(result.exitCode, 0) << result.out.toStdString();
        UpdateFile file = NewUpdateFile(seen);
        // Only the changed row is sent, now carrying code b.
        EXPECT_EQ(file.Rows(Daily), AttRows{(student + "|12/30/2026|Day|" + b).toStdString()});
        EXPECT_EQ(file.Count(Period), 0);

        // A later run on the same day must not send the same change again.
        result = RunAt("2027-01-07 11:00:00", {"--att"});
        ASSERT_EQ(result.exitCode, 0) << result.out.toStdString();
        file = NewUpdateFile(seen);
        EXPECT_EQ(file.Count(Daily), 0);
    }
    {
        SCOPED_TRACE("a deleted row is sent with an empty code");
        ASSERT_TRUE(Exec(QString("DELETE FROM DailyAtt{Y} WHERE SystemID = '%1' AND CalDate = "
                                 "'1/2/2027'; DELETE FROM ClassAtt{Y} WHERE SystemID = '%1' AND "
                                 "CalDate = '1/4/2027' AND Period = '3'")
                             .arg(student)));
        const BridgeResult result = RunAt("2027-01-08 10:00:00", {"--att"});
        ASSERT_EQ(result.exitCode, 0) << result.out.toStdString();
        const UpdateFile file = NewUpdateFile(seen);
        // A deleted row is sent with an empty code, so its text ends in '|'.
        EXPECT_EQ(file.Rows(Daily), AttRows{(student + "|01/02/2027|Day|").toStdString()});
        EXPECT_EQ(file.Rows(Period), AttRows{(student + "|01/04/2027|3|").toStdString()});
    }
    {
        SCOPED_TRACE("a changed school starts afresh: old updates go, everything is sent");
        // Switching to school "13" must leave exactly one .HDU file.
        const BridgeResult result = RunAt("2027-01-08 11:00:00", {"--att"}, "13");
        ASSERT_EQ(result.exitCode, 0) << result.out.toStdString();
        EXPECT_EQ(UpdateFileNames().size(), 1) << UpdateFileNames().join(", ").toStdString();
        // seen is cleared because the remaining file may share a listed name; clearing it lets
        // NewUpdateFile return that file.
        seen.clear();
        const UpdateFile file = NewUpdateFile(seen);
        EXPECT_ROWS(file.Rows(Daily), ExpectedDaily("2027-01-08"));
        EXPECT_ROWS(file.Rows(Period), ExpectedPeriod("2027-01-08"));
        // The row deleted earlier is not sent again as a deletion, since the fresh start sends
        // only the rows that exist.
        EXPECT_FALSE(file.Rows(Daily).count((student + "|01/02/2027|Day|").toStdString()));
    }
    EXPECT_TRUE(PartFiles().isEmpty());
}

// Three runs start in the same second, and each writes the next second's name instead of
// overwriting the earlier file.
TEST_F(AttendanceRun, UpdatesOfTheSameSecondKeepTheirOwnFiles) {
    Load("qvx_att_second", "QvxAttSecond");
    QStringList seen;
    // A frozen clock: every run starts in the same second.
    for (int run = 0; run < 3; ++run) {
        QProcess process;
        // faketime is given the stamp without "-f @", and each run has five minutes to finish.
        process.start("faketime",
                      QStringList{"2027-01-05 10:00:00", Env("QVX_BRIDGE")} + RunArgs({"--att"}));
        ASSERT_TRUE(process.waitForFinished(300000));
        ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardOutput().toStdString();
    }
    EXPECT_EQ(UpdateFileNames(),
              (QStringList{"Update 20270105100000.HDU", "Update 20270105100001.HDU",
                           "Update 20270105100002.HDU"}));
    // The first holds the school's attendance, and it was not replaced.
    const UpdateFile first = ReadUpdateFile(ImportFolder() + "/Update 20270105100000.HDU");
    EXPECT_TRUE(first.complete);
    EXPECT_ROWS(first.Rows(Daily), ExpectedDaily("2027-01-05"));
}

TEST_F(AttendanceRun, AYearWithoutPeriodAttendanceStillSendsItsDailyAttendance) {
    Load("qvx_att_noclass", "QvxAttNoClass");
    // {Y} is replaced by SchoolTest::Exec before the statement reaches the client.
    ASSERT_TRUE(Exec("DROP TABLE ClassAtt{Y}"));
    QStringList seen;
    const BridgeResult result = RunAt("2027-01-05 10:00:00", {"--att"});
    ASSERT_EQ(result.exitCode, 0) << result.out.toStdString();
    const UpdateFile file = NewUpdateFile(seen);
    EXPECT_ROWS(file.Rows(Daily), ExpectedDaily("2027-01-05"));
    // The period block is there, for the default header name, and empty.
    EXPECT_EQ(file.columns.value(Period).value(2), "AttPerRef");
    EXPECT_EQ(file.Count(Period), 0);
}

TEST_F(AttendanceRun, ARunKilledWhileSendingLosesNothing) {
    Load("qvx_att_kill", "QvxAttKill");
    QStringList seen;
    BridgeResult result = RunAt("2027-01-05 10:00:00", {"--att"});
    ASSERT_EQ(result.exitCode, 0) << result.out.toStdString();
    NewUpdateFile(seen);

    // Re-read the whole year from now on, and change every code: every row
    // is due again, so sending takes a while.
    const QString state = ImportFolder() + "/SchoolConfig.xml";
    QString config = ReadFile(state);
    const QRegularExpression overlap("OverlapValue=\"[^\"]*\"");
    ASSERT_TRUE(config.contains(overlap));
    // Every OverlapValue attribute in the config is set to 400 before the file is rewritten.
    config.replace(overlap, "OverlapValue=\"400\"");
    QFile out(state);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(config.toLatin1());
    out.close();
    // Kill a run as soon as its update file holds attendance rows. Should a
    // run complete its file before the kill lands, its rows were sent, and
    // the next try changes every code again.
    bool interrupted = false;
    for (int attempt = 0; attempt < 5 && !interrupted; ++attempt) {
        // Adding 100 changes every code on each attempt, so every row is due again even after a
        // run that completed.
        ASSERT_TRUE(Exec("UPDATE DailyAtt{Y} SET AttID = AttID + 100; "
                         "UPDATE ClassAtt{Y} SET AttID = AttID + 100"));
        QProcess process;
        // The child becomes leader of its own process group, so the negative pid at the kill
        // reaches both faketime and the bridge.
        process.setChildProcessModifier([] { ::setpgid(0, 0); });
        process.start("faketime", QStringList{"-f", "@2027-01-06 10:00:00", Env("QVX_BRIDGE")} +
                                      RunArgs({"--att"}));
        ASSERT_TRUE(process.waitForStarted());
        bool killed = false;
        QElapsedTimer timer;
        timer.start();
        // The loop polls every 200 microseconds for up to two minutes and stops early once the
        // process exits.
        while (!killed && process.state() == QProcess::Running && timer.elapsed() < 120000) {
            for (const QString& part : PartFiles()) {
                // The kill waits until a .part file already contains the period block title.
                if (ReadFile(ImportFolder() + "/" + part).contains("// Cached Period Attendance")) {
                    // faketime runs the bridge as its child: kill the whole group.
                    ::kill(-static_cast<pid_t>(process.processId()), SIGKILL);
                    killed = true;
                    break;
                }
            }
            QThread::usleep(200);
        }
        process.waitForFinished();
        // The attempt counts only if the kill happened and no new .HDU file appeared. seen is
        // refreshed either way, so a file completed by this attempt is not taken for the recovery
        // run's file.
        interrupted = killed && UpdateFileNames() == seen;
        seen = UpdateFileNames();
    }
    ASSERT_TRUE(interrupted) << "no run could be killed before it completed its update file";
    // The killed run leaves its .part file behind.
    EXPECT_FALSE(PartFiles().isEmpty());

    // The recovery run must send the full expected sets and remove the leftover .part file.
    result = RunAt("2027-01-06 11:00:00", {"--att"});
    ASSERT_EQ(result.exitCode, 0) << result.out.toStdString();
    const UpdateFile file = NewUpdateFile(seen);
    EXPECT_ROWS(file.Rows(Daily), ExpectedDaily("2027-01-06"));
    EXPECT_ROWS(file.Rows(Period), ExpectedPeriod("2027-01-06"));
    EXPECT_TRUE(PartFiles().isEmpty());
}

} // namespace
