// OwnServer: scripts/mariadb.sh in a temporary folder, the sample school and
// a data source of its own.
#include "OwnServer.h"

#include "BridgeHarness.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>

namespace harness {

namespace {

// Every start and stop goes through this one script, found under the source tree named by
// QVX_SOURCE_DIR.
QString Script() {
    return Env("QVX_SOURCE_DIR") + "/scripts/mariadb.sh";
}

} // namespace

OwnServer::OwnServer(const QString& dsn)
    : dsn_(dsn + "_" + QString::number(QCoreApplication::applicationPid())) {}

OwnServer::~OwnServer() {
    // Without a folder Start refused to run, so no server exists to stop.
    if (!folder_.isValid())
        return;
    // A frozen server would not end on the stop script's first signal.
    Thaw();
    // The body runs before folder_ is destroyed, so the stop script still finds the server's
    // folder and files.
    QProcess::execute(Script(), {"stop", folder_.path()});
}

bool OwnServer::Start() {
    if (!folder_.isValid()) {
        ADD_FAILURE() << "no folder for the server: " << folder_.errorString().toStdString();
        return false;
    }
    QProcess start;
    // Merged channels let readAll below report the script's error messages along with its normal
    // output.
    start.setProcessChannelMode(QProcess::MergedChannels);
    start.start(Script(), {"start", folder_.path()});
    // Both a start that takes longer than two minutes and a nonzero exit code fail the test.
    if (!start.waitForFinished(120000) || start.exitCode() != 0) {
        ADD_FAILURE() << "the server did not start: " << start.readAll().toStdString();
        return false;
    }
    // The environment entries point the loader at this server's admin client, the qvx database and
    // the qvx_reader account.
    if (!LoadSchool("", {"QVX_DB_CLIENT=" + Client().join(' '), "QVX_DB_NAME=qvx",
                         "QVX_DB_USER=qvx_reader"}))
        return false;
    QFile ini(Env("ODBCINI"));
    if (!ini.open(QIODevice::Append | QIODevice::Text)) {
        ADD_FAILURE() << "cannot extend " << ini.fileName().toStdString();
        return false;
    }
    // The section's socket is the same file Client connects through, inside the temporary folder.
    ini.write(QString("\n[%1]\nDriver=MariaDB Unicode\nSocket=%2/mysql.sock\nDatabase=qvx\n")
                  .arg(dsn_, folder_.path())
                  .toUtf8());
    return true;
}

bool OwnServer::Exec(const QString& statements) {
    QProcess client;
    QStringList words = Client();
    // The first word of Client is the program; the rest are its arguments, to which -N and -B add
    // output without column names, TAB-separated.
    const QString program = words.takeFirst();
    client.start(program, words + QStringList{"--database=qvx", "-N", "-B", "-e", statements});
    client.waitForFinished(120000);
    // Standard output is kept even when the client fails, so Output always reflects the last call.
    output_ = QString::fromUtf8(client.readAllStandardOutput());
    if (client.exitStatus() == QProcess::NormalExit && client.exitCode() == 0)
        return true;
    ADD_FAILURE() << statements.toStdString() << ": "
                  << client.readAllStandardError().toStdString();
    return false;
}

QStringList OwnServer::Sql(const QString& query) {
    Exec(query);
    // Exec's result is ignored: a failed query fails the test and yields whatever was printed,
    // often no rows.
    return output_.split('\n', Qt::SkipEmptyParts);
}

QStringList OwnServer::Client() const {
    return {"mariadb", "--no-defaults", "--socket=" + folder_.path() + "/mysql.sock", "-uqvx_admin",
            "-padmin-Pw1"};
}

pid_t OwnServer::Pid() const {
    // A missing pid file or text that is not a number gives 0.
    return ReadFile(folder_.path() + "/mysqld.pid").trimmed().toInt();
}

void OwnServer::Freeze() const {
    const pid_t pid = Pid();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::kill(pid, SIGSTOP), 0);
}

void OwnServer::Thaw() const {
    const pid_t pid = Pid();
    // The destructor calls this on every stop, frozen or not, so a missing pid is skipped rather
    // than asserted.
    if (pid > 0)
        ::kill(pid, SIGCONT);
}

void OwnServer::Kill() const {
    const pid_t pid = Pid();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::kill(pid, SIGKILL), 0);
    // Its socket is gone once it is dead.
    for (int i = 0; i < 100 && ::kill(pid, 0) == 0 && QFile::exists(folder_.path() + "/mysql.sock");
         ++i)
        QThread::msleep(50);
}

bool OwnServer::SlowStaffQuery(const QString& year) {
    // Each joined row sleeps 5 ms; with, say, 30 staff records the view yields 6000 rows and takes
    // about 30 seconds.
    return Exec(QString("RENAME TABLE Personnel%1 TO PersonnelRows%1; "
                        "CREATE VIEW Personnel%1 AS SELECT p.* FROM PersonnelRows%1 p "
                        "JOIN seq_1_to_200 n WHERE SLEEP(0.005) = 0")
                    .arg(year));
}

bool OwnServer::WaitForStatement(QProcess& bridge, const QString& pattern) {
    QElapsedTimer timer;
    timer.start();
    // Stops early once the bridge has exited; the limit is 240000 ms, that is four minutes.
    while (bridge.state() == QProcess::Running && timer.elapsed() < 240000) {
        if (Exec("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE USER = "
                 "'qvx_reader' AND INFO LIKE '" +
                 pattern + "'") &&
            Output().trimmed() != "0")
            return true;
        // Also the pause between polls: up to 20 ms, shorter when the bridge ends.
        bridge.waitForFinished(20);
    }
    return false;
}

} // namespace harness
