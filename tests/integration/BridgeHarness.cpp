// BridgeHarness: the program, the admin client and the sample-school loader.
#include "BridgeHarness.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <memory>

// Standard output lines come first, then standard error lines, with empty lines dropped in both.
QStringList BridgeResult::Lines() const {
    QStringList lines = out.split('\n', Qt::SkipEmptyParts);
    lines += err.split('\n', Qt::SkipEmptyParts);
    return lines;
}

namespace harness {

QString Env(const char* name) {
    return qEnvironmentVariable(name);
}

bool HaveServer() {
    bool ok = true;
    // Every missing variable adds its own failure, so a single run reports all of them.
    for (const char* name : {"QVX_BRIDGE", "QVX_SOURCE_DIR", "ODBCINI", "QVX_DSN", "QVX_DB_NAME",
                             "QVX_DB_USER", "QVX_DB_PASSWORD", "QVX_DB_CLIENT", "QVX_DB_SOCKET"}) {
        if (Env(name).isEmpty()) {
            ADD_FAILURE() << name
                          << " is not set: start the server with scripts/mariadb.sh and "
                             "source its env file (scripts/test.sh does this)";
            ok = false;
        }
    }
    return ok;
}

BridgeResult Run(const QStringList& args, const QStringList& extraEnv) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& entry : extraEnv)
        env.insert(entry.section('=', 0, 0), entry.section('=', 1));
    process.setProcessEnvironment(env);
    process.start(Env("QVX_BRIDGE"), args);
    return Finish(process);
}

BridgeResult RunAt(const QString& stamp, const QStringList& args) {
    QProcess process;
    // The "@" form of faketime starts the clock at stamp and lets it run on.
    process.start("faketime", QStringList{"-f", "@" + stamp, Env("QVX_BRIDGE")} + args);
    return Finish(process);
}

BridgeResult Finish(QProcess& process, int timeoutMs) {
    BridgeResult result;
    // After a timeout the process is killed and reaped, so the exit status below is a crash and
    // the exit code reads -1.
    if (!process.waitForFinished(timeoutMs)) {
        ADD_FAILURE() << "the bridge did not finish: " << process.errorString().toStdString();
        process.kill();
        process.waitForFinished();
    }
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

namespace {

// The client command line of the admin account, split into program and
// arguments (the env file writes it without quoted parts).
QProcess* StartClient(const QString& database, const QStringList& extra) {
    // The first word is the program and the rest are its arguments. --database is appended only
    // when a name is given, so an empty name connects without a default database, as DropDatabase
    // does.
    QStringList words = Env("QVX_DB_CLIENT").split(' ', Qt::SkipEmptyParts);
    // The caller owns the process; Sql and Exec hold it in a unique_ptr.
    auto* process = new QProcess;
    const QString program = words.takeFirst();
    if (!database.isEmpty())
        words += "--database=" + database;
    process->start(program, words + extra);
    return process;
}

} // namespace

QStringList Sql(const QString& database, const QString& query) {
    // -N omits column names and -B gives tab-separated batch output, one line per row.
    std::unique_ptr<QProcess> client(StartClient(database, {"-N", "-B", "-e", query}));
    client->waitForFinished(120000);
    const QString out = QString::fromUtf8(client->readAllStandardOutput());
    // A failed query adds a failure, but whatever output it produced is still returned.
    if (client->exitCode() != 0)
        ADD_FAILURE() << "query failed: " << query.toStdString() << ": "
                      << client->readAllStandardError().toStdString();
    return out.split('\n', Qt::SkipEmptyParts);
}

bool Exec(const QString& database, const QString& statements, QString* error) {
    std::unique_ptr<QProcess> client(StartClient(database, {"-e", statements}));
    client->waitForFinished(120000);
    // Success needs both a normal exit and exit code 0; error is filled only when a pointer is
    // passed.
    if (client->exitStatus() == QProcess::NormalExit && client->exitCode() == 0)
        return true;
    if (error)
        *error = QString::fromUtf8(client->readAllStandardError());
    return false;
}

QString SchoolYear() {
    const QDate today = QDate::currentDate();
    // July through December count toward the next year. For example, September 2026 gives "2027",
    // and March 2027 gives "2027".
    return QString::number(today.month() > 6 ? today.year() + 1 : today.year());
}

bool RunSchoolScript(const QString& script, const QStringList& args, const QStringList& extraEnv,
                     const std::string& what) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // QVX_SCHOOL_GEN_PATH is a compile-time path inserted into the script's environment.
    env.insert("QVX_SCHOOL_GEN", QVX_SCHOOL_GEN_PATH);
    for (const QString& entry : extraEnv)
        env.insert(entry.section('=', 0, 0), entry.section('=', 1));
    process.setProcessEnvironment(env);
    // The channels are merged, so readAll at failure holds both the script's output and its
    // errors.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(Env("QVX_SOURCE_DIR") + "/scripts/" + script, args);
    // The large presets take minutes.
    if (!process.waitForFinished(600000) || process.exitCode() != 0) {
        ADD_FAILURE() << what << " failed: " << process.readAll().toStdString();
        return false;
    }
    return true;
}

