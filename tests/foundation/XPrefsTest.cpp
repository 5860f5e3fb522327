// Tests of XPrefs: per-user before per-machine, writes to both, the per-user file on open.
#include "XPrefs.h"

#include "TempFolder.h"
#include "XException.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

// The last segment of the key names the INI section, and the two segments before it become the
// folder and file name under each root, as userIni shows.
const char* const kKey = "Software\\Veltrana Software\\Hollimar Vantrel\\HLQuorvex";

class XPrefsTest : public ::testing::Test {
protected:
    // setRoots points the per-user and per-machine roots at temporary folders. TearDown passes
    // nulls so that other tests get the default roots back.
    void SetUp() override { XPrefs::setRoots(user.path().c_str(), machine.path().c_str()); }
    void TearDown() override { XPrefs::setRoots(nullptr, nullptr); }

    std::string userIni() const { return user / "Veltrana Software/Hollimar Vantrel.ini"; }
    std::string machineIni() const { return machine / "Veltrana Software/Hollimar Vantrel.ini"; }

    TempFolder user;
    TempFolder machine;
};

class SchoolPrefs : public XPrefs {
public:
    SchoolPrefs() : XPrefs(kKey, XVersion::parse("1.0.0.0")) {}
    struct Nth : XPrefItem {
        Nth(XPrefs* owner) : XPrefItem(owner, "SchoolNth") {}
        // readInt is given the current value as its default, so a missing entry leaves the item
        // unchanged.
        void load() override { value = owner()->readInt(valueName().c_str(), value); }
        void save() override { owner()->writeInt(valueName().c_str(), value); }
        int value = 0;
    } nth{this};
};

} // namespace

TEST_F(XPrefsTest, openForReadingCreatesTheUserLevelOnly) {
    XPrefs prefs(kKey, 0);
    // Opening for reading creates an empty per-user file but no per-machine file.
    EXPECT_TRUE(prefs.open(XPrefs::ReadAccess));
    prefs.close();
    EXPECT_TRUE(std::filesystem::is_regular_file(userIni()));
    EXPECT_FALSE(std::filesystem::exists(machineIni()));
    EXPECT_EQ(std::string(XPrefs::userFile(kKey).c_str()), userIni());
}

TEST_F(XPrefsTest, readsFallBackFromUserToMachine) {
    // The 99 under [Other] is never seen, because only the key's own section is read.
    TempFolder::writeFile(machineIni(), "[HLQuorvex]\nSchoolNth=7\nOnlyMachine=8\nName=Machine\n"
                                        "[Other]\nSchoolNth=99\n");
    TempFolder::writeFile(userIni(), "[HLQuorvex]\nSchoolNth=3\nNotANumber=abc\n");
    XPrefs prefs(kKey, 0);
    prefs.open(XPrefs::ReadAccess);
    // The machine level counts as open because its file already exists.
    EXPECT_TRUE(prefs.isMachineLevelOpen());
    struct Case {
        const char* name;
        int expected;
    } cases[] = {
        {"SchoolNth", 3},   // both levels: the user wins
        {"OnlyMachine", 8}, // machine only
        {"Missing", -5},    // neither: the default
        {"NotANumber", -5}, // not an integer anywhere
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(prefs.readInt(c.name, -5), c.expected);
    }
    EXPECT_EQ(prefs.readString("Name"), "Machine");
    EXPECT_EQ(prefs.readString("Missing"), "");
    prefs.close();
}

TEST_F(XPrefsTest, writesReachBothLevelsAndKeep8BitText) {
    // The machine folder is created first so that the machine level opens for writing.
    std::filesystem::create_directories(machine / "Veltrana Software");
    {
        XPrefs prefs(kKey, 0);
        prefs.open(XPrefs::WriteAccess);
        ASSERT_TRUE(prefs.isMachineLevelOpen());
        prefs.writeInt("SchoolNth", 4);
        prefs.writeString("Name", "Caf\xe9 \x80");
        prefs.close();
    }
    EXPECT_NE(TempFolder::readFile(machineIni()).find("SchoolNth=4"), std::string::npos);
    // With the user file removed, the 4 and the 8-bit name read next can only come from the
    // machine file. This shows each write reached both levels with its bytes unchanged.
    std::filesystem::remove(userIni());
    XPrefs prefs(kKey, 0);
    prefs.open(XPrefs::ReadAccess); // the user file is new and empty again
    EXPECT_EQ(prefs.readInt("SchoolNth", 0), 4);
    EXPECT_EQ(prefs.readString("Name"), "Caf\xe9 \x80");
}

