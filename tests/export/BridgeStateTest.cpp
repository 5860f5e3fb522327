// Bridge state file: exact bytes, readers, the change check and the removal of old files.
#include "TestWriter.h"

#include "BridgeStateFile.h"
#include "XException.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

// Each test gets a fresh temporary folder as the import folder and a writer that already holds one
// fixed identity, so a state file saved by it is the baseline the other writers are compared with.
class BridgeStateTest : public ::testing::Test {
protected:
    // The folder is set before Configure because Configure copies it into hdeFolder; the assertion
    // stops the test before a path of an invalid temporary folder is used.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        folder = FolderSpec(dir.path());
        Configure(writer);
    }

    // Fresh writers in the tests go through this too, so an unchanged run has the same identity as
    // the saved one. The dates pair with the expected text as day, year, month: makeDate(26, 2011,
    // 7) is saved as 25-Jul-2011, one day back.
    void Configure(TestWriter& w) {
        w.hdeFolder = folder;
        w.params["bridgeVersion_"] = "2.1.0.7";
        w.sisName = "Quorvex";
        w.schoolNumber = "0042";
        w.district = "east";
        w.schoolYear = "2011";
        w.masterFolder.set("/data/");
        w.overlapDays = "14";
        w.updateDate = makeDate(26, 2011, 7);
        w.updateDateTime.date = makeDate(26, 2011, 7);
        w.updateDateTime.time = makeTime(14, 5, 9);
    }

    // Raw bytes are compared so that tag order, CRLF line ends and empty attributes all count.
    std::string StateBytes() const { return ReadBytes(dir.path() + "/SchoolConfig.xml"); }

    QTemporaryDir dir;
    XSpec folder;
    TestWriter writer;
};

// Tags are sorted byte by byte (LastDSN before LastDistrict), every line ends in CRLF and unset
// values are written as empty attributes. Configure sets neither the DSN nor the log level, so
// QuorvexTest and 7 come from TestWriter itself. Both the date and the date part of the stamp are
// 25 Jul, one day before the configured 26.
const char* const savedState = "<SchoolConfig>\r\n"
                               "<GlobalFolder GlobalFolderValue=\"\"/>\r\n"
                               "<LastBridgeLogLevel LastBridgeLogLevelValue=\"7\"/>\r\n"
                               "<LastBridgeVersion LastBridgeVersionValue=\"2.1.0.7\"/>\r\n"
                               "<LastDSN LastDSNValue=\"QuorvexTest\"/>\r\n"
                               "<LastDistrict LastDistrictValue=\"east\"/>\r\n"
                               "<LastMasterFile LastMasterFileValue=\"\"/>\r\n"
                               "<LastMasterFolder LastMasterFolderValue=\"/data/\"/>\r\n"
                               "<LastSchoolNumber LastSchoolNumberValue=\"0042\"/>\r\n"
                               "<LastSchoolYear LastSchoolYearValue=\"2011\"/>\r\n"
                               "<LastSecurityFile LastSecurityFileValue=\"\"/>\r\n"
                               "<OverlapInDays OverlapValue=\"14\"/>\r\n"
                               "<SIS SISValue=\"Quorvex\"/>\r\n"
                               "<UpdateDate UpdateDateValue=\"25-Jul-2011\"/>\r\n"
                               "<UpdateDateTime UpdateDateTimeValue=\"25-Jul-2011 14:05:09\"/>\r\n"
                               "</SchoolConfig>\r\n";

TEST_F(BridgeStateTest, SavedFileHasTheExactLayoutAndReadsBack) {
    writer.SaveBridgeState();
    EXPECT_EQ(savedState, StateBytes());
    // Saving leaves the loaded entries empty and moves the writer's own updateDate to the saved
    // day as well.
    EXPECT_EQ(0, writer.schoolConfigEntries.count());
    EXPECT_EQ(makeDate(25, 2011, 7), writer.updateDate);

    EXPECT_EQ(makeDate(25, 2011, 7), BridgeStateFile::ReadUpdateDate(folder));
    const XDateTime stamp = BridgeStateFile::ReadUpdateDateTime(folder);
    EXPECT_EQ(makeDate(25, 2011, 7), stamp.date);
    EXPECT_EQ(makeTime(14, 5, 9), stamp.time);
    EXPECT_STREQ("14", BridgeStateFile::ReadOverlapInDays(folder).c_str());
    // An empty GlobalFolder reads as empty text, with no slash added as there is for a set one.
    EXPECT_STREQ("", BridgeStateFile::ReadGlobalFolder(folder).text());

    // Empty values count as entries: an unchanged run sees no change.
    writer.LoadBridgeState(folder, writer.schoolConfigEntries);
    // One entry per tag of savedState, the three empty ones included.
    EXPECT_EQ(14, writer.schoolConfigEntries.count());
    // The writer's updateDate has moved since the save, yet no change is seen, because only the
    // identity is compared.
    EXPECT_FALSE(writer.BridgeConfigurationChanged(folder));
}

