// Attendance runs that meet a fault: the database server killed while a phase
// waits for its table, a damaged attendance cache, a cache that cannot be
// written, a cache write that fails half-way. A fault ends in a failed run
// that sends nothing and empties no code, or in a recovery that sends every
// row again; never in a run that reports success with rows lost.
#include "AttendanceFiles.h"
#include "BridgeHarness.h"
#include "OwnServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using namespace harness;

namespace {

const char* const Daily = "Cached Daily Attendance";
const char* const Period = "Cached Period Attendance";

class AttendanceFault : public SchoolTest {
protected:
    QString CacheFile() const { return ImportFolder() + "/Attendance/Attendance.db"; }

    //! The command line of an attendance run with the clock starting at
    //! stamp, behind prefix (a program and its arguments).
    QStringList Command(const QString& stamp, const QStringList& prefix = {}) const {
        return prefix + QStringList{"faketime",
                                    "-f",
                                    "@" + stamp,
                                    Env("QVX_BRIDGE"),
                                    "run",
                                    "--att",
                                    "--path=" + ImportFolder(),
                                    "--dsn=" + dsn,
                                    "--user=" + Env("QVX_DB_USER"),
                                    "--pwd=" + Env("QVX_DB_PASSWORD"),
                                    "--school=12"};
    }

    BridgeResult RunAt(const QString& stamp, const QStringList& prefix = {}) {
        QStringList words = Command(stamp, prefix);
        QProcess process;
        process.start(words.takeFirst(), words);
        return Finish(process);
    }

    QStringList UpdateFileNames() const { return ::UpdateFileNames(ImportFolder()); }
    QStringList PartFiles() const {
        return QDir(ImportFolder()).entryList({"*.part"}, QDir::Files, QDir::Name);
    }
    UpdateFile NewUpdateFile(QStringList& seen) { return ::NewUpdateFile(ImportFolder(), seen); }

    AttRows ExpectedDaily(const QString& lastDay) {
        return ActiveAttendance(database, "DailyAtt", "'Day'", year, lastDay);
    }
    AttRows ExpectedPeriod(const QString& lastDay) {
        return ActiveAttendance(database, "ClassAtt", "a.Period", year, lastDay);
    }

