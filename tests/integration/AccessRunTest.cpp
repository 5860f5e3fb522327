// The bridge on a folder of Access databases: the same school as on MariaDB
// gives the same import files, and bad folders fail cleanly.
#include "BridgeHarness.h"
#include "PasswordCodec.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>

using namespace harness;

namespace {

const QString kPassword = "Sch00l-Secret";

// Writes the small sample school as Access files into folder; false (with a
// failure) when the generator fails.
bool WriteAccessSchool(const QString& folder, const QString& password = kPassword) {
    return RunSchoolScript("make-access-school.sh", {"small", folder, password}, {},
                           "writing the Access school");
}

BridgeResult RunOnFolder(const QString& importFolder, const QString& folder,
                         const QString& password = kPassword) {
    return harness::Run({"run", "--path=" + importFolder, "--masterfolder=" + folder,
                         "--pwd=" + password, "--school=12"});
}

QStringList Sorted(QStringList lines) {
    std::sort(lines.begin(), lines.end());
    return lines;
}

// The lines of a master or update file without those that carry the time of
// the run: the comment lines and the update stamp.
QStringList TimelessRows(const QString& file) {
    QStringList rows;
    for (const QString& line : FileRows(file))
        if (!line.startsWith("//") && !line.startsWith("#pragma update "))
            rows << line;
    return rows;
}

QStringList UpdateRows(const QString& folder) {
    const QStringList files = QDir(folder).entryList({"*.HDU"}, QDir::Files);
    EXPECT_EQ(files.size(), 1) << folder.toStdString();
    return files.isEmpty() ? QStringList() : TimelessRows(folder + "/" + files.first());
}

} // namespace

TEST(AccessRun, SameSchoolGivesTheSameFilesAsOnMariaDb) {
    ASSERT_TRUE(HaveServer());
    QTemporaryDir temp;
    const QString school = temp.path() + "/School Data";
    ASSERT_TRUE(WriteAccessSchool(school));
    const QString fromAccess = temp.path() + "/access";
    const QString fromMariaDb = temp.path() + "/mariadb";
    const BridgeResult access = RunOnFolder(fromAccess, school);
    ASSERT_EQ(access.exitCode, 0) << access.out.toStdString();
    const BridgeResult mariadb = harness::Run(
        {"run", "--path=" + fromMariaDb, "--dsn=" + Env("QVX_DSN"), "--user=" + Env("QVX_DB_USER"),
         "--pwd=" + Env("QVX_DB_PASSWORD"), "--school=12"});
    ASSERT_EQ(mariadb.exitCode, 0) << mariadb.out.toStdString();
    for (const QString& folder : {fromAccess, fromMariaDb})
        EXPECT_TRUE(ReadFile(folder + "/BridgeStatus.tmp").contains("\tSucceeded\tSucceeded\r\n"));

    // Every table file byte for byte, except that the exports whose query
    // joins tables without an ORDER BY give their rows in the order of the
    // database's plan (file order of the first table on Access, MariaDB's
    // own join order): those are compared as sets of lines.
    const QStringList joinedWithoutOrder = {
        "Courses.hef",        "SectionSchedule.hef", "Sections.hef",
        "StudentAllergy.hef", "StudentConPhone.hef", "StudentDoctor.hef",
        "StudentGrades.hef",  "StudentLockers.hef",  "StudentMed.hef",
        "StudentMedExam.hef", "StudentMedImmun.hef", "StudentMedications.hef",
        "StudentSched.hef"};
    const QStringList tables = QDir(fromMariaDb).entryList({"*.hef"}, QDir::Files);
    ASSERT_GE(tables.size(), 37);
    EXPECT_EQ(QDir(fromAccess).entryList({"*.hef"}, QDir::Files), tables);
    for (const QString& name : tables) {
        SCOPED_TRACE(name.toStdString());
        const QString path = "/" + name;
        ASSERT_FALSE(ReadFile(fromMariaDb + path).isEmpty());
        if (joinedWithoutOrder.contains(name))
            EXPECT_EQ(Sorted(FileRows(fromAccess + path)), Sorted(FileRows(fromMariaDb + path)));
        else
            EXPECT_EQ(ReadFile(fromAccess + path), ReadFile(fromMariaDb + path));
    }
    const QStringList master = TimelessRows(fromMariaDb + "/Quorvex.HDE");
    EXPECT_GT(master.size(), 100);
    EXPECT_EQ(TimelessRows(fromAccess + "/Quorvex.HDE"), master);

    // The attendance went through the cache into the same update rows.
    const QStringList updates = UpdateRows(fromAccess);
    EXPECT_GT(updates.size(), 100);
    EXPECT_EQ(updates, UpdateRows(fromMariaDb));
}

