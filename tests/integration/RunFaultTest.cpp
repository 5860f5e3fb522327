// Runs that meet faults: a second run on the same import folder, a run that
// is stopped or dies, a damaged SchoolConfig.xml, a file-size limit, and
// hostile text in the options and the database. Each checks that the host is
// told the truth and that no attendance row is lost or sent twice.
#include "AttendanceFiles.h"
#include "BridgeHarness.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <memory>
#include <set>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace harness;

namespace {

using Rows = std::set<std::string>;

//! Every file below folder with its bytes, by path relative to folder.
QMap<QString, QByteArray> Snapshot(const QString& folder) {
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        files.insert(QDir(folder).relativeFilePath(path),
                     file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>"));
    }
    return files;
}

//! The files that differ between two snapshots, by name; empty when none.
std::string Differences(const QMap<QString, QByteArray>& a, const QMap<QString, QByteArray>& b) {
    QStringList names;
    for (auto it = a.cbegin(); it != a.cend(); ++it) {
        if (b.value(it.key(), "<missing>") != it.value())
            names << it.key();
    }
    for (auto it = b.cbegin(); it != b.cend(); ++it) {
        if (!a.contains(it.key()))
            names << it.key() + " (new)";
    }
    return names.join(", ").toStdString();
}

//! The first child process of pid, 0 when it has none.
qint64 ChildOf(qint64 pid) {
    QFile children(QString("/proc/%1/task/%1/children").arg(pid));
    if (!children.open(QIODevice::ReadOnly))
        return 0;
    return QString::fromLatin1(children.readAll()).section(' ', 0, 0).toLongLong();
}

//! Waits until the process is in the stopped state; a signal is delivered
//! when the process is next scheduled, not when kill() returns.
bool WaitUntilStopped(qint64 pid) {
    for (int i = 0; i < 500; ++i) {
        QFile stat(QString("/proc/%1/stat").arg(pid));
        if (stat.open(QIODevice::ReadOnly)) {
            const QByteArray text = stat.readAll();
            const qsizetype close = text.lastIndexOf(')');
            if (close > 0 && text.mid(close + 2, 1) == "T")
                return true;
        }
        QThread::msleep(10);
    }
    return false;
}

//! The rows of the "Cached Daily Attendance" blocks of an update file as
//! "student|date|code"; complete tells whether the file ends with its timing.
Rows DailyRows(const QString& path, bool* complete = nullptr) {
    const UpdateFile file = ReadUpdateFile(path);
    if (complete)
        *complete = file.complete;
    return file.Rows("Cached Daily Attendance", {0, 1, 3});
}

//! Field counts of every host line type.
const QMap<QString, QList<int>> kFieldCounts = {
    {"version", {6}},
    {"params", {5}},
    {"hidden_param", {3}},
    {"list", {4}},
    {"school_list", {4}},
    {"district_list", {4}},
    {"year_list", {4}},
    {"file", {3}},
    {"date", {4}},
    {"test", {4}},
    {"start_progress", {1, 2}},
    {"inc_progress", {1, 2}},
    {"warn_progress", {2}},
    {"end_progress", {1}},
    {"bridge_complete", {1}},
    {"start_setting", {1, 2}},
    {"setting", {5}},
    {"end_setting", {1}},
    {"warning", {3}},
    {"error", {3}},
    {"missing", {3}},
    {"log", {5}},
};

//! Every line the host reads has a known type and exactly its fields; the
//! usage text on standard error is the one line of free text.
void ExpectWellFormed(const BridgeResult& result) {
    for (const QString& stream : {result.out, result.err}) {
        QStringList lines = stream.split('\n');
        EXPECT_TRUE(lines.last().isEmpty()) << "output ends inside a line";
        lines.removeLast();
        for (const QString& line : lines) {
            if (line.startsWith("Usage: ") && !line.contains('\t') && !line.contains('\r'))
                continue;
            const QStringList fields = line.split('\t');
            EXPECT_TRUE(kFieldCounts.contains(fields.first()))
                << "not a host line: " << line.toStdString();
            EXPECT_TRUE(kFieldCounts.value(fields.first()).contains(fields.size()))
                << fields.size() << " fields: " << line.toStdString();
            EXPECT_FALSE(line.contains('\r')) << line.toStdString();
        }
    }
}

class RunFault : public SchoolTest {
protected:
    QStringList RunArgs(const QStringList& extra = {}) const {
        return QStringList{"run",
                           "--path=" + ImportFolder(),
                           "--dsn=" + dsn,
                           "--user=" + Env("QVX_DB_USER"),
                           "--pwd=" + Env("QVX_DB_PASSWORD"),
                           "--school=12"} +
               extra;
    }