    //! The rows of a query on the attendance cache, through the sqlite3 shell.
    QStringList Cache(const QString& query) const {
        QProcess shell;
        shell.start("sqlite3", {"-batch", CacheFile(), query});
        shell.waitForFinished(60000);
        EXPECT_EQ(shell.exitCode(), 0)
            << query.toStdString() << ": " << shell.readAllStandardError().toStdString();
        return QString::fromUtf8(shell.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    }
    //! Rows of a cache table that are due (changed since sent) and rows whose
    //! code was emptied.
    QString Due(const char* table) const {
        return Cache(QString("SELECT COUNT(*) FROM %1 WHERE oldcode IS NOT newcode").arg(table))
            .value(0);
    }
    QString Emptied(const char* table) const {
        return Cache(QString("SELECT COUNT(*) FROM %1 WHERE newcode = ''").arg(table)).value(0);
    }

    //! "student|CalDate" of one daily row of each of the first count active
    //! students.
    QString DailyRowsQuery(int count) const {
        return QString("SELECT CONCAT(a.SystemID, '|', MIN(a.CalDate)) FROM DailyAtt%1 a JOIN "
                       "Student%1 s ON s.SystemID = a.SystemID WHERE s.IsActive = 'true' GROUP "
                       "BY a.SystemID ORDER BY a.SystemID LIMIT %2")
            .arg(year)
            .arg(count);
    }
    //! The statement that changes the code of a row DailyRowsQuery gave.
    QString ChangeDailyRow(const QString& row) const {
        return QString("UPDATE DailyAtt%1 SET AttID = AttID + 100 WHERE SystemID = '%2' AND "
                       "CalDate = '%3';")
            .arg(year, row.section('|', 0, 0), row.section('|', 1, 1));
    }

    //! Every later run re-reads the whole school year, so that every row is
    //! read again, emptied first and its code restored.
    void ReReadWholeYear() {
        const QString path = ImportFolder() + "/SchoolConfig.xml";
        QString config = ReadFile(path);
        const QRegularExpression overlap("OverlapValue=\"[^\"]*\"");
        ASSERT_TRUE(config.contains(overlap)) << config.toStdString();
        config.replace(overlap, "OverlapValue=\"400\"");
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(config.toLatin1());
    }

    //! After a first run: later runs re-read the whole year, and one daily
    //! row of each of the first count active students changes its code;
    //! rows gets them as DailyRowsQuery gives them.
    void ChangeDailyRows(int count, QStringList& rows) {
        ASSERT_NO_FATAL_FAILURE(ReReadWholeYear());
        rows = Sql(database, DailyRowsQuery(count));
        ASSERT_EQ(rows.size(), count);
        for (const QString& row : rows)
            ASSERT_TRUE(Exec(ChangeDailyRow(row)));
    }

    //! The failure as the importer and the administrator see it: exit code
    //! 1, the status Failed, and an Error line holding every text of reasons.
    void ExpectFailed(const BridgeResult& result, const QStringList& reasons) {
        EXPECT_EQ(result.exitCode, 1) << result.out.toStdString() << result.err.toStdString();
        EXPECT_TRUE(ReadFile(ImportFolder() + "/BridgeStatus.tmp").contains("\tFailed\t"));
        // A message of several lines goes on up to the next host line.
        QString error;
        bool inError = false;
        for (const QString& line : result.out.split('\n')) {
            if (line.startsWith("log\t") || line.startsWith("inc_progress\t"))
                inError = line.startsWith("log\tError");
            if (inError)
                error += line + "\n";
        }
        for (const QString& reason : reasons)
            EXPECT_TRUE(error.contains(reason))
                << "no Error line names " << reason.toStdString() << ":\n"
                << result.out.toStdString();
    }
};

TEST_F(AttendanceFault, AServerKilledAtTheStartOfAPhaseFailsTheRunAndEmptiesNoCode) {
    struct Phase {
        const char* name;
        const char* table;
    };
    // The daily table read before a failed period phase is rolled back too.
    const Phase phases[] = {{"daily", "DailyAtt"}, {"period", "ClassAtt"}};
    for (const Phase& phase : phases) {
        SCOPED_TRACE(std::string("the ") + phase.name + " phase");
        QDir(ImportFolder()).removeRecursively();
        OwnServer server(QString("QvxAttKilled_") + phase.name);
        ASSERT_TRUE(server.Start());
        dsn = server.Dsn();

        BridgeResult result = RunAt("2027-01-05 10:00:00");
        ASSERT_EQ(result.exitCode, 0) << result.out.toStdString();
        QStringList seen = UpdateFileNames();
        ASSERT_EQ(seen.size(), 1);
        ASSERT_EQ(Due("DAILY_ATT"), "0");

        ReReadWholeYear();
        // One changed code in each table, then the phase's table locked, so
        // that its first read waits for the lock until the server dies.
        const QString row = server.Sql(DailyRowsQuery(1)).value(0);
        ASSERT_FALSE(row.isEmpty());
        server.Sql(ChangeDailyRow(row) +
                   QString("UPDATE ClassAtt%1 SET AttID = AttID + 100 LIMIT 1").arg(year));
        QProcess locker;
        QStringList words = server.Client();
        const QString program = words.takeFirst();
        locker.start(program, words + QStringList{"--database=qvx", "-e",
                                                  QString("LOCK TABLES %1%2 WRITE; SELECT "
                                                          "SLEEP(600)")
                                                      .arg(phase.table, year)});
        QElapsedTimer timer;
        timer.start();
        while (server
                   .Sql("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE INFO = "
                        "'SELECT SLEEP(600)'")
                   .value(0) != "1") {
            ASSERT_LT(timer.elapsed(), 60000) << "the table was not locked";
            QThread::msleep(100);
        }

        words = Command("2027-01-06 10:00:00");
        QProcess bridge;
        bridge.start(words.takeFirst(), words);
        ASSERT_TRUE(bridge.waitForStarted());
        timer.restart();
        const QString waiting = QString("SELECT COUNT(*) FROM information_schema.PROCESSLIST "
                                        "WHERE USER = 'qvx_reader' AND STATE LIKE 'Waiting for "
                                        "table%%' AND INFO LIKE '%%%1%2%%'")
                                    .arg(phase.table, year);
        while (server.Sql(waiting).value(0) != "1") {
            ASSERT_EQ(bridge.state(), QProcess::Running)
                << "the run ended before it read the table: " << bridge.readAll().toStdString();
            ASSERT_LT(timer.elapsed(), 120000) << "the run never waited for the table";
            QThread::msleep(100);
        }
        server.Kill();
        result = Finish(bridge);
        locker.kill();
        locker.waitForFinished();

        ExpectFailed(result, {"Lost connection", phase.table + year});
        EXPECT_EQ(UpdateFileNames(), seen);
        EXPECT_TRUE(PartFiles().isEmpty()) << PartFiles().join(", ").toStdString();
        // Nothing was marked sent and no code was emptied.
        EXPECT_EQ(Emptied("DAILY_ATT"), "0");
        EXPECT_EQ(Emptied("PERIOD_ATT"), "0");
        EXPECT_EQ(Due("DAILY_ATT"), "0");
        EXPECT_EQ(Due("PERIOD_ATT"), "0");
    }
}

TEST_F(AttendanceFault, ADamagedCacheIsRebuiltAndEveryRowSentAgain) {
    Load("qvx_att_damaged", "QvxAttDamaged");
    QStringList seen;
    BridgeResult result = RunAt("2027-01-05 10:00:00");
    ASSERT_EQ(result.exitCode, 0) << result.out.toStdString();
    NewUpdateFile(seen);

    const QString file = CacheFile();
    const auto overwrite = [&file](qint64 offset, qint64 size) {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::ReadWrite));
        ASSERT_TRUE(out.seek(offset));
        QByteArray noise(size, '\0');
        unsigned state = 4242;
        for (char& byte : noise) {
            state = state * 1103515245u + 12345u;
            byte = static_cast<char>(state >> 16);
        }
        ASSERT_EQ(out.write(noise), size);
    };
    struct Damage {
        const char* name;
        std::function<void()> apply;
    };
    const Damage damages[] = {
        {"truncated", [&] { ASSERT_TRUE(QFile::resize(file, QFileInfo(file).size() / 3)); }},
        {"random bytes", [&] { overwrite(0, QFileInfo(file).size()); }},
        {"a table with other columns",
         [&] { Cache("DROP TABLE PERIOD_ATT; CREATE TABLE PERIOD_ATT (stdkey, attdate, code)"); }},
        {"a page in the middle", [&] { overwrite(QFileInfo(file).size() / 8192 * 4096, 4096); }},
    };
    int hour = 11;
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.name);
        ASSERT_GT(QFileInfo(file).size(), 64 * 1024);
        damage.apply();
        const QString stamp = QString("2027-01-05 %1:00:00").arg(hour++);
        result = RunAt(stamp);
        ASSERT_EQ(result.exitCode, 0) << result.out.toStdString();
        bool warned = false;
        for (const QString& line : result.Lines())
            warned = warned || (line.startsWith("log\tWarning") && line.contains("is damaged"));
        EXPECT_TRUE(warned) << result.out.toStdString();
        const UpdateFile update = NewUpdateFile(seen);
        EXPECT_ROWS(update.Rows(Daily), ExpectedDaily("2027-01-05"));
        EXPECT_ROWS(update.Rows(Period), ExpectedPeriod("2027-01-05"));
        EXPECT_EQ(QDir(ImportFolder() + "/Attendance")
                      .entryList({"Attendance.db.damaged-20270105" + stamp.mid(11, 2) + "*"})
                      .size(),
                  1);
    }
}

