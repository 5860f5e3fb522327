// Faults in the table exports end to end: a database server that dies before
// a table's probes or while a large table is read, and a column the account
// may not read, each end the run as a failure that names the real reason; a
// new school year (the clock moved across 1 July by faketime) starts afresh.
#include "AttendanceFiles.h"
#include "BridgeHarness.h"
#include "OwnServer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <string>

using namespace harness;

namespace {

// The texts the MariaDB driver gives for a connection whose server died.
const QRegularExpression LostConnection("Broken pipe|Lost connection|server has gone away");

class ExportFault : public SchoolTest {
protected:
    QStringList TableRun(const QString& dsn, const QString& user = Env("QVX_DB_USER"),
                         const QString& password = Env("QVX_DB_PASSWORD")) const {
        return {"run",          "--demo",         "--path=" + ImportFolder(),
                "--dsn=" + dsn, "--user=" + user, "--pwd=" + password,
                "--school=12"};
    }

    QString LogCopy() const { return harness::LogCopy(ImportFolder()); }
    QStringList ErrorLines() const { return harness::ErrorLines(ImportFolder()); }

    //! A failed run as the importer sees it: exit code 1, the status Failed,
    //! no master and no saved state that would claim a finished export.
    void ExpectFailedRun(const BridgeResult& result) {
        EXPECT_EQ(result.exitCode, 1) << result.out.toStdString();
        EXPECT_TRUE(ReadFile(ImportFile("BridgeStatus.tmp")).contains("\tFailed\t"));
        EXPECT_FALSE(result.out.contains("bridge_complete"));
        EXPECT_FALSE(QFile::exists(ImportFile("Quorvex.HDE")));
        EXPECT_FALSE(QFile::exists(ImportFile("SchoolConfig.xml")));
        EXPECT_FALSE(ErrorLines().join('\n').contains("does not exist")) << LogCopy().toStdString();
    }
};

TEST_F(ExportFault, ServerKilledBeforeATablesProbesFailsWithTheLostConnection) {
    // The server dies as the grades export starts: the probes of its table
    // are the first statements to meet the dead connection. Should the kill
    // land only after they passed, the try is repeated.
    QString failure;
    for (int attempt = 0; attempt < 3 && !failure.contains("The probe for "); ++attempt) {
        OwnServer server("QvxFaultProbe" + QString::number(attempt));
        ASSERT_TRUE(server.Start());
        QDir(ImportFolder()).removeRecursively();

        QProcess bridge;
        bridge.setProcessChannelMode(QProcess::MergedChannels);
        bridge.start(Env("QVX_BRIDGE"), TableRun(server.Dsn()));
        ASSERT_TRUE(bridge.waitForStarted());
        QByteArray out;
        bool killed = false;
        while (bridge.state() == QProcess::Running || bridge.bytesAvailable() > 0) {
            bridge.waitForReadyRead(100);
            out += bridge.readAllStandardOutput();
            if (!killed && out.contains("\tReading Grades...")) {
                server.Kill();
                killed = true;
            }
        }
        bridge.waitForFinished();
        ASSERT_TRUE(killed) << "the run never reached the grades: " << out.toStdString();

        BridgeResult result;
        result.exitCode = bridge.exitStatus() == QProcess::NormalExit ? bridge.exitCode() : -1;
        result.out = QString::fromUtf8(out);
        ExpectFailedRun(result);
        const QStringList errors = ErrorLines();
        ASSERT_FALSE(errors.isEmpty()) << LogCopy().toStdString();
        failure = errors.join('\n');
        EXPECT_TRUE(failure.contains(LostConnection)) << failure.toStdString();
        // The tables before the grades were written; the grades were not.
        EXPECT_TRUE(QFile::exists(ImportFile("StudentSched.hef")));
        EXPECT_FALSE(QFile::exists(ImportFile("StudentGrades.hef")));
    }
    EXPECT_TRUE(
        failure.contains("The probe for table ReportCard" + year) ||
        failure.contains(QRegularExpression("The probe for field \\w+ of table ReportCard" + year)))
        << failure.toStdString();
}

TEST_F(ExportFault, ServerKilledWhileALargeTableIsReadLeavesNoTableFile) {
    OwnServer server("QvxFaultRead");
    ASSERT_TRUE(server.Start());
    ASSERT_TRUE(server.SlowStaffQuery(year));

    QProcess bridge;
    bridge.start(Env("QVX_BRIDGE"), TableRun(server.Dsn()));
    ASSERT_TRUE(bridge.waitForStarted());
    // The staff query is on the server: its rows are on their way.
    const bool killed = server.WaitForStatement(bridge, "SELECT %FROM Personnel" + year + " S%");
    if (killed)
        server.Kill();
    bridge.waitForFinished(240000);
    ASSERT_EQ(bridge.state(), QProcess::NotRunning);
    ASSERT_TRUE(killed) << "the staff query was never seen running";

    BridgeResult result;
    result.exitCode = bridge.exitStatus() == QProcess::NormalExit ? bridge.exitCode() : -1;
    result.out = QString::fromUtf8(bridge.readAllStandardOutput());
    ExpectFailedRun(result);
    const QString failure = ErrorLines().join('\n');
    EXPECT_TRUE(failure.contains(LostConnection)) << LogCopy().toStdString();
    // The failure is the staff query's (its text follows the reason).
    EXPECT_TRUE(LogCopy().contains(
        QRegularExpression("\\] while parsing query: SELECT [^\\n]* FROM Personnel" + year)))
        << LogCopy().toStdString();
    // No part of the staff was passed off as the staff table.
    EXPECT_FALSE(QFile::exists(ImportFile("Staff.hef")));
    EXPECT_FALSE(QFile::exists(ImportFile("StaffPhones.hef")));
    EXPECT_TRUE(QFile::exists(ImportFile("ConductOutcome2.hef")));
}

TEST_F(ExportFault, AnOptionalColumnTheAccountMayNotReadFailsTheRun) {
    const QString database = "qvx_fault_grants";
    const QString dsn = "QvxFaultGrants";
    const QString user = "qvx_fault_partial";
    DropDatabase(database);
    ASSERT_TRUE(LoadSchoolCopy(database, dsn));
    // Every table readable, but of the students every column except Suffix.
    QStringList grants = {"DROP USER IF EXISTS '" + user + "'@'localhost'",
                          "CREATE USER '" + user + "'@'localhost' IDENTIFIED BY 'partial-Pw1'"};
    for (const QString& table :
         Sql(database, "SELECT TABLE_NAME FROM information_schema.TABLES WHERE TABLE_SCHEMA = '" +
                           database + "' AND TABLE_NAME <> 'Student" + year + "'"))
        grants +=
            "GRANT SELECT ON `" + database + "`.`" + table + "` TO '" + user + "'@'localhost'";
    const QStringList columns =
        Sql(database, "SELECT GROUP_CONCAT(COLUMN_NAME) FROM information_schema.COLUMNS WHERE "
                      "TABLE_SCHEMA = '" +
                          database + "' AND TABLE_NAME = 'Student" + year +
                          "' AND COLUMN_NAME <> 'Suffix'");
    ASSERT_EQ(columns.size(), 1);
    grants += "GRANT SELECT (" + columns.first() + ") ON `" + database + "`.`Student" + year +
              "` TO '" + user + "'@'localhost'";
    QString error;
    ASSERT_TRUE(harness::Exec("", grants.join(";\n"), &error)) << error.toStdString();

    const BridgeResult result = harness::Run(TableRun(dsn, user, "partial-Pw1"));
    harness::Exec("", "DROP USER IF EXISTS '" + user + "'@'localhost'");
    DropDatabase(database);

    ExpectFailedRun(result);
    const QString failure = ErrorLines().join('\n');
    EXPECT_TRUE(failure.contains("The probe for field Suffix of table Student" + year + " failed"))
        << LogCopy().toStdString();
    EXPECT_TRUE(failure.contains("SELECT command denied")) << failure.toStdString();
    // The students were not written without their suffix.
    EXPECT_FALSE(QFile::exists(ImportFile("Students.hef")));
}

//! The daily attendance rows of the update files in folder as
//! "student|mm/dd/yyyy|code".
AttRows DailyRows(const QString& folder, QStringList* names) {
    AttRows rows;
    *names = UpdateFileNames(folder);
    for (const QString& name : *names)
        rows.merge(ReadUpdateFile(folder + "/" + name).Rows("Cached Daily Attendance", {0, 1, 3}));
    return rows;
}

TEST_F(ExportFault, ANewSchoolYearStartsAfresh) {
    const QString database = "qvx_fault_years";
    const QString dsn = "QvxFaultYears";
    DropDatabase(database);
    ASSERT_TRUE(LoadSchoolCopy(database, dsn));
    // The same school for the years ending in 2027 and in 2028, attendance
    // up to 30 June 2027 and up to 15 September 2027.
    for (const auto& [schoolYear, today] : {std::pair<QString, QString>{"2027", "2027-06-30"},
                                            std::pair<QString, QString>{"2028", "2027-09-15"}}) {
        ASSERT_TRUE(
            LoadSchool(database, {"QVX_SCHOOL_YEAR=" + schoolYear, "QVX_SCHOOL_TODAY=" + today}));
    }
    const auto runAt = [&](const QString& stamp) {
        const BridgeResult result =
            RunAt(stamp, {"run", "--path=" + ImportFolder(), "--dsn=" + dsn,
                          "--user=" + Env("QVX_DB_USER"), "--pwd=" + Env("QVX_DB_PASSWORD"),
                          "--school=12"});
        EXPECT_EQ(result.exitCode, 0) << result.out.toStdString();
    };
    const auto expected = [&](const QString& schoolYear, const QString& lastDay) {
        return ActiveAttendance(database, "DailyAtt", "", schoolYear, lastDay);
    };
    const QString state = ImportFile("SchoolConfig.xml");

    runAt("2027-06-30 10:00:00");
    QStringList names;
    const AttRows june = DailyRows(ImportFolder(), &names);
    EXPECT_EQ(names.size(), 1);
    EXPECT_FALSE(june.empty());
    EXPECT_EQ(june, expected("2027", "2027-06-30"));
    EXPECT_TRUE(ReadFile(state).contains("<LastSchoolYear LastSchoolYearValue=\"2027\"/>"))
        << ReadFile(state).toStdString();

    // Across 1 July: the old year's update file and cache go; the new year's
    // attendance is sent whole, and none of the old year's rows is sent
    // again as deleted.
    runAt("2027-09-15 10:00:00");
    const AttRows september = DailyRows(ImportFolder(), &names);
    EXPECT_EQ(names.size(), 1) << names.join(", ").toStdString();
    EXPECT_EQ(september, expected("2028", "2027-09-15"));
    EXPECT_TRUE(LogCopy().contains("Year Changed. Old=2027 new=2028"));
    EXPECT_TRUE(ReadFile(state).contains("<LastSchoolYear LastSchoolYearValue=\"2028\"/>"));
    EXPECT_TRUE(QFile::exists(ImportFile("Students.hef")));
    DropDatabase(database);
}

} // namespace
