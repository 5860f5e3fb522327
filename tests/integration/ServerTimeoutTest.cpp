// A database server that stops answering: frozen with SIGSTOP, it still
// accepts connections on its socket but sends nothing back, as when a
// network drops packets. The connection test and a run each give up after
// the engine's time-outs (shortened here by QVX_TEST_DB_TIMEOUT) and fail
// with the reason, instead of waiting for good. The connection test also
// shows that the password has left the process list while the bridge waits.
#include "BridgeHarness.h"
#include "OwnServer.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace harness;

namespace {

constexpr int kTimeoutSeconds = 3;

// Generous beside the time-outs above, far below the hang it guards against.
constexpr int kGiveUpWithinMs = 60000;

// The reason of a call given up after the time-out, and the driver's own
// words that follow it.
const QRegularExpression
    TimedOut("\\[HYT00\\] [^\\n]*: the server did not answer within \\d+ seconds \\(time-out\\)");
const QRegularExpression Lost("\\[08S01\\] [^\\n]*Lost connection");

void StartBridge(QProcess& bridge, const QStringList& args) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QVX_TEST_DB_TIMEOUT", QString::number(kTimeoutSeconds));
    bridge.setProcessEnvironment(env);
    bridge.start(Env("QVX_BRIDGE"), args);
}

// The command line of a running process as ps shows it, NULs as blanks.
QString CommandLine(qint64 pid) {
    QFile file(QString("/proc/%1/cmdline").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QByteArray bytes = file.readAll();
    bytes.replace('\0', ' ');
    return QString::fromUtf8(bytes);
}

QStringList HostErrors(const QString& out) {
    QStringList errors;
    for (const QString& line : out.split('\n'))
        if (line.startsWith("log\tError"))
            errors << line;
    return errors;
}

} // namespace

TEST(ServerTimeout, FrozenBeforeConnectingFailsTheConnectionTestInTime) {
    ASSERT_TRUE(HaveServer());
    OwnServer server("QvxFrozenConnect");
    ASSERT_TRUE(server.Start());
    server.Freeze();

    const QString password = Env("QVX_DB_PASSWORD");
    QProcess bridge;
    QElapsedTimer timer;
    timer.start();
    StartBridge(bridge, {"test", "--group=connection", "--dsn=" + server.Dsn(),
                         "--user=" + Env("QVX_DB_USER"), "--pwd=" + password});
    ASSERT_TRUE(bridge.waitForStarted());

    // While the bridge waits for the server, its command line shows the
    // option with the value starred out.
    const QString masked = "--pwd=" + QString(password.size(), '*');
    QString shown;
    while (bridge.state() == QProcess::Running && !shown.contains(masked)) {
        shown = CommandLine(bridge.processId());
        bridge.waitForFinished(10);
    }
    EXPECT_TRUE(shown.contains(masked)) << shown.toStdString();
    EXPECT_FALSE(shown.contains(password)) << shown.toStdString();

    ASSERT_TRUE(bridge.waitForFinished(kGiveUpWithinMs)) << "still waiting after the time-outs";
    EXPECT_GE(timer.elapsed(), kTimeoutSeconds * 1000);
    const QString out = QString::fromUtf8(bridge.readAllStandardOutput());
    EXPECT_EQ(bridge.exitCode(), 1);
    EXPECT_TRUE(out.split('\n').contains("test\tconnection\tfail\tConnection Failed."))
        << out.toStdString();
    const QStringList errors = HostErrors(out);
    ASSERT_FALSE(errors.isEmpty()) << out.toStdString();
    EXPECT_TRUE(errors.first().contains("Could not open the data source " + server.Dsn()));
    EXPECT_TRUE(errors.first().contains(TimedOut)) << errors.first().toStdString();
    EXPECT_TRUE(errors.first().contains(Lost)) << errors.first().toStdString();
}

class FrozenRun : public SchoolTest {};

TEST_F(FrozenRun, FrozenDuringATablesFetchFailsTheRunInTime) {
    OwnServer server("QvxFrozenFetch");
    ASSERT_TRUE(server.Start());
    ASSERT_TRUE(server.SlowStaffQuery(year));

    QProcess bridge;
    StartBridge(bridge,
                {"run", "--demo", "--path=" + ImportFolder(), "--dsn=" + server.Dsn(),
                 "--user=" + Env("QVX_DB_USER"), "--pwd=" + Env("QVX_DB_PASSWORD"), "--school=12"});
    ASSERT_TRUE(bridge.waitForStarted());
    // The staff query is on the server: its rows are on their way.
    const bool frozen = server.WaitForStatement(bridge, "SELECT %FROM Personnel" + year + " S%");
    if (frozen)
        server.Freeze();
    ASSERT_TRUE(frozen) << "the staff query was never seen running";
    QElapsedTimer timer;
    timer.start();
    const bool ended = bridge.waitForFinished(kGiveUpWithinMs);
    server.Thaw();
    ASSERT_TRUE(ended) << "still waiting after the time-outs";
    EXPECT_GE(timer.elapsed(), kTimeoutSeconds * 1000);

    EXPECT_EQ(bridge.exitCode(), 1);
    EXPECT_TRUE(ReadFile(ImportFile("BridgeStatus.tmp")).contains("\tFailed\t"));
    EXPECT_FALSE(QFile::exists(ImportFile("Staff.hef")));
    EXPECT_FALSE(QFile::exists(ImportFile("Quorvex.HDE")));
    // The error line of the log starts with the time-out; the driver's
    // record follows on the next line.
    const QString failure = ErrorLines(ImportFolder()).join('\n');
    EXPECT_TRUE(failure.contains(TimedOut)) << LogCopy(ImportFolder()).toStdString();
    EXPECT_TRUE(LogCopy(ImportFolder()).contains(Lost));
    // Not the server's own statement time-out: the server was frozen.
    EXPECT_FALSE(failure.contains("max_statement_time")) << failure.toStdString();
}