TEST_F(AttendanceFault, ACacheThatCannotBeWrittenFailsTheRun) {
    // Root writes where file modes forbid it: the run goes without that
    // privilege, as an ordinary account would.
    QStringList prefix;
    if (::geteuid() == 0) {
        prefix = {"setpriv", "--bounding-set=-dac_override,-dac_read_search", "--"};
        if (QProcess::execute("setpriv", {"--bounding-set=-dac_override", "true"}) != 0)
            GTEST_SKIP() << "cannot run without the privilege to override file modes";
    }
    Load("qvx_att_readonly", "QvxAttReadOnly");
    QStringList seen;
    BridgeResult result = RunAt("2027-01-05 10:00:00");
    ASSERT_EQ(result.exitCode, 0) << result.out.toStdString();
    NewUpdateFile(seen);
    QStringList rows;
    ASSERT_NO_FATAL_FAILURE(ChangeDailyRows(3, rows));

    ASSERT_EQ(::chmod(CacheFile().toUtf8().constData(), 0444), 0);
    result = RunAt("2027-01-06 10:00:00", prefix);
    ::chmod(CacheFile().toUtf8().constData(), 0644);
    ExpectFailed(result, {"readonly", "Attendance cache"});
    EXPECT_EQ(UpdateFileNames(), seen);
    EXPECT_EQ(Due("DAILY_ATT"), "0");
    EXPECT_EQ(Emptied("DAILY_ATT"), "0");
    EXPECT_TRUE(QDir(ImportFolder() + "/Attendance").entryList({"*.damaged-*"}).isEmpty());

    // Writable again: the changed rows are sent.
    result = RunAt("2027-01-06 11:00:00");
    ASSERT_EQ(result.exitCode, 0) << result.out.toStdString();
    EXPECT_EQ(NewUpdateFile(seen).Count(Daily), 3);
}