    //! Starts the bridge with args; with a stamp under faketime (the clock
    //! starting then), with a file-size limit set in the child before exec.
    static std::unique_ptr<QProcess> Start(const QStringList& args, const QString& stamp = {},
                                           rlim_t fileSizeLimit = 0) {
        auto process = std::make_unique<QProcess>();
        if (fileSizeLimit > 0) {
            process->setChildProcessModifier([fileSizeLimit] {
                const struct rlimit limit = {fileSizeLimit, fileSizeLimit};
                ::setrlimit(RLIMIT_FSIZE, &limit);
            });
        }
        if (stamp.isEmpty())
            process->start(Env("QVX_BRIDGE"), args);
        else
            process->start("faketime", QStringList{"-f", "@" + stamp, Env("QVX_BRIDGE")} + args);
        return process;
    }

    BridgeResult RunAt(const QString& stamp, const QStringList& extra = {}) {
        return harness::RunAt(stamp, RunArgs(extra));
    }

    QStringList UpdateFiles() const { return UpdateFileNames(ImportFolder()); }

    //! Update files that appeared since seen, which is brought up to date.
    QStringList NewUpdateFiles(QStringList& seen) const {
        return NewUpdateFileNames(ImportFolder(), seen);
    }

    //! Gives every active student without daily attendance on day
    //! (mm/dd/yyyy) a row with the first attendance code; returns those rows
    //! as "student|day|code".
    Rows AddDailyRows(const QString& day) {
        const QString code =
            Sql(database, "SELECT AttID FROM AttCat" + year + " ORDER BY AttID LIMIT 1").value(0);
        EXPECT_FALSE(code.isEmpty());
        const QString students = "SELECT SystemID FROM Student{Y} WHERE IsActive = 'true' AND "
                                 "SystemID NOT IN (SELECT SystemID FROM DailyAtt{Y} WHERE CalDate "
                                 "= '" +
                                 day + "')";
        Rows rows;
        for (const QString& student : Sql(database, QString(students).replace("{Y}", year)))
            rows.insert((student + "|" + day + "|" + code).toStdString());
        Exec("INSERT INTO DailyAtt{Y} (SystemID, CalDate, AttID) SELECT s.SystemID, '" + day +
             "', '" + code + "' FROM (" + students + ") s");
        EXPECT_FALSE(rows.empty());
        return rows;
    }
};

// A run holds its import folder from start to end. A second run while it
// does is refused at once and changes nothing there; a run that dies leaves
// "Extract Running", never the last run's success; every changed row ends up
// in exactly one complete update file, also when two runs start together.
TEST_F(RunFault, OneRunPerImportFolder) {
    Load("qvx_fault_lock", "QvxFaultLock");
    QStringList seen;
    ASSERT_EQ(RunAt("2027-01-20 10:00:00").exitCode, 0);
    NewUpdateFiles(seen);
    ASSERT_TRUE(ReadFile(ImportFile("BridgeStatus.tmp")).contains("\tSucceeded\t"));

    const Rows added = AddDailyRows("01/19/2027");
    auto first = Start(RunArgs(), "2027-01-21 10:00:00");
    ASSERT_TRUE(first->waitForStarted());
    // Stopped once it reports progress: it holds the folder by then.
    while (!first->readAllStandardOutput().contains("start_progress") &&
           first->state() == QProcess::Running)
        first->waitForReadyRead(1000);
    ASSERT_EQ(first->state(), QProcess::Running);
    // faketime runs the bridge as its child: that is the process to stop.
    const qint64 bridge = ChildOf(first->processId());
    ASSERT_GT(bridge, 0);
    ::kill(static_cast<pid_t>(bridge), SIGSTOP);
    ASSERT_TRUE(WaitUntilStopped(bridge));

    EXPECT_TRUE(ReadFile(ImportFile("BridgeStatus.tmp")).contains("\tExtract Running"));
    EXPECT_FALSE(QFile::exists(ImportFile("finished.tmp")));

    const QMap<QString, QByteArray> before = Snapshot(ImportFolder());
    auto second = Start(RunArgs());
    const BridgeResult refused = Finish(*second, 60000);
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.err.contains("error\tExtraction Running\tAnother extraction is running in "
                                     "this folder: " +
                                     ImportFolder() + "\n"))
        << refused.err.toStdString();
    ExpectWellFormed(refused);
    EXPECT_EQ(Differences(before, Snapshot(ImportFolder())), "")
        << "the refused run changed the folder";

