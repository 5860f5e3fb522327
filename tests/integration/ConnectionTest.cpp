// The connection test and the school list of the bridge against MariaDB.
#include "BridgeHarness.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QMap>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace harness;

namespace {

// Every file the bridge may have logged into: the import folder and the home
// folder of the test (the documents folder is the fallback log folder).
QString EverythingWritten(const QString& folder, const BridgeResult& result) {
    QString all = result.out + result.err;
    for (const QString& root : {folder, Env("HOME")}) {
        QDirIterator files(root, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext())
            all += ReadFile(files.next());
    }
    return all;
}

} // namespace

TEST(ConnectionTest, AnswersFromARealConnection) {
    ASSERT_TRUE(HaveServer());
    const QString wrongPassword = "Wr0ng-secret-77";
    struct Case {
        const char* name;
        QString dsn;
        QString password;
        int exitCode;
        QString testLine;
    };
    const Case cases[] = {
        {"working data source", Env("QVX_DSN"), Env("QVX_DB_PASSWORD"), 0,
         "test\tconnection\tsuccess\tConnection Successful."},
        {"wrong password", Env("QVX_DSN"), wrongPassword, 1,
         "test\tconnection\tfail\tConnection Failed."},
        {"unknown data source", "NoSuchSource", wrongPassword, 1,
         "test\tconnection\tfail\tConnection Failed."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir temp;
        const BridgeResult result =
            harness::Run({"test", "--group=connection", "--path=" + temp.path(), "--dsn=" + c.dsn,
                          "--user=" + Env("QVX_DB_USER"), "--pwd=" + c.password, "--log=extract"});
        EXPECT_EQ(result.exitCode, c.exitCode) << result.out.toStdString();
        EXPECT_TRUE(result.out.split('\n').contains(c.testLine)) << result.out.toStdString();
        // Passwords reach the log only masked.
        EXPECT_FALSE(EverythingWritten(temp.path(), result).contains(c.password));
    }
}

TEST(SchoolList, ListsTheSchoolsOfSchoolInfo) {
    ASSERT_TRUE(HaveServer());
    const QString year = SchoolYear();
    const BridgeResult result =
        harness::Run({"params", "--paramkey=school", "--dsn=" + Env("QVX_DSN"),
                      "--user=" + Env("QVX_DB_USER"), "--pwd=" + Env("QVX_DB_PASSWORD")});
    EXPECT_EQ(result.exitCode, 0) << result.out.toStdString() << result.err.toStdString();

    QStringList listed;
    for (const QString& line : result.out.split('\n'))
        if (line.startsWith("school_list\t"))
            listed.append(line);
    // One line per school number (the first name the table gives it),
    // ordered by the number text.
    QMap<QByteArray, QString> firstName;
    for (const QString& row :
         Sql(Env("QVX_DB_NAME"), "SELECT SchoolID, SchoolName FROM SchoolInfo" + year)) {
        const QByteArray number = row.section('\t', 0, 0).toLatin1();
        if (!firstName.contains(number))
            firstName.insert(number, row.section('\t', 1));
    }
    QStringList expected;
    for (auto it = firstName.cbegin(); it != firstName.cend(); ++it)
        expected.append("school_list\tschool\t" + QString::fromLatin1(it.key()) + "\t" +
                        it.value());
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_EQ(listed.join('\n').toStdString(), expected.join('\n').toStdString());
}

TEST(SchoolList, EmptySchoolInfoOffersTheDefaultSchool) {
    ASSERT_TRUE(HaveServer());
    const QString suffix = QString::number(QCoreApplication::applicationPid());
    const QString database = "qvx_list_" + suffix;
    const QString dsn = "QvxList" + suffix;
    ASSERT_TRUE(LoadSchoolCopy(database, dsn));
    QString error;
    EXPECT_TRUE(Exec(database, "DELETE FROM SchoolInfo" + SchoolYear(), &error))
        << error.toStdString();
    const BridgeResult result =
        harness::Run({"params", "--paramkey=school", "--dsn=" + dsn, "--user=" + Env("QVX_DB_USER"),
                      "--pwd=" + Env("QVX_DB_PASSWORD")});
    DropDatabase(database);

    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(result.out.split('\n').contains("school_list\tschool\tdefault\tDefault School"))
        << result.out.toStdString();
}
