// LogManagerTest: console lines, file lines, header block, pruning and masks.
#include "LogManager.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

// The name the manager is expected to give today's file: the base name, a dash, the date as
// yyyy-MM-dd and ".log", so "Quorvex-host-1" becomes "Quorvex-host-1-" plus today's date plus
// ".log".
QString todaysName(const QString& baseName) {
    return baseName + "-" + QDate::currentDate().toString("yyyy-MM-dd") + ".log";
}

// An unreadable or missing file reads as an empty array, so a snapshot taken before any file
// exists simply has size 0.
QByteArray readAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Opening write-only creates the file empty or truncates it. A failed ASSERT here only returns
// from this helper, so the calling test keeps running.
void touch(const QString& path) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
}

// A manager with its file set up in a fresh folder; the set-up line is
// swallowed.
struct FileLog {
    // Members are destroyed in reverse order, so the manager below is gone and its file closed
    // before the temporary folder is removed.
    QTemporaryDir dir;
    std::unique_ptr<LogManager> log;

    FileLog() {
        // The constructor creates today's file and prints a set-up line to the console, so it is
        // built between the two capture calls.
        CaptureStdout();
        log = std::make_unique<LogManager>("Quorvex", "Quorvex-host-1", dir.path());
        GetCapturedStdout();
    }
    // Re-reads the whole file on every call. Tests keep the size from before and look only at the
    // bytes after it.
    QByteArray content() const { return readAll(log->fileName()); }
};

} // namespace

TEST(LogManager, consoleLinesByLevel) {
    struct Case {
        int level;
        const char* expected; // null: no console line
    };
    // Levels outside 0 to 7 print nothing. Level 6 prints an empty label, and the other labels are
    // padded to 13 characters, the length of "Informational".
    const Case cases[] = {
        {-1, nullptr},
        {0, "log\tEmergency    \tTIME\tM::m\ttext\n"},
        {4, "log\tWarning      \tTIME\tM::m\ttext\n"},
        {6, "log\t\tTIME\tM::m\ttext\n"},
        {7, "log\tInformational\tTIME\tM::m\ttext\n"},
        {8, nullptr},
        {9, nullptr},
    };
    // A manager built without arguments has no file, so only console output is involved.
    LogManager log;
    // The clock part changes from run to run, so it is checked against this pattern and then
    // replaced by TIME before the exact comparison.
    const QRegularExpression time("\\t\\d\\d:\\d\\d:\\d\\d\\t");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        CaptureStdout();
        log.log(c.level, "text", "M::m");
        QString out = QString::fromStdString(GetCapturedStdout());
        if (!c.expected) {
            EXPECT_EQ(out, "");
            continue;
        }
        EXPECT_TRUE(time.match(out).hasMatch()) << out.toStdString();
        out.replace(time, "\tTIME\t");
        EXPECT_EQ(out.toStdString(), c.expected);
    }
}

TEST(LogManager, fileLinesCarryPrefixAndEndInCrLf) {
    FileLog f;
    ASSERT_TRUE(QFile::exists(f.dir.filePath(todaysName("Quorvex-host-1"))));
    const QByteArray before = f.content();
    CaptureStdout();
    // Level 8 goes to the file only. An empty method name still leaves its ": " separator, as the
    // second expected line shows.
    f.log->log(8, "step one", "HDEWriter::StartImport");
    f.log->log(3, "it broke", "");
    EXPECT_EQ(GetCapturedStdout().find("step one"), std::string::npos)
        << "debug lines stay off the console";

    // Skipping the bytes from before leaves exactly the two new lines. In the file the label is
    // padded to 14 characters and each line ends in CRLF.
    const QString added = QString::fromUtf8(f.content().mid(before.size()));
    const QRegularExpression expected(
        "^Quorvex:\\d\\d:\\d\\d:\\d\\d: Debug         HDEWriter::StartImport: step one\\r\\n"
        "Quorvex:\\d\\d:\\d\\d:\\d\\d: Error         : it broke\\r\\n$");
    EXPECT_TRUE(expected.match(added).hasMatch()) << added.toStdString();
}