TEST(AccessRun, ConnectionTestAndSchoolListOnAFolder) {
    QTemporaryDir temp;
    const QString school = temp.path() + "/school";
    ASSERT_TRUE(WriteAccessSchool(school));
    const BridgeResult test =
        harness::Run({"test", "--group=connection", "--path=" + temp.path() + "/out",
                      "--masterfolder=" + school, "--pwd=" + kPassword});
    EXPECT_EQ(test.exitCode, 0) << test.out.toStdString();
    EXPECT_TRUE(test.Lines().contains("test\tconnection\tsuccess\tConnection Successful."));
    const BridgeResult list =
        harness::Run({"params", "--paramkey=school", "--path=" + temp.path() + "/out",
                      "--masterfolder=" + school, "--pwd=" + kPassword});
    EXPECT_EQ(list.exitCode, 0) << list.out.toStdString();
    EXPECT_TRUE(list.Lines().contains("school_list\tschool\t12\tMaplewood Regional High School"))
        << list.out.toStdString();
}

// A database password holding what delimits a connection string, blanks at
// both ends included, opens the folder for the connection test, the school
// list and the run, given plain or encoded; neither form reaches the output.
TEST(AccessRun, PasswordWithDelimitersOpensTheFolder) {
    QTemporaryDir temp;
    const QString school = temp.path() + "/school";
    const QString password = " Zq;{x}=y}} w ";
    ASSERT_TRUE(WriteAccessSchool(school, password));
    const QString encoded = PasswordCodec::encodePassword(password);
    for (const QString& given : {"--pwd=" + password, "--pwdencode=" + encoded}) {
        SCOPED_TRACE(given.section('=', 0, 0).toStdString());
        const QString out = temp.path() + "/out-" + given.section('=', 0, 0).mid(2);
        const QStringList login = {"--masterfolder=" + school, given};
        const BridgeResult test =
            harness::Run(QStringList{"test", "--group=connection", "--path=" + out} + login);
        EXPECT_TRUE(test.Lines().contains("test\tconnection\tsuccess\tConnection Successful."))
            << test.out.toStdString();
        const BridgeResult list = harness::Run(QStringList{"params", "--paramkey=school"} + login);
        EXPECT_TRUE(
            list.Lines().contains("school_list\tschool\t12\tMaplewood Regional High School"))
            << list.out.toStdString();
        const BridgeResult run =
            harness::Run(QStringList{"run", "--demo", "--path=" + out, "--school=12"} + login);
        EXPECT_EQ(run.exitCode, 0) << run.out.toStdString();
        EXPECT_FALSE(FileRows(out + "/Students.hef").isEmpty());
        const QString log = LogCopy(out);
        for (const BridgeResult* result : {&test, &list, &run}) {
            for (const QString& secret : {password.trimmed(), encoded}) {
                EXPECT_FALSE((result->out + result->err + log).contains(secret));
            }
        }
    }
    // One blank less is another password.
    const BridgeResult wrong = harness::Run(
        {"test", "--group=connection", "--masterfolder=" + school, "--pwd=" + password.trimmed()});
    EXPECT_TRUE(wrong.Lines().contains("test\tconnection\tfail\tConnection Failed."))
        << wrong.out.toStdString();
}