TEST_F(AttendanceFault, AnOldCacheThatCannotBeDeletedAfterAChangeFailsTheRun) {
    // Root deletes where file modes forbid it: the run goes without that
    // privilege, as an ordinary account would.
    QStringList prefix;
    if (::geteuid() == 0) {
        prefix = {"setpriv", "--bounding-set=-dac_override,-dac_read_search", "--"};
        if (QProcess::execute("setpriv", {"--bounding-set=-dac_override", "true"}) != 0)
            GTEST_SKIP() << "cannot run without the privilege to override file modes";
    }
    Load("qvx_att_undeletable", "QvxAttUndeletable");
    BridgeResult result = RunAt("2027-01-05 10:00:00");
    ASSERT_EQ(result.exitCode, 0) << result.out.toStdString();

    // Another school year remembered: the cache belongs to another
    // configuration, and its folder forbids deleting it.
    const QString config = ImportFolder() + "/SchoolConfig.xml";
    QString text = ReadFile(config);
    const QRegularExpression remembered("LastSchoolYearValue=\"[^\"]*\"");
    ASSERT_TRUE(text.contains(remembered)) << text.toStdString();
    text.replace(remembered, "LastSchoolYearValue=\"1999\"");
    QFile out(config);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(text.toLatin1());
    out.close();
    const QStringList before = Cache("SELECT * FROM DAILY_ATT ORDER BY 1, 2, 3, 4");
    const QByteArray folder = QFile::encodeName(ImportFolder() + "/Attendance");
    ASSERT_EQ(::chmod(folder.constData(), 0555), 0);
    result = RunAt("2027-01-06 10:00:00", prefix);
    ::chmod(folder.constData(), 0755);
    ExpectFailed(result, {"could not be deleted", "Attendance.db"});
    EXPECT_TRUE(UpdateFileNames().isEmpty()) << UpdateFileNames().join(", ").toStdString();
    EXPECT_TRUE(Cache("SELECT * FROM DAILY_ATT ORDER BY 1, 2, 3, 4") == before);

    // Deletable again: a new cache, and every row is sent.
    result = RunAt("2027-01-06 11:00:00");
    ASSERT_EQ(result.exitCode, 0) << result.out.toStdString();
    QStringList seen;
    const UpdateFile update = NewUpdateFile(seen);
    EXPECT_ROWS(update.Rows(Daily), ExpectedDaily("2027-01-06"));
    EXPECT_ROWS(update.Rows(Period), ExpectedPeriod("2027-01-06"));
}

TEST_F(AttendanceFault, AFailedCacheWriteRollsBackAndFailsTheRun) {
    // Two daily codes change. The cache refuses to store the second one, or,
    // once the daily table is read, any period row: either way the run fails
    // and neither table changes.
    struct Refusal {
        const char* name;
        const char* trigger;
    };
    const Refusal refusals[] = {
        {"a daily row",
         "CREATE TRIGGER refuse BEFORE UPDATE ON DAILY_ATT WHEN NEW.stdkey = '%1' AND NEW.newcode "
         "<> '' AND NEW.newcode IS NOT OLD.oldcode BEGIN SELECT RAISE(ABORT, 'refused by the "
         "cache'); END"},
        {"the period table after the daily one",
         "CREATE TRIGGER refuse BEFORE UPDATE ON PERIOD_ATT WHEN NEW.newcode <> '' BEGIN SELECT "
         "RAISE(ABORT, 'refused by the cache'); END"},
    };
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.name);
        QDir(ImportFolder()).removeRecursively();
        Load("qvx_att_refused", "QvxAttRefused");
        QStringList seen;
        BridgeResult result = RunAt("2027-01-05 10:00:00");
        ASSERT_EQ(result.exitCode, 0) << result.out.toStdString();
        NewUpdateFile(seen);

        QStringList rows;
        ASSERT_NO_FATAL_FAILURE(ChangeDailyRows(2, rows));
        QString trigger = refusal.trigger;
        if (trigger.contains("%1"))
            trigger = trigger.arg(rows[1].section('|', 0, 0));
        Cache(trigger);
        const QString everyRow = "SELECT 'daily', * FROM DAILY_ATT UNION ALL SELECT 'period', * "
                                 "FROM PERIOD_ATT ORDER BY 1, 2, 3, 4, 5";
        const QStringList before = Cache(everyRow);

        result = RunAt("2027-01-06 10:00:00");
        ExpectFailed(result, {"refused by the cache"});
        EXPECT_EQ(UpdateFileNames(), seen);
        EXPECT_TRUE(Cache(everyRow) == before) << "the failed run changed the cache";

        Cache("DROP TRIGGER refuse");
        result = RunAt("2027-01-06 11:00:00");
        ASSERT_EQ(result.exitCode, 0) << result.out.toStdString();
        const UpdateFile file = NewUpdateFile(seen);
        EXPECT_EQ(file.Count(Daily), 2);
        EXPECT_EQ(file.Count(Period), 0);
    }
}

} // namespace
