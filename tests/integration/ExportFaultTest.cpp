// Faults in the table exports end to end: a database server that dies before
// a table's probes or while a large table is read, and a column the account
// may not read, each end the run as a failure that names the real reason; a
// new school year (the clock moved across 1 July by faketime) starts afresh.
#include "BridgeHarness.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>
#include <set>
#include <string>

using namespace harness;

namespace {

// The texts the MariaDB driver gives for a connection whose server died.
const QRegularExpression LostConnection("Broken pipe|Lost connection|server has gone away");

//! A MariaDB server of the test's own, loaded with the small sample school,
//! that the test may kill. Started with scripts/mariadb.sh in a temporary
//! folder and reached through a data source of its own; stopped and removed
//! with the object.
class OwnServer {
public:
    //! dsn is made unique to the test process: the sections of earlier runs
    //! stay in $ODBCINI, and the first one of a name would win.
    explicit OwnServer(const QString& dsn)
        : dsn_(dsn + "_" + QString::number(QCoreApplication::applicationPid())) {}
    ~OwnServer() { QProcess::execute(Script(), {"stop", folder_.path()}); }

    //! Starts the server, loads the school and adds the data source; fails
    //! the test on any error.
    bool Start() {
        if (!folder_.isValid())
            return false;
        QProcess start;
        start.setProcessChannelMode(QProcess::MergedChannels);
        start.start(Script(), {"start", folder_.path()});
        if (!start.waitForFinished(120000) || start.exitCode() != 0) {
            ADD_FAILURE() << "the server did not start: " << start.readAll().toStdString();
            return false;
        }
        QProcess loader;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QVX_SCHOOL_GEN", QVX_SCHOOL_GEN_PATH);
        env.insert("QVX_DB_CLIENT", Client().join(' '));
        env.insert("QVX_DB_NAME", "qvx");
        loader.setProcessEnvironment(env);
        loader.setProcessChannelMode(QProcess::MergedChannels);
        loader.start(Env("QVX_SOURCE_DIR") + "/scripts/load-school.sh", {"small"});
        if (!loader.waitForFinished(300000) || loader.exitCode() != 0) {
            ADD_FAILURE() << "loading the school failed: " << loader.readAll().toStdString();
            return false;
        }
        QFile ini(Env("ODBCINI"));
        if (!ini.open(QIODevice::Append | QIODevice::Text))
            return false;
        ini.write(QString("\n[%1]\nDriver=MariaDB Unicode\nSocket=%2/mysql.sock\nDatabase=qvx\n")
                      .arg(dsn_, folder_.path())
                      .toUtf8());
        return true;
    }

    //! Runs statements on the school as the admin.
    bool Exec(const QString& statements) {
        QProcess client;
        QStringList words = Client();
        const QString program = words.takeFirst();
        client.start(program, words + QStringList{"qvx", "-N", "-B", "-e", statements});
        client.waitForFinished(120000);
        output_ = QString::fromUtf8(client.readAllStandardOutput());
        if (client.exitStatus() == QProcess::NormalExit && client.exitCode() == 0)
            return true;
        ADD_FAILURE() << statements.toStdString() << ": "
                      << client.readAllStandardError().toStdString();
        return false;
    }
    //! What the last Exec printed.
    const QString& Output() const { return output_; }

    //! Kills the server process at once, as a crash or a power cut would.
    void Kill() {
        QFile pidFile(folder_.path() + "/mysqld.pid");
        if (pidFile.open(QIODevice::ReadOnly))
            ::kill(static_cast<pid_t>(pidFile.readAll().trimmed().toLongLong()), SIGKILL);
    }

    QString Dsn() const { return dsn_; }

private:
    static QString Script() { return Env("QVX_SOURCE_DIR") + "/scripts/mariadb.sh"; }
    QStringList Client() const {
        return {"mariadb", "--no-defaults", "--socket=" + folder_.path() + "/mysql.sock",
                "-uqvx_admin", "-padmin-Pw1"};
    }

