// DefaultsTest: the defaults command's reasons in the log, the data folder rule, and the file
// reader.
#include "SISConfig.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "HLConfigReader.h"
#include "SISMessageWriter.h"

namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

// A framework object that records what it logs and what the host receives.
class TestConfig : public SISConfig {
public:
    // Clears the shared message writer so messages from earlier tests do not carry over. The short
    // names are set before setupFramework, and the signal connections afterwards.
    TestConfig() {
        SISMessageWriter::instance()->clearMessages();
        bridgeShortName_ = "Test";
        oldShortName_ = "Quorvex";
        setupFramework();
        // Each log line is recorded as "<level> <message>"; the third argument is dropped.
        connect(this, &SISConfig::writeLog, this, [this](int level, QString message, QString) {
            logged << QString::number(level) + " " + message;
        });
        connect(this, &SISConfig::writeProgress, this, [this](QString type, int total) {
            // A total of -1 adds no number. For example, "end_progress" is recorded bare, while a
            // total of 2 gives "start_progress 2".
            host << type + (total == -1 ? QString() : " " + QString::number(total));
        });
        connect(this, &SISConfig::writeSetting, this, [this](QString type, int) { host << type; });
    }

    int testGroup(const QString&, QString&) override { return 0; }
    // Records each configuration between its start_setting and end_setting entries, so the order
    // of blocks can be checked.
    void bridgeDefaults(const QDomElement& schoolConf) override {
        host << "conf " + schoolConf.attribute("SchoolNumber");
    }

    // Stores the value as though --path had been given on the command line.
    void setPath(const QString& path) { optionValues_["path"] = path; }
    // Leaves the name null, not empty. dataFolderRule shows the two are treated differently.
    void clearShortName() { oldShortName_ = QString(); }
    // Standard output is captured and thrown away. Only the signal records are checked.
    int run() {
        CaptureStdout();
        const int result = commandDefaults();
        GetCapturedStdout();
        return result;
    }
    QString dataPath() {
        CaptureStdout();
        const QString path = AppDataPath();
        GetCapturedStdout();
        return path;
    }

    QStringList logged;
    QStringList host;
};

// Sets XDG_DATA_HOME for one test and restores it.
class DataHome {
public:
    // Saves the previous value, which the destructor writes back.
    explicit DataHome(const QString& folder) : old_(qgetenv("XDG_DATA_HOME")) {
        qputenv("XDG_DATA_HOME", folder.toUtf8());
    }
    ~DataHome() { qputenv("XDG_DATA_HOME", old_); }

private:
    QByteArray old_;
};

void writeFile(const QString& name, const QByteArray& content) {
    QFile file(name);
    // Truncate makes each rewrite replace the whole file. The shrink test depends on the old,
    // longer content being gone.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << name.toStdString();
    file.write(content);
}

const QStringList emptyBracket = {"start_progress 0", "end_progress"};

// Each failure: an empty progress bracket, result 1, and its reason in the
// log at its level (4 Warning, 8 Debug).
TEST(Defaults, failureReasons) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString fifo = tmp.filePath("fifo.xml");
    // A named pipe is reported as not opened, just like a missing file, and the test does not hang
    // on it.
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

    struct Case {
        const char* name;
        QByteArray content; // null: use the name as it is
        QString reason;     // "FILE" stands for the file's name
    };
    const Case cases[] = {
        {"missing.xml", QByteArray(), "4 Could not open: FILE"},
        {"", QByteArray(), "4 Could not open: FILE"}, // the folder itself
        {"fifo.xml", QByteArray(), "4 Could not open: FILE"},
        {"empty.xml", "", "8 XML parse error at line 1, column 0: Premature end of document."},
        {"badTag.xml", "<HLSchoolConfFile>\n  <HLSchoolConf></Other>\n</HLSchoolConfFile>",
         "8 XML parse error at line 2, column 24: Opening and ending tag mismatch."},
        {"otherRoot.xml", "<Root/>", "8 The file is not a valid HLConfig.xml file.  May be empty."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = tmp.filePath(c.name);
        if (!c.content.isNull())
            writeFile(file, c.content);
        // A fresh object per case keeps logs and host lines apart.
        TestConfig config;
        config.setPath(file);
        EXPECT_EQ(config.run(), 1);
        EXPECT_EQ(config.host, emptyBracket);
        EXPECT_TRUE(config.logged.contains(QString(c.reason).replace("FILE", file)))
            << config.logged.join("\n").toStdString();
    }
}