    // Other commands given the same folder answer the host as always and
    // leave the run's status files alone.
    const QStringList connection = {"--dsn=" + dsn, "--user=" + Env("QVX_DB_USER"),
                                    "--pwd=" + Env("QVX_DB_PASSWORD")};
    const struct {
        QStringList args;
        const char* answer;
    } beside[] = {
        {QStringList{"test", "--group=connection"} + connection, "test\tconnection\tsuccess\t"},
        {QStringList{"params", "--paramkey=school"} + connection, "school_list\tschool\t12\t"},
        {{"version"}, "version\t"},
    };
    for (const auto& command : beside) {
        SCOPED_TRACE(command.args.first().toStdString());
        auto process = Start(command.args + QStringList{"--path=" + ImportFolder()});
        const BridgeResult answered = Finish(*process, 60000);
        EXPECT_EQ(answered.exitCode, 0) << answered.err.toStdString();
        EXPECT_TRUE(answered.out.contains(command.answer)) << answered.out.toStdString();
        ExpectWellFormed(answered);
        EXPECT_EQ(Differences(before, Snapshot(ImportFolder())), "")
            << "a command beside the run changed the folder";
    }

    ::kill(static_cast<pid_t>(bridge), SIGCONT);
    const BridgeResult finished = Finish(*first);
    EXPECT_EQ(finished.exitCode, 0) << finished.out.toStdString();
    EXPECT_TRUE(ReadFile(ImportFile("BridgeStatus.tmp")).contains("\tSucceeded\t"));
    const QStringList files = NewUpdateFiles(seen);
    ASSERT_EQ(files.size(), 1);
    bool complete = false;
    EXPECT_EQ(DailyRows(ImportFile(files.first()), &complete), added);
    EXPECT_TRUE(complete);