TEST(LogManager, proprietaryLinesAreBase64OfTheNormalLine) {
    FileLog f;
    const QByteArray before = f.content();
    // Level 9 lines are written as "proprietary:" plus the Base64 of the normal line. The quotes,
    // apostrophes and "ë" check that the text survives the encoding as UTF-8.
    f.log->log(9, "SELECT * FROM \"Student\" WHERE Name='Zoë'", "ODBCDataAccess::Open");
    QByteArray added = f.content().mid(before.size());
    ASSERT_TRUE(added.startsWith("proprietary:")) << added.toStdString();
    ASSERT_TRUE(added.endsWith("\r\n"));
    added.chop(2);
    // 12 is the length of "proprietary:", and the CRLF was chopped just above.
    const QString decoded = QString::fromUtf8(QByteArray::fromBase64(added.mid(12)));
    const QRegularExpression line("^Quorvex:\\d\\d:\\d\\d:\\d\\d: Proprietary   "
                                  "ODBCDataAccess::Open: SELECT \\* FROM \"Student\" WHERE "
                                  "Name='Zoë'$");
    EXPECT_TRUE(line.match(decoded).hasMatch()) << decoded.toStdString();
}

TEST(LogManager, masksSelectOutputs) {
    struct Case {
        int mask;
        bool console;
        bool file;
    };
    // Mask 0 silences both outputs, and clearing a single bit turns off only that output.
    const Case cases[] = {{0, false, false},
                          {LogManager::AllOutputs & ~LogManager::Console, false, true},
                          {LogManager::AllOutputs & ~LogManager::File, true, false},
                          {LogManager::AllOutputs, true, true}};
    FileLog f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        f.log->setMask(c.mask);
        const QByteArray before = f.content();
        CaptureStdout();
        f.log->log(4, "masked?", "M");
        EXPECT_EQ(!GetCapturedStdout().empty(), c.console);
        EXPECT_EQ(f.content().size() > before.size(), c.file);
    }
}

// With the mask at 0, the header still reaches both the console and the file.
TEST(LogManager, headerIsWrittenWhateverTheMask) {
    FileLog f;
    f.log->setMask(0);
    const QByteArray before = f.content();
    CaptureStdout();
    f.log->writeHeader("Veltrana Data Extractor for Quorvex", "2.0.7.2", "Jul 26 2011 14:49:54");
    const std::string console = GetCapturedStdout();
    EXPECT_NE(console.find("\tInformational\t"), std::string::npos);
    EXPECT_NE(console.find("\t\tVeltrana Data Extractor for Quorvex started.\n"), std::string::npos)
        << console;

    const QStringList lines = QString::fromUtf8(f.content().mid(before.size())).split("\r\n");
    // The rule lines are 73 dashes.
    const QString rule(73, '-');
    ASSERT_GE(lines.size(), 13) << lines.join("|").toStdString();
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines[1], rule);
    EXPECT_EQ(lines[2], "Veltrana Data Extractor for Quorvex File");
    EXPECT_TRUE(lines[3].endsWith(QString::number(QDate::currentDate().year())));
    EXPECT_EQ(lines[5], rule);
    EXPECT_EQ(lines[6], "");
    EXPECT_EQ(lines[7], "Built on       : Jul 26 2011 14:49:54");
    EXPECT_TRUE(QRegularExpression("^Generated on   : [A-Z][a-z]{2} \\d\\d \\d{4} "
                                   "\\d\\d:\\d\\d:\\d\\d [AP]M$")
                    .match(lines[8])
                    .hasMatch())
        << lines[8].toStdString();
    EXPECT_EQ(lines[9], "Version        : 2.0.7.2");
    // A line with an empty label is padded with spaces to the same ": " column as the labelled
    // lines.
    EXPECT_TRUE(lines[10].startsWith("               : "));
    EXPECT_EQ(lines[11], rule);
}