TEST(Defaults, blocksInDocumentOrder) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString file = tmp.filePath("HLConfig.xml");
    writeFile(file, "<HLSchoolConfFile><HLSchoolConf SchoolNumber=\"1\"/><x><HLSchoolConf "
                    "SchoolNumber=\"2\"/></x></HLSchoolConfFile>");
    TestConfig config;
    config.setPath(file);
    EXPECT_EQ(config.run(), 0);
    EXPECT_EQ(config.host,
              (QStringList{"start_progress 2", "start_setting", "conf 1", "end_setting",
                           "start_setting", "conf 2", "end_setting", "end_progress"}));
    // On success the path that was read is logged at level 8.
    EXPECT_TRUE(config.logged.contains("8 Path to HLConfig.xml: " + file));
}

// A data folder that cannot exist: the climb ends at the root folder.
TEST(Defaults, searchFailsAtTheRoot) {
    // A folder below /proc cannot be created. The search climbs upward from it and gives up at
    // "/", as the second message shows.
    const DataHome home("/proc/qvx-no-such-folder");
    TestConfig config;
    EXPECT_EQ(config.run(), 1);
    EXPECT_EQ(config.host, emptyBracket);
    EXPECT_TRUE(
        config.logged.contains("4 appPath: /proc/qvx-no-such-folder doesn't exist or is blank"))
        << config.logged.join("\n").toStdString();
    EXPECT_TRUE(config.logged.contains("8 Cannot find AppDataPath: /"))
        << config.logged.join("\n").toStdString();
}

TEST(Defaults, dataFolderRule) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString base = tmp.filePath("data/share");
    const DataHome home(base);
    {
        TestConfig config;
        // With the short name set, the data path is the per-user data folder plus the vendor
        // folder and that name.
        EXPECT_EQ(config.dataPath(), base + "/Hollimar/Quorvex");
        EXPECT_TRUE(QFileInfo(base).isDir()) << "the per-user data folder is created";
        EXPECT_EQ(config.logged.last(), "4 appPath: " + base + "/Hollimar/Quorvex");
    }
    {
        // A name never set is not the same as an empty one.
        TestConfig config;
        config.clearShortName();
        // A null name gives just the vendor folder with a trailing slash, and a level 3 message.
        EXPECT_EQ(config.dataPath(), base + "/Hollimar/");
        EXPECT_EQ(config.logged.last(),
                  "3 oldShortName_ not defined, please set in BridgeBase, will try from base");
    }
    {
        writeFile(tmp.filePath("plain"), "x");
        // A plain file as parent makes the folder impossible to create. The path is still returned
        // unchanged, with a level 4 warning.
        const DataHome blocked(tmp.filePath("plain/share"));
        TestConfig config;
        EXPECT_EQ(config.dataPath(), tmp.filePath("plain/share"));
        EXPECT_EQ(config.logged.last(),
                  "4 appPath: " + tmp.filePath("plain/share") + " doesn't exist or is blank");
    }
}

// The file changes between the check and the reading: only whole
// configurations are handed out, and the shortfall is reported.
TEST(HLConfigReader, fileShrinksBetweenReadings) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString file = tmp.filePath("HLConfig.xml");
    writeFile(file, "<HLSchoolConfFile><HLSchoolConf SchoolNumber=\"1\"/><HLSchoolConf "
                    "SchoolNumber=\"2\"/><HLSchoolConf SchoolNumber=\"3\"/></HLSchoolConfFile>");
    HLConfigReader reader(file);
    // check announces 3 configurations. The file is then cut to one, so readConfigurations hands
    // out that one and returns false for the shortfall.
    ASSERT_EQ(reader.check(), HLConfigReader::Ok);
    EXPECT_EQ(reader.count(), 3);

    writeFile(file, "<HLSchoolConfFile><HLSchoolConf SchoolNumber=\"9\"/></HLSchoolConfFile>");
    QStringList seen;
    EXPECT_FALSE(reader.readConfigurations(
        [&](const QDomElement& e) { seen << e.attribute("SchoolNumber"); }));
    EXPECT_EQ(seen, QStringList{"9"});
}

// Growth is cut at the announced number.
TEST(HLConfigReader, fileGrowsBetweenReadings) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString file = tmp.filePath("HLConfig.xml");
    writeFile(file, "<HLSchoolConfFile><HLSchoolConf SchoolNumber=\"1\"/></HLSchoolConfFile>");
    HLConfigReader reader(file);
    ASSERT_EQ(reader.check(), HLConfigReader::Ok);
    // The file grows to two configurations after check announced one. Only the first is handed
    // out, and the result is still true.
    writeFile(file, "<HLSchoolConfFile><HLSchoolConf SchoolNumber=\"7\"/><HLSchoolConf "
                    "SchoolNumber=\"8\"/></HLSchoolConfFile>");
    QStringList seen;
    EXPECT_TRUE(reader.readConfigurations(
        [&](const QDomElement& e) { seen << e.attribute("SchoolNumber"); }));
    EXPECT_EQ(seen, QStringList{"7"});
}

} // namespace