bool LoadSchool(const QString& database, const QStringList& extraEnv, const QString& preset) {
    QStringList args = {preset};
    // Without a database name the script receives only the preset.
    if (!database.isEmpty())
        args += database;
    return RunSchoolScript("load-school.sh", args, extraEnv,
                           "loading the " + preset.toStdString() + " school into " +
                               (database.isEmpty() ? "the server" : database.toStdString()));
}

bool LoadSchoolCopy(const QString& name, const QString& dsn, const QString& preset) {
    if (!LoadSchool(name, {}, preset))
        return false;
    QFile ini(Env("ODBCINI"));
    // Append mode keeps the existing sections; each call adds one more section for its dsn.
    if (!ini.open(QIODevice::Append | QIODevice::Text)) {
        ADD_FAILURE() << "cannot extend " << ini.fileName().toStdString();
        return false;
    }
    // The section names the dsn and points the MariaDB driver at the test server's socket and the
    // copied database.
    const QString section = QString("\n[%1]\nDriver=MariaDB Unicode\nSocket=%2\nDatabase=%3\n")
                                .arg(dsn, Env("QVX_DB_SOCKET"), name);
    ini.write(section.toUtf8());
    return true;
}

void DropDatabase(const QString& name) {
    // IF EXISTS makes a missing database harmless, and the result of Exec is not checked.
    Exec("", "DROP DATABASE IF EXISTS `" + name + "`");
}

QString ReadFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    // Latin-1 maps every byte to exactly one character, whatever the file's encoding.
    return QString::fromLatin1(file.readAll());
}

QStringList FileRows(const QString& path) {
    // Lines are split on CR LF, so a file ending in CR LF gives a final empty entry, which is
    // removed.
    QStringList rows = ReadFile(path).split("\r\n");
    if (!rows.isEmpty() && rows.last().isEmpty())
        rows.removeLast();
    return rows;
}

QString LogCopy(const QString& importFolder) {
    // Named by the day: the last run's is the last one.
    const QStringList logs = QDir(importFolder).entryList({"*.log"}, QDir::Files, QDir::Name);
    return logs.isEmpty() ? QString() : ReadFile(importFolder + "/" + logs.last());
}

QStringList ErrorLines(const QString& importFolder) {
    // The pattern matches a colon, whitespace, "Error", a level detail without colons, and ": ".
    static const QRegularExpression error(":\\s+Error\\s+[^:]*: ");
    QStringList lines;
    for (const QString& line : LogCopy(importFolder).split('\n')) {
        if (line.contains(error))
            lines.append(line);
    }
    return lines;
}

void SchoolTest::SetUp() {
    // An assertion here stops the test before its body runs.
    ASSERT_TRUE(HaveServer());
    ASSERT_TRUE(temp.isValid());
    // The year is fixed once per test, so every {Y} in the test uses the same value.
    year = SchoolYear();
}

void SchoolTest::TearDown() {
    // Only a test that called Load has a database to drop.
    if (!database.isEmpty())
        DropDatabase(database);
}

void SchoolTest::Load(const QString& name, const QString& dataSource) {
    database = name;
    dsn = dataSource;
    // Dropping first removes any copy of the same name left by an earlier run.
    DropDatabase(database);
    ASSERT_TRUE(LoadSchoolCopy(database, dsn));
}

bool SchoolTest::Exec(const QString& statements) {
    QString error;
    QString text = statements;
    text.replace("{Y}", year);
    const bool ok = harness::Exec(database, text, &error);
    EXPECT_TRUE(ok) << error.toStdString();
    return ok;
}

} // namespace harness