TEST(LogManager, headerWithoutTitleOrFile) {
    // An untitled header names the file "Log File" and leaves out empty values.
    FileLog f;
    const QByteArray before = f.content();
    CaptureStdout();
    // An empty title prints no console line at all.
    f.log->writeHeader("", "", "");
    EXPECT_EQ(GetCapturedStdout(), "");
    const QString added = QString::fromUtf8(f.content().mid(before.size()));
    EXPECT_TRUE(added.contains("\r\nLog File\r\n"));
    EXPECT_FALSE(added.contains("Built on"));
    EXPECT_FALSE(added.contains("Version        :"));

    // Without a folder only the console line appears.
    LogManager consoleOnly;
    // With no folder, the header goes only to the console and the file name stays empty.
    CaptureStdout();
    consoleOnly.writeHeader("Title", "1", "now");
    EXPECT_NE(GetCapturedStdout().find("Title started."), std::string::npos);
    EXPECT_EQ(consoleOnly.fileName(), "");
}

TEST(LogManager, keepsTheNewestSevenFilesOfItsOwnBaseName) {
    QTemporaryDir dir;
    QStringList old;
    for (int day = 1; day <= 8; ++day)
        old << QString("Quorvex-host-1-2020-01-%1.log").arg(day, 2, 10, QChar('0'));
    for (const QString& name : old)
        touch(dir.filePath(name));
    // Another school whose number starts the same way, and an unrelated file.
    touch(dir.filePath("Quorvex-host-10-2020-01-01.log"));
    touch(dir.filePath("Quorvex-host-1-notes.log"));

    CaptureStdout();
    LogManager log("Quorvex", "Quorvex-host-1", dir.path());
    GetCapturedStdout();

    // Eight dated files plus today's makes nine, and seven are kept, so days 01 and 02 are
    // removed. The "-10-" school and the "-notes" file are not dated files of this base name, so
    // they stay. Sorting matches the QDir::Name order.
    QStringList expected = old.mid(2);
    expected << todaysName("Quorvex-host-1") << "Quorvex-host-10-2020-01-01.log"
             << "Quorvex-host-1-notes.log";
    expected.sort();
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files, QDir::Name), expected);
}

TEST(LogManager, setUpFailures) {
    QTemporaryDir dir;
    {
        // No base name: nothing is created.
        LogManager log;
        // The console output of the failed set-up is captured and discarded.
        CaptureStdout();
        log.setFolder(dir.path());
        EXPECT_FALSE(log.setupLogFile());
        GetCapturedStdout();
        EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
    }
    {
        // The folder is a plain file: the file cannot be opened.
        touch(dir.filePath("blocked"));
        CaptureStdout();
        // Here the folder path is a regular file, so the constructor reports an Error on the
        // console.
        LogManager log("Quorvex", "Quorvex-host-1", dir.filePath("blocked"));
        const std::string out = GetCapturedStdout();
        EXPECT_NE(out.find("log\tError        \t"), std::string::npos) << out;
        EXPECT_NE(out.find("cannot be opened."), std::string::npos) << out;
        CaptureStdout();
        // Level 8 never reaches the console, and with no file open this line leaves no output
        // anywhere.
        log.log(8, "dropped", "M");
        EXPECT_EQ(GetCapturedStdout(), "");
    }
}

TEST(LogManager, reopeningAppendsToTodaysFile) {
    QTemporaryDir dir;
    CaptureStdout();
    {
        // Leaving the scope destroys the first manager and closes the file before the second one
        // opens it. The second manager must append to the same day's file rather than truncate it.
        LogManager first("Quorvex", "Quorvex-host-1", dir.path());
        first.log(8, "first run", "M");
    }
    LogManager second("Quorvex", "Quorvex-host-1", dir.path());
    second.log(8, "second run", "M");
    GetCapturedStdout();
    const QByteArray content = readAll(dir.filePath(todaysName("Quorvex-host-1")));
    EXPECT_TRUE(content.contains("first run"));
    EXPECT_TRUE(content.contains("second run"));
}