// Every case has to fall back to the defaults: -1 for the date, an unset stamp, an empty overlap
// and a changed configuration.
TEST_F(BridgeStateTest, ReadersGiveDefaultsForMissingOrForeignFiles) {
    const struct {
        const char* name;
        const char* content;
    } cases[] = {
        {"no file", nullptr},
        {"another root tag", "<Other>\r\n<UpdateDate UpdateDateValue=\"25-Jul-2011\"/>\r\n"},
        {"wrong attribute", "<SchoolConfig>\r\n<UpdateDate Value=\"25-Jul-2011\"/>\r\n"},
        {"unreadable date", "<SchoolConfig>\r\n<UpdateDate UpdateDateValue=\"someday\"/>\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removing the file first keeps one case's file from leaking into the next; the "no file"
        // case depends on it.
        QFile::remove(dir.path() + "/SchoolConfig.xml");
        if (c.content)
            WriteBytes(dir.path() + "/SchoolConfig.xml", c.content);
        EXPECT_EQ(-1, BridgeStateFile::ReadUpdateDate(folder));
        EXPECT_FALSE(BridgeStateFile::ReadUpdateDateTime(folder).isSet());
        EXPECT_TRUE(BridgeStateFile::ReadOverlapInDays(folder).isEmpty());
        // A state file that is missing or cannot be used counts as a changed configuration.
        EXPECT_TRUE(writer.BridgeConfigurationChanged(folder));
    }
    // Reading never creates the file.
    QFile::remove(dir.path() + "/SchoolConfig.xml");
    BridgeStateFile::ReadUpdateDate(folder);
    EXPECT_FALSE(QFileInfo::exists(dir.path() + "/SchoolConfig.xml"));
}

// The overlap is the number of its leading digits. One that is negative,
// too large or has no digits would skip or overrun the re-read of
// attendance; it reads as absent, so the default applies.
TEST_F(BridgeStateTest, OnlyAPlainSmallOverlapIsRead) {
    // An accepted value comes back exactly as stored, trailing text included, e.g. "3 days" or
    // "1e3". Values of 10000 and above, signed values and values with no digits come back empty.
    const struct {
        const char* stored;
        const char* read;
    } cases[] = {
        {"0", "0"},           {"14", "14"},   {"9999", "9999"}, {"10000", ""},
        {"99999999999", ""},  {"-14", ""},    {"+14", ""},      {" 14", " 14"},
        {"3 days", "3 days"}, {"1e3", "1e3"}, {"days", ""},     {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        // Each case overwrites the whole file with a closed SchoolConfig holding just the one
        // OverlapInDays tag.
        WriteBytes(dir.path() + "/SchoolConfig.xml",
                   std::string("<SchoolConfig>\r\n<OverlapInDays OverlapValue=\"") + c.stored +
                       "\"/>\r\n</SchoolConfig>\r\n");
        EXPECT_STREQ(c.read, BridgeStateFile::ReadOverlapInDays(folder).c_str());
    }
}

// The processing instruction is skipped, the second OverlapInDays (3) replaces the first (14), and
// the global folder gains a trailing slash.
TEST_F(BridgeStateTest, LaterTagsOverrideEarlierOnes) {
    WriteBytes(dir.path() + "/SchoolConfig.xml",
               "<SchoolConfig>\r\n<?note?>\r\n<OverlapInDays OverlapValue=\"14\"/>\r\n"
               "<OverlapInDays OverlapValue=\"3\"/>\r\n<GlobalFolder "
               "GlobalFolderValue=\"/srv/global\"/>\r\n</SchoolConfig>\r\n");
    EXPECT_STREQ("3", BridgeStateFile::ReadOverlapInDays(folder).c_str());
    EXPECT_STREQ("/srv/global/", BridgeStateFile::ReadGlobalFolder(folder).text());
}

// The case names show what counts. Letter case is ignored (EAST equals east). The check stops at
// the first difference, and the district is checked before the year, so only the district is
// reported. The fields that are only remembered never count.
TEST_F(BridgeStateTest, ChangeCheckComparesTheIdentityWithoutLetterCase) {
    const struct {
        const char* name;
        std::function<void(TestWriter&)> change;
        bool changed;
        // The case names show how the detail reads: an empty old value prints as nothing, e.g.
        // "Old= new=/data/system.mdw".
        QString detail; // the only level 7 line expected, empty for none
    } cases[] = {
        {"nothing", [](TestWriter&) {}, false, ""},
        {"district letter case", [](TestWriter& w) { w.district = "EAST"; }, false, ""},
        {"district and year: first difference only",
         [](TestWriter& w) {
             w.district = "west";
             w.schoolYear = "2012";
         },
         true, "District Changed. Old=east new=west"},
        {"year", [](TestWriter& w) { w.schoolYear = "2012"; }, true,
         "Year Changed. Old=2011 new=2012"},
        {"data source", [](TestWriter& w) { w.dataSourceName = "Other"; }, true,
         "DSN Changed. Old=QuorvexTest new=Other"},
        {"bridge version", [](TestWriter& w) { w.params["bridgeVersion_"] = "2.2"; }, true,
         "Version Changed. Old=2.1.0.7 new=2.2"},
        {"master folder", [](TestWriter& w) { w.masterFolder.set("/other/"); }, true,
         "MasterFolder Changed. Old=/data/ new=/other/"},
        {"security file", [](TestWriter& w) { w.securityFile.set("/data/system.mdw"); }, true,
         "Security File Changed. Old= new=/data/system.mdw"},
        {"school", [](TestWriter& w) { w.schoolNumber = "7"; }, true,
         "School Changed. Old=0042 new=7"},
        {"SIS", [](TestWriter& w) { w.sisName = "Other"; }, true,
         "SIS Changed. Old=Quorvex new=Other"},
        {"remembered only",
         [](TestWriter& w) {
             w.overlapDays = "3";
             w.globalFolder.set("/srv/global/");
             w.updateDate = 5;
             w.updateDateTime = XDateTime();
         },
         false, ""},
    };
    // The file is saved once. Every later case still expects the Configure values as Old, e.g.
    // 2011 after a case that used 2012, so the check must leave the file as it is.
    writer.SaveBridgeState();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh writer per case keeps the level 7 messages of earlier cases out of Messages.
        TestWriter current;
        Configure(current);
        c.change(current);
        EXPECT_EQ(c.changed, current.BridgeConfigurationChanged(folder));
        const std::vector<QString> info = current.Messages(7);
        if (c.detail.isEmpty()) {
            EXPECT_TRUE(info.empty());
        } else {
            ASSERT_EQ(1u, info.size());
            EXPECT_EQ(c.detail, info[0]);
        }
    }
}

// With the SIS line cut out, 13 entries load; a missing entry means changed but gives no level 7
// detail line.
TEST_F(BridgeStateTest, IncompleteStateCountsAsChangeWithoutDetail) {
    writer.SaveBridgeState();
    std::string bytes = StateBytes();
    const std::string line = "<SIS SISValue=\"Quorvex\"/>\r\n";
    bytes.erase(bytes.find(line), line.size());
    WriteBytes(dir.path() + "/SchoolConfig.xml", bytes);
    TestWriter current;
    Configure(current);
    EXPECT_TRUE(current.BridgeConfigurationChanged(folder));
    EXPECT_EQ(13, current.schoolConfigEntries.count());
    EXPECT_TRUE(current.Messages(7).empty());
}

// The saved date is one day before updateDate. When updateDate is -1 or 0, it is one day before
// the date of the stamp: 10 Oct becomes 09-Oct-2011.
TEST_F(BridgeStateTest, EachSaveStepsTheUpdateDateBackOneDay) {
    const struct {
        const char* name;
        int updateDate;
        XDateTime stamp;
        const char* saved;
    } cases[] = {
        {"update date",
         makeDate(25, 2011, 7),
         {makeDate(25, 2011, 7), makeTime(9, 0, 0)},
         "24-Jul-2011"},
        {"no update date: the date of the stamp", -1, {makeDate(10, 2011, 10), -1}, "09-Oct-2011"},
        {"day 0 counts as none", 0, {makeDate(10, 2011, 10), 0}, "09-Oct-2011"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writer.updateDate = c.updateDate;
        writer.updateDateTime = c.stamp;
        writer.SaveBridgeState();
        EXPECT_NE(std::string::npos,
                  StateBytes().find(std::string("<UpdateDate UpdateDateValue=\"") + c.saved));
    }

    // Two runs without attendance: each moves the saved day back by one.
    QFile::remove(dir.path() + "/SchoolConfig.xml");
    // The loop below mimics separate runs, each reading the date that the previous one saved.
    writer.updateDate = makeDate(25, 2011, 7);
    for (const char* expected : {"24-Jul-2011", "23-Jul-2011"}) {
        TestWriter run;
        Configure(run);
        run.updateDate = BridgeStateFile::ReadUpdateDate(folder);
        // On the first pass the file was removed, so the reader gives -1 and the run starts from
        // 25 Jul. It saves 24; the second run reads 24 and saves 23.
        if (run.updateDate == -1)
            run.updateDate = makeDate(25, 2011, 7);
        run.updateDateTime = BridgeStateFile::ReadUpdateDateTime(folder);
        run.SaveBridgeState();
        // A run that starts from a date read back from the file never writes an empty UpdateDate.
        EXPECT_EQ(std::string::npos, StateBytes().find("UpdateDateValue=\"\""));
        EXPECT_NE(std::string::npos,
                  StateBytes().find(std::string("<UpdateDate UpdateDateValue=\"") + expected));
    }
}

//! Records the cache hooks instead of touching a cache.
class CacheHookWriter : public TestWriter {
public:
    // Hook calls in the order made, so tests can check the order too.
    std::vector<std::string> calls;
    // The value SetAttendanceDatabase returns, standing for whether the cache could be opened.
    bool cacheOpens = true;
    void DeleteCacheDatabase() override {
        calls.push_back("delete");
        // The base cleanup still runs after the call is recorded.
        TestWriter::DeleteCacheDatabase();
    }
    bool SetAttendanceDatabase(const XSpec& folder) override {
        calls.push_back(std::string("open ") + folder.text());
        return cacheOpens;
    }
    void DropCacheTable(const XString& table) override {
        calls.push_back(std::string("drop ") + table.c_str());
    }
};

// Leftovers are update files ending in .HDU in any letter case, the state file, the PAT and DAT
// folders with everything below them, names starting with AATP or AATD in any case, and
// Attendance/Attendance.db. What stays shows the limits: .hdux differs, and Keep/AATP3.txt sits
// below the top level.
TEST_F(BridgeStateTest, ChangedConfigurationRemovesEveryLeftover) {
    const QString root = dir.path() + "/import";
    const QStringList leftovers = {
        "Update 20110725101010.HDU",
        "old.hdu",
        "SchoolConfig.xml",
        "PAT/a.txt",
        "PAT/deep/b.txt",
        "DAT/c.txt",
        "AATP1/x.txt",
        "aatp2.dat",
        "AATDsched/y/z.txt",
        "AATD",
        "Attendance/Attendance.db",
    };
    const QStringList kept = {
        "Students.hef", "QuorvexSIS.HDE", "notes.hdux", "Keep/AATP3.txt", "Attendance/other.txt",
    };
    // Both lists go into the folder, so one run shows what is removed and what stays.
    for (const QString& name : leftovers + kept)
        WriteBytes(root + "/" + name, "x");
    // Only the import folder is cleaned, never the folder above it.
    WriteBytes(dir.path() + "/PAT/outside.txt", "x");
    // An empty global folder that exists, needed for the second half.
    QDir().mkpath(dir.path() + "/global");

    CacheHookWriter w;
    Configure(w);
    w.hdeFolder = FolderSpec(root);
    w.globalFolder = FolderSpec(dir.path() + "/global");
    // The import folder has no state file, so StartWriter sees a change, logs it with the folder,
    // clears the leftovers and resets updateDate to -1.
    w.StartWriter();

    EXPECT_TRUE(w.Logged("Bridge Configuration Changed."));
    EXPECT_TRUE(w.Logged("Import Folder: " + root + "/"));
    EXPECT_EQ(-1, w.updateDate);
    for (const QString& name : leftovers)
        EXPECT_FALSE(QFileInfo::exists(root + "/" + name)) << name;
    for (const char* name : {"PAT", "DAT", "AATP1", "AATDsched"})
        EXPECT_FALSE(QFileInfo::exists(root + "/" + name)) << name;
    for (const QString& name : kept)
        EXPECT_TRUE(QFileInfo::exists(root + "/" + name)) << name;
    EXPECT_TRUE(QFileInfo::exists(dir.path() + "/PAT/outside.txt"));

    // StartWriter reads the global folder of the state file, which was absent.
    const std::vector<std::string> expected = {"delete"};
    EXPECT_EQ(expected, w.calls);

    // With a global folder that exists, the cache tables there are dropped.
    CacheHookWriter again;
    Configure(again);
    again.hdeFolder = FolderSpec(root);
    again.globalFolder = FolderSpec(dir.path() + "/global");
    // Called directly with a global folder that exists, the cleanup deletes the cache, opens the
    // global folder (trailing slash added) and then drops PERIOD_ATT before DAILY_ATT.
    again.DeleteUpdateFiles(again.hdeFolder);
    const std::vector<std::string> dropped = {"delete",
                                              "open " + (dir.path() + "/global/").toStdString(),
                                              "drop PERIOD_ATT", "drop DAILY_ATT"};
    EXPECT_EQ(dropped, again.calls);
}

// With a state file that matches, StartWriter keeps the update files and the updateDate read from
// the file, rather than resetting it to -1.
TEST_F(BridgeStateTest, UnchangedConfigurationKeepsTheUpdateFiles) {
    writer.SaveBridgeState();
    WriteBytes(dir.path() + "/old.hdu", "x");
    TestWriter run;
    Configure(run);
    run.updateDate = BridgeStateFile::ReadUpdateDate(folder);
    run.StartWriter();
    EXPECT_TRUE(run.Logged("Bridge Configuration Did Not Change."));
    EXPECT_TRUE(QFileInfo::exists(dir.path() + "/old.hdu"));
    EXPECT_EQ(makeDate(25, 2011, 7), run.updateDate);
}

// EndExtraction with a table still open writes the same bytes as SaveBridgeState, clears the
// headers and ends the progress with two fixed lines.
TEST_F(BridgeStateTest, EndExtractionSavesAndReportsCompletion) {
    writer.StartTable("Students", "Students.hef");
    writer.EndExtraction();
    EXPECT_EQ(savedState, StateBytes());
    EXPECT_EQ(0, writer.headers.count());
    // The ASSERT keeps the size - 2 index below from reading out of range.
    ASSERT_GE(writer.progress.size(), 2u);
    EXPECT_EQ("inc Export complete.", writer.progress[writer.progress.size() - 2]);
    EXPECT_EQ("bridge_complete -1", writer.progress.back());
}

} // namespace

namespace {

TEST(DeleteHDEFiles, RemovesOnlyMasterFilesOfTheImportFolder) {
    QTemporaryDir dir;
    for (const char* name : {"QuorvexSIS.HDE", "old.hde", "Students.hef", "Sub/inner.hde"})
        WriteBytes(dir.path() + "/" + name, "x");
    TestWriter task;
    task.hdeFolder = FolderSpec(dir.path());
    task.DeleteHDEFiles();
    EXPECT_FALSE(QFileInfo::exists(dir.path() + "/QuorvexSIS.HDE"));
    EXPECT_FALSE(QFileInfo::exists(dir.path() + "/old.hde"));
    EXPECT_TRUE(QFileInfo::exists(dir.path() + "/Students.hef"));
    EXPECT_TRUE(QFileInfo::exists(dir.path() + "/Sub/inner.hde"));
}

} // namespace