    // Two runs started together: whichever order they get, each new row is
    // in exactly one complete update file and the status is the winner's.
    for (const QString& day : {QString("01/18/2027"), QString("01/17/2027")}) {
        SCOPED_TRACE(day.toStdString());
        const Rows due = AddDailyRows(day);
        auto a = Start(RunArgs({"--att"}), "2027-01-24 10:00:00");
        auto b = Start(RunArgs({"--att"}), "2027-01-24 10:00:00");
        const BridgeResult ra = Finish(*a);
        const BridgeResult rb = Finish(*b);
        for (const BridgeResult* r : {&ra, &rb}) {
            ExpectWellFormed(*r);
            if (r->exitCode != 0) {
                EXPECT_TRUE(r->err.contains("error\tExtraction Running\t")) << r->err.toStdString();
            }
        }
        EXPECT_TRUE(ra.exitCode == 0 || rb.exitCode == 0);
        EXPECT_TRUE(ReadFile(ImportFile("BridgeStatus.tmp")).contains("\tSucceeded\t"));
        Rows sent;
        std::size_t count = 0;
        for (const QString& name : NewUpdateFiles(seen)) {
            const Rows rows = DailyRows(ImportFile(name), &complete);
            EXPECT_TRUE(complete) << name.toStdString();
            count += rows.size();
            sent.insert(rows.begin(), rows.end());
        }
        EXPECT_EQ(sent, due);
        EXPECT_EQ(count, due.size()) << "a row was sent twice";
    }
    EXPECT_TRUE(QDir(ImportFolder()).entryList({"*.part"}, QDir::Files).isEmpty());
}