TEST_F(XPrefsTest, versionsAndLoadOrSaveAll) {
    XPrefs plain(kKey, 0);
    XVersion stored;
    // plain is never opened here. A missing entry leaves stored as it was.
    plain.readVersion("Version", stored);
    EXPECT_EQ(stored.value(), 0u); // nothing stored: unchanged
    plain.writeVersion("Version", XVersion("2.1.0.0"));
    plain.readVersion("Version", stored);
    EXPECT_STREQ(stored.format().c_str(), "2.1.0.0");

    SchoolPrefs saved;
    saved.nth.value = 6;
    saved.loadOrSaveAll(true); // stores the current version 1.0.0.0 with the items
    SchoolPrefs loaded;
    loaded.loadOrSaveAll(false);
    EXPECT_EQ(loaded.nth.value, 6);
    EXPECT_STREQ(loaded.version().format().c_str(), "1.0.0.0");

    plain.writeVersion("Version", XVersion("0.9.0.0")); // another layout: items skipped
    SchoolPrefs older;
    older.loadOrSaveAll(false);
    EXPECT_EQ(older.nth.value, 0);
}

TEST_F(XPrefsTest, unwritableUserLevelRaisesTheSystemText) {
    // root ignores permission bits, so a file is placed where the folder must go instead.
    if (geteuid() == 0) {
        // root writes anywhere; a file in the folder's place stops everyone.
        TempFolder::writeFile(user / "Veltrana Software", "not a folder");
    } else {
        std::filesystem::permissions(user.path(), std::filesystem::perms::owner_read |
                                                      std::filesystem::perms::owner_exec);
    }
    XPrefs prefs(kKey, 0);
    try {
        prefs.open(XPrefs::ReadAccess);
        ADD_FAILURE() << "nothing raised";
    } catch (const XException& e) {
        EXPECT_GT(std::string(e.what()).size(), 0u);
        // The message carries the system's text, while the code stays 0.
        EXPECT_EQ(e.code(), 0);
    }
    std::filesystem::permissions(user.path(), std::filesystem::perms::owner_all);
    // A key with nothing after its root is refused with an XException.
    EXPECT_THROW(XPrefs("Software\\", 0).open(XPrefs::ReadAccess), XException);
}

// The per-user root follows XDG_CONFIG_HOME only when it is absolute; a
// relative one is ignored, so the file never lands below the working folder.
TEST(XPrefsRoots, relativeConfigHomeIsIgnored) {
    TempFolder home;
    // HOME and XDG_CONFIG_HOME are changed for the whole process, so their old values are saved
    // here and restored at the end.
    const std::string oldHome = getenv("HOME") ? getenv("HOME") : "";
    const char* oldConfig = getenv("XDG_CONFIG_HOME");
    const std::string savedConfig = oldConfig ? oldConfig : "";
    setenv("HOME", (home / "me").c_str(), 1);
    const struct {
        const char* configHome; // null: unset
        std::string root;
    } cases[] = {
        {nullptr, home / "me/.config"},
        {"relative/config", home / "me/.config"},
        {"./config", home / "me/.config"},
        {"", home / "me/.config"},
    };
    const std::string absolute = home / "xdg";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.configHome ? c.configHome : "unset");
        // Unset, relative, dot-relative and empty values all fall back to .config under HOME.
        if (c.configHome)
            setenv("XDG_CONFIG_HOME", c.configHome, 1);
        else
            unsetenv("XDG_CONFIG_HOME");
        EXPECT_EQ(std::string(XPrefs::userFile(kKey).c_str()),
                  c.root + "/Veltrana Software/Hollimar Vantrel.ini");
    }
    setenv("XDG_CONFIG_HOME", absolute.c_str(), 1);
    // An absolute XDG_CONFIG_HOME is used directly as the per-user root.
    EXPECT_EQ(std::string(XPrefs::userFile(kKey).c_str()),
              absolute + "/Veltrana Software/Hollimar Vantrel.ini");

    setenv("HOME", oldHome.c_str(), 1);
    if (oldConfig)
        setenv("XDG_CONFIG_HOME", savedConfig.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
}