TEST(AccessRun, BadFoldersFailTheRunCleanly) {
    QTemporaryDir temp;
    const QString school = temp.path() + "/school";
    ASSERT_TRUE(WriteAccessSchool(school));
    // A folder whose Student database is no database, and one whose file is cut short.
    const QString notes = temp.path() + "/notes";
    QDir().mkpath(notes + "/Student");
    QFile text(notes + "/Student/Student.mdb");
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("These are notes, not a database.\n");
    text.close();
    const QString cut = temp.path() + "/cut";
    ASSERT_TRUE(QDir().mkpath(cut + "/Student"));
    QFile whole(school + "/student/Student.mdb");
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
    QFile shortened(cut + "/Student/Student.mdb");
    ASSERT_TRUE(shortened.open(QIODevice::WriteOnly));
    shortened.write(bytes.left(bytes.size() / 2));
    shortened.close();

    // Damaged Student databases: the pages that hold the tables' usage maps
    // zeroed (the catalogue's too, so that the database cannot be opened), or
    // the usage map of every table but the catalogue emptied (its row ends
    // where it starts), so that the first table read fails.
    constexpr int kPage = 4096;
    const auto u16 = [](const char* p) {
        return static_cast<unsigned>(static_cast<unsigned char>(p[0])) |
               static_cast<unsigned>(static_cast<unsigned char>(p[1])) << 8;
    };
    const auto damagedCopy = [&](const QString& name, const auto& damage) {
        const QString folder = temp.path() + "/" + name;
        EXPECT_TRUE(QDir().mkpath(folder + "/Student"));
        QByteArray copy = bytes;
        for (unsigned page = 2; page < static_cast<unsigned>(copy.size() / kPage); ++page) {
            char* p = copy.data() + page * kPage;
            // Usage-map rows live on data pages that belong to no table.
            if (p[0] == 0x01 && p[4] == 0 && p[5] == 0 && p[6] == 0 && p[7] == 0)
                damage(p, page);
        }
        QFile out(folder + "/Student/Student.mdb");
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(copy);
        return folder;
    };
    const QString zeroedMaps = damagedCopy(
        "zeroed-maps", [](char* page, unsigned) { std::fill(page, page + kPage, '\0'); });
    // The catalogue's definition is on page 2, its usage-map pointer at 55.
    const unsigned catalogueMap =
        u16(bytes.constData() + 2 * kPage + 55) | u16(bytes.constData() + 2 * kPage + 57) << 16;
    const QString emptyMaps = damagedCopy("empty-maps", [&](char* page, unsigned number) {
        const unsigned rows = u16(page + 12);
        for (unsigned r = 0; r < rows && 15 + 2 * r < kPage; ++r) {
            if ((number << 8 | r) == catalogueMap)
                continue;
            const unsigned end = r == 0 ? kPage : u16(page + 12 + 2 * r);
            page[14 + 2 * r] = static_cast<char>(end & 0xFF);
            page[15 + 2 * r] = static_cast<char>(end >> 8);
        }
    });

    // A folder without one of its databases: the run stops at the first
    // export that needs it.
    const QString partial = temp.path() + "/partial";
    ASSERT_TRUE(QDir().mkpath(partial));
    for (const QString& database : QDir(school).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (database.compare("Discipline", Qt::CaseInsensitive) == 0)
            continue;
        ASSERT_TRUE(QDir().mkpath(partial + "/" + database));
        for (const QString& file : QDir(school + "/" + database).entryList(QDir::Files))
            ASSERT_TRUE(QFile::copy(school + "/" + database + "/" + file,
                                    partial + "/" + database + "/" + file));
    }

    struct Case {
        const char* name;
        QString folder;
        QString password;
    };
    const Case cases[] = {
        {"wrong password", school, "Wr0ng-secret-77"},
        {"missing folder", temp.path() + "/nowhere", kPassword},
        {"relative folder", "school", kPassword},
        {"not a database", notes, kPassword},
        {"truncated database", cut, kPassword},
        {"missing database", partial, kPassword},
        {"usage maps zeroed", zeroedMaps, kPassword},
        {"usage maps emptied", emptyMaps, kPassword},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString out = temp.path() + "/out-" + QString(c.name).replace(' ', '-');
        const BridgeResult result = RunOnFolder(out, c.folder, c.password);
        EXPECT_EQ(result.exitCode, 1) << result.out.toStdString();
        EXPECT_TRUE(ReadFile(out + "/BridgeStatus.tmp").contains("\tFailed\t"))
            << result.out.toStdString();
        EXPECT_FALSE(QFile::exists(out + "/Quorvex.HDE"));
        // The reason is in the log: opening the database is a step whose
        // failure is only logged; a table that cannot be read is an error.
        if (c.folder == zeroedMaps) {
            EXPECT_TRUE(LogCopy(out).contains("Student.mdb' is damaged: table MSysObjects: its "
                                              "usage map"))
                << LogCopy(out).toStdString();
        }
        if (c.folder == emptyMaps) {
            const QString errors = ErrorLines(out).join('\n');
            EXPECT_TRUE(errors.contains("Student.mdb' is damaged: table ") &&
                        errors.contains("usage map"))
                << LogCopy(out).toStdString();
        }
        if (!c.password.isEmpty()) {
            EXPECT_FALSE((result.out + result.err).contains(c.password));
        }
    }
}