// An overlap in SchoolConfig.xml that is negative, huge or no number falls
// back to the default: the changes it would have skipped are sent, and the
// bad value is not saved back.
TEST_F(RunFault, UnusableOverlapFallsBackToTheDefault) {
    Load("qvx_fault_overlap", "QvxFaultOverlap");
    QStringList seen;
    ASSERT_EQ(RunAt("2027-01-20 10:00:00").exitCode, 0);
    NewUpdateFiles(seen);

    const struct {
        const char* value;
        const char* day;   // the day changed, the day before the run
        const char* stamp; // the run
    } cases[] = {
        {"-14", "01/20/2027", "2027-01-21 10:00:00"},
        {"99999999999", "01/21/2027", "2027-01-22 10:00:00"},
        {"none", "01/22/2027", "2027-01-23 10:00:00"},
    };
    static const QRegularExpression overlap("OverlapValue=\"[^\"]*\"");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        QString state = ReadFile(ImportFile("SchoolConfig.xml"));
        ASSERT_TRUE(state.contains(overlap)) << state.toStdString();
        state.replace(overlap, QString("OverlapValue=\"%1\"").arg(c.value));
        QFile file(ImportFile("SchoolConfig.xml"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(state.toLatin1());
        file.close();

        const Rows added = AddDailyRows(c.day);
        const BridgeResult result = RunAt(c.stamp, {"--att"});
        ASSERT_EQ(result.exitCode, 0) << result.out.toStdString();
        const QStringList files = NewUpdateFiles(seen);
        ASSERT_EQ(files.size(), 1);
        EXPECT_EQ(DailyRows(ImportFile(files.first())), added);
        EXPECT_TRUE(ReadFile(ImportFile("SchoolConfig.xml")).contains("OverlapValue=\"14\""))
            << ReadFile(ImportFile("SchoolConfig.xml")).toStdString();
    }
}

// A FIFO named SchoolConfig.xml is no state file: the run neither hangs on it
// nor fails, and leaves a real state file behind.
TEST_F(RunFault, FifoStateFileDoesNotHang) {
    Load("qvx_fault_fifo", "QvxFaultFifo");
    ASSERT_TRUE(QDir().mkpath(ImportFolder()));
    ASSERT_EQ(::mkfifo(QFile::encodeName(ImportFile("SchoolConfig.xml")).constData(), 0600), 0);
    auto process = Start(RunArgs({"--demo"}));
    const BridgeResult result = Finish(*process, 120000);
    EXPECT_EQ(result.exitCode, 0) << result.out.toStdString();
    struct stat info;
    ASSERT_EQ(::lstat(QFile::encodeName(ImportFile("SchoolConfig.xml")).constData(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_TRUE(ReadFile(ImportFile("SchoolConfig.xml")).startsWith("<SchoolConfig>"));
}

// A file-size limit (as a full disk) makes a table write fail: the run ends
// normally with a failure, and no table file or master is left truncated;
// those of the last good run stay as they were.
TEST_F(RunFault, FileSizeLimitFailsTheRunWithoutTruncatedFiles) {
    Load("qvx_fault_fsize", "QvxFaultFsize");
    auto good = Start(RunArgs({"--demo"}));
    ASSERT_EQ(Finish(*good).exitCode, 0);
    QMap<QString, QByteArray> tables;
    for (const QString& name :
         QDir(ImportFolder()).entryList({"*.hef", "*.HDE"}, QDir::Files, QDir::Name)) {
        QFile file(ImportFile(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        tables.insert(name, file.readAll());
    }
    // Half the largest table: the small files (status, state) still fit, a
    // table does not.
    qsizetype largest = 0;
    for (const QByteArray& bytes : std::as_const(tables))
        largest = std::max(largest, bytes.size());
    const rlim_t limit = rlim_t(largest / 2);
    ASSERT_GT(limit, 1024u) << "the fault needs a bigger table";

    auto limited = Start(RunArgs({"--demo"}), QString(), limit);
    const BridgeResult result = Finish(*limited);
    EXPECT_EQ(result.exitCode, 1) << "exit status: crashed or killed by a signal when -1";
    EXPECT_TRUE(ReadFile(ImportFile("BridgeStatus.tmp")).contains("\tFailed\t"));
    EXPECT_EQ(ReadFile(ImportFile("finished.tmp")), "finished\r\n");
    EXPECT_TRUE(QDir(ImportFolder()).entryList({"*.part"}, QDir::Files).isEmpty());
    for (auto it = tables.cbegin(); it != tables.cend(); ++it) {
        QFile file(ImportFile(it.key()));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << it.key().toStdString();
        EXPECT_TRUE(file.readAll() == it.value()) << it.key().toStdString() << " changed";
    }
}

// TAB, CR and LF in an option, a command, the school's name in the database
// and a database error: every host line keeps exactly its fields.
TEST_F(RunFault, HostileTextCannotBreakAHostLine) {
    Load("qvx_fault_text", "QvxFaultText");
    ASSERT_TRUE(Exec("UPDATE SchoolInfo{Y} SET SchoolName = CONCAT('North', CHAR(9), 'High', "
                     "CHAR(13), CHAR(10), 'School') WHERE SchoolID = '12'"));

    BridgeResult r =
        harness::Run({"params", "--paramkey=school", "--dsn=" + dsn, "--user=" + Env("QVX_DB_USER"),
                      "--pwd=" + Env("QVX_DB_PASSWORD")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    ExpectWellFormed(r);
    EXPECT_TRUE(QRegularExpression("\nschool_list\tschool\t12\tNorth ?High  School\n")
                    .match(r.out)
                    .hasMatch())
        << r.out.toStdString();

    r = harness::Run({"version", "--fo\to\r\nbar"});
    EXPECT_EQ(r.exitCode, 1);
    ExpectWellFormed(r);
    EXPECT_TRUE(r.out.contains("warning\toptions\tUnknown option --fo o  bar\n"))
        << r.out.toStdString();

    r = harness::Run({"ex\ttract\r\n", "--path=" + ImportFolder()});
    EXPECT_EQ(r.exitCode, 1);
    ExpectWellFormed(r);
    EXPECT_EQ(r.err, "error\tBridge Problem\tThis command has not been defined: ex tract  \n");

    r = harness::Run({"params", "--paramkey=sch\tool\n"});
    ExpectWellFormed(r);
    EXPECT_TRUE(r.out.contains("warning\tparamkey\tsch ool  does not exist in this Bridge.\n"))
        << r.out.toStdString();

    // A run that fails on the database: the error and the query it names
    // reach the host as log lines.
    ASSERT_TRUE(Exec("DROP TABLE Locker{Y}"));
    r = harness::Run(RunArgs({"--demo"}));
    EXPECT_EQ(r.exitCode, 1);
    ExpectWellFormed(r);
    EXPECT_TRUE(r.out.contains("Locker" + year)) << r.out.toStdString();
}

} // namespace
