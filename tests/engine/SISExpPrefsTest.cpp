// SISExpPrefsTest: "SchoolNth" per user before per machine, and the per-user key left by a load.
#include "SISExpPrefs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "Prefs.h"
#include "XException.h"

namespace {

// The preference store's two levels, in a fresh folder each.
class SISExpPrefsTest : public ::testing::Test {
protected:
    // Points the per-user and per-machine roots of the preference store at two fresh temporary
    // folders, so each test starts with neither ini file; if either folder could not be made, the
    // assertion stops the test before any root is set.
    void SetUp() override {
        ASSERT_TRUE(user.isValid() && machine.isValid());
        XPrefs::setRoots(QFile::encodeName(user.path()).constData(),
                         QFile::encodeName(machine.path()).constData());
    }
    // Hands null roots back once the test ends; the two temporary folders themselves go when the
    // fixture's QTemporaryDir members are destroyed.
    void TearDown() override { XPrefs::setRoots(nullptr, nullptr); }

    // Both levels use the same relative path below their own root, so only the root tells the two
    // files apart.
    QString userIni() const { return user.filePath("Veltrana Software/Hollimar Vantrel.ini"); }
    QString machineIni() const {
        return machine.filePath("Veltrana Software/Hollimar Vantrel.ini");
    }

    // Creates any missing parent folders first, then truncates. ASSERT_TRUE inside this void
    // helper returns only from the helper, so a failed open records a failure and the calling test
    // carries on.
    static void write(const QString& name, const QByteArray& text) {
        QDir().mkpath(QFileInfo(name).path());
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }

    QTemporaryDir user;
    QTemporaryDir machine;
};

TEST_F(SISExpPrefsTest, loadTakesUserThenMachineThenKeepsTheValue) {
    struct Case {
        const char* name;
        QByteArray userText;    // null: no per-user file
        QByteArray machineText; // null: no per-machine file
        std::uint32_t expected; // loaded into a set preset to 5
    };
    // Every case starts from schoolNth 5. Text that is not a number falls through to the machine
    // level, 0 counts as a stored value, another subkey is ignored, and -1 comes back as its
    // 32-bit pattern 4294967295.
    const Case cases[] = {
        {"nothingStored", QByteArray(), QByteArray(), 5},
        {"machineOnly", QByteArray(), "[HLQuorvex]\nSchoolNth=7\n", 7},
        {"userOnly", "[HLQuorvex]\nSchoolNth=3\n", QByteArray(), 3},
        {"userWins", "[HLQuorvex]\nSchoolNth=3\n", "[HLQuorvex]\nSchoolNth=7\n", 3},
        {"userNotANumber", "[HLQuorvex]\nSchoolNth=third\n", "[HLQuorvex]\nSchoolNth=7\n", 7},
        {"zeroIsAValue", "[HLQuorvex]\nSchoolNth=0\n", "[HLQuorvex]\nSchoolNth=7\n", 0},
        {"otherSubkeyIgnored", "[HLOther]\nSchoolNth=9\n", "[HLOther]\nSchoolNth=9\n", 5},
        {"fullRangeBitPattern", "[HLQuorvex]\nSchoolNth=-1\n", QByteArray(), 4294967295u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both files are removed before each case, so no case sees the files that the previous
        // case wrote.
        QFile::remove(userIni());
        QFile::remove(machineIni());
        // A null QByteArray means no file is written at all, which is not the same as an empty
        // file.
        if (!c.userText.isNull())
            write(userIni(), c.userText);
        if (!c.machineText.isNull())
            write(machineIni(), c.machineText);
        Prefs prefs("HLQuorvex");
        prefs.schoolNth = 5;
        prefs.Load();
        EXPECT_EQ(prefs.schoolNth, c.expected);
    }
}

TEST_F(SISExpPrefsTest, loadingLeavesTheUserKeyBehind) {
    ASSERT_FALSE(QFileInfo::exists(userIni()));
    // The load creates the per-user ini file even though nothing was stored there.
    LoadEnginePrefs();
    EXPECT_TRUE(QFileInfo(userIni()).isFile());
    // Reading never creates the machine-wide level.
    EXPECT_FALSE(QFileInfo::exists(machineIni()));

    // A fresh set reads nothing from the empty key.
    Prefs prefs("HLQuorvex");
    prefs.Load();
    EXPECT_EQ(prefs.schoolNth, 0u);
}

TEST_F(SISExpPrefsTest, saveWritesBothLevelsAndLoadsBack) {
    {
        Prefs prefs("HLQuorvex");
        // 4000000000 is above INT_MAX. The ini files hold the signed int with the same bits
        // (4000000000 − 4294967296 = −294967296), and Load gives back the unsigned value.
        prefs.schoolNth = 4000000000u;
        prefs.Save();
    }
    for (const QString& ini : {userIni(), machineIni()}) {
        SCOPED_TRACE(ini.toStdString());
        QSettings stored(ini, QSettings::IniFormat);
        EXPECT_EQ(stored.value("HLQuorvex/SchoolNth").toLongLong(), static_cast<int>(4000000000u));
    }
    Prefs again("HLQuorvex");
    again.Load();
    EXPECT_EQ(again.schoolNth, 4000000000u);
}

TEST_F(SISExpPrefsTest, userKeyThatCannotBeCreatedRaises) {
    // The per-user root is a plain file, so no folder can be made below it.
    const QString blocked = user.filePath("blocked");
    // A plain file named "blocked" becomes the per-user root.
    write(blocked, "x");
    XPrefs::setRoots(QFile::encodeName(blocked).constData(),
                     QFile::encodeName(machine.path()).constData());
    Prefs prefs("HLQuorvex");
    // Both the Prefs load and LoadEnginePrefs must throw when the per-user key cannot be made.
    EXPECT_THROW(prefs.Load(), XException);
    EXPECT_THROW(LoadEnginePrefs(), XException);
}

} // namespace