    QTemporaryDir folder_{"/tmp/qvx-fault-XXXXXX"};
    QString dsn_;
    QString output_;
};

class ExportFault : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(HaveServer());
        ASSERT_TRUE(temp.isValid());
        year = SchoolYear();
    }

    QString ImportFolder() const { return temp.path() + "/import"; }
    QString ImportFile(const QString& name) const { return ImportFolder() + "/" + name; }

    QStringList TableRun(const QString& dsn, const QString& user = Env("QVX_DB_USER"),
                         const QString& password = Env("QVX_DB_PASSWORD")) const {
        return {"run",          "--demo",         "--path=" + ImportFolder(),
                "--dsn=" + dsn, "--user=" + user, "--pwd=" + password,
                "--school=12"};
    }

    //! The last run's log copy in the import folder.
    QString LogCopy() const {
        // Named by the day: the last run's is the last one.
        const QStringList logs = QDir(ImportFolder()).entryList({"*.log"}, QDir::Files, QDir::Name);
        return logs.isEmpty() ? QString() : ReadFile(ImportFile(logs.last()));
    }
    //! The log lines at level Error.
    QStringList ErrorLines() const {
        QStringList lines;
        for (const QString& line : LogCopy().split('\n')) {
            if (line.contains(QRegularExpression(":\\s+Error\\s+[^:]*: ")))
                lines.append(line);
        }
        return lines;
    }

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

    QTemporaryDir temp;
    QString year;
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
    // Every staff record two hundred times, each row costing the server a
    // few milliseconds: the staff query streams for seconds.
    ASSERT_TRUE(server.Exec(QString("RENAME TABLE Personnel%1 TO PersonnelRows%1; "
                                    "CREATE VIEW Personnel%1 AS SELECT p.* FROM PersonnelRows%1 p "
                                    "JOIN seq_1_to_200 n WHERE SLEEP(0.005) = 0")
                                .arg(year)));

    QProcess bridge;
    bridge.start(Env("QVX_BRIDGE"), TableRun(server.Dsn()));
    ASSERT_TRUE(bridge.waitForStarted());
    bool killed = false;
    QElapsedTimer timer;
    timer.start();
    while (!killed && bridge.state() == QProcess::Running && timer.elapsed() < 240000) {
        // The staff query is on the server: its rows are on their way.
        if (server.Exec("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE USER = "
                        "'qvx_reader' AND INFO LIKE 'SELECT %FROM Personnel" +
                        year + " S%'") &&
            server.Output().trimmed() != "0") {
            server.Kill();
            killed = true;
        }
        bridge.waitForFinished(20);
    }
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
    ASSERT_TRUE(Exec("", grants.join(";\n"), &error)) << error.toStdString();

    const BridgeResult result = harness::Run(TableRun(dsn, user, "partial-Pw1"));
    Exec("", "DROP USER IF EXISTS '" + user + "'@'localhost'");
    DropDatabase(database);

    ExpectFailedRun(result);
    const QString failure = ErrorLines().join('\n');
    EXPECT_TRUE(failure.contains("The probe for field Suffix of table Student" + year + " failed"))
        << LogCopy().toStdString();
    EXPECT_TRUE(failure.contains("SELECT command denied")) << failure.toStdString();
    // The students were not written without their suffix.
    EXPECT_FALSE(QFile::exists(ImportFile("Students.hef")));
}

//! Attendance rows as "student|mm/dd/yyyy|code".
using AttRows = std::set<std::string>;

//! The daily attendance rows of the update files in folder.
AttRows DailyRows(const QString& folder, QStringList* names) {
    AttRows rows;
    *names = QDir(folder).entryList({"*.HDU"}, QDir::Files, QDir::Name);
    for (const QString& name : *names) {
        bool inDaily = false;
        bool columnLine = false;
        for (const QString& line : FileRows(folder + "/" + name)) {
            if (line.startsWith("// ")) {
                inDaily = line == "// Cached Daily Attendance";
                columnLine = inDaily;
                continue;
            }
            if (!inDaily || line == "*" || line.isEmpty())
                continue;
            if (columnLine) {
                columnLine = false;
                continue;
            }
            const QStringList fields = line.split('\t');
            rows.insert(
                (fields.value(0) + "|" + fields.value(1) + "|" + fields.value(3)).toStdString());
        }
    }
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
        QProcess loader;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QVX_SCHOOL_GEN", QVX_SCHOOL_GEN_PATH);
        env.insert("QVX_SCHOOL_YEAR", schoolYear);
        env.insert("QVX_SCHOOL_TODAY", today);
        loader.setProcessEnvironment(env);
        loader.setProcessChannelMode(QProcess::MergedChannels);
        loader.start(Env("QVX_SOURCE_DIR") + "/scripts/load-school.sh", {"small", database});
        ASSERT_TRUE(loader.waitForFinished(300000) && loader.exitCode() == 0)
            << loader.readAll().toStdString();
    }
    const auto runAt = [&](const QString& stamp) {
        QProcess process;
        process.start("faketime",
                      QStringList{"-f", "@" + stamp, Env("QVX_BRIDGE")} +
                          QStringList{"run", "--path=" + ImportFolder(), "--dsn=" + dsn,
                                      "--user=" + Env("QVX_DB_USER"),
                                      "--pwd=" + Env("QVX_DB_PASSWORD"), "--school=12"});
        EXPECT_TRUE(process.waitForFinished(300000));
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardOutput().toStdString();
    };
    const auto expected = [&](const QString& schoolYear, const QString& lastDay) {
        AttRows rows;
        for (const QString& line :
             Sql(database,
                 QString("SELECT CONCAT_WS('|', a.SystemID, DATE_FORMAT(STR_TO_DATE(a.CalDate, "
                         "'%m/%d/%Y'), '%m/%d/%Y'), a.AttID) FROM DailyAtt%1 a JOIN Student%1 s "
                         "ON s.SystemID = a.SystemID WHERE s.IsActive = 'true' AND "
                         "STR_TO_DATE(a.CalDate, '%m/%d/%Y') <= '%2'")
                     .arg(schoolYear, lastDay)))
            rows.insert(line.toStdString());
        return rows;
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
