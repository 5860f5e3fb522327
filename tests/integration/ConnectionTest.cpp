// The connection test and the school list of the bridge against MariaDB.
#include "BridgeHarness.h"
#include "PasswordCodec.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace harness;

namespace {

// Every file the bridge may have logged into: the import folder and the home
// folder of the test (the documents folder is the fallback log folder).
QString EverythingWritten(const QString& folder, const BridgeResult& result) {
    // Both captured streams are included, so a password echoed to stdout or stderr counts as much
    // as one written to a file.
    QString all = result.out + result.err;
    // The folders are searched recursively, so a match left in either tree by an earlier run also
    // fails the check.
    for (const QString& root : {folder, Env("HOME")}) {
        // QDir::Files with Subdirectories yields regular files at every depth, never folder
        // entries.
        QDirIterator files(root, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext())
            all += ReadFile(files.next());
    }
    return all;
}

// The host lines of the log at level Error.
QStringList HostErrors(const BridgeResult& result) {
    QStringList errors;
    // Order is kept, so index i here is the i-th error the bridge reported, which the positional
    // reason check relies on.
    for (const QString& line : result.Lines())
        if (line.startsWith("log\tError"))
            errors << line;
    return errors;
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
    // Both failing cases expect the same host line, so the reason for a failure is not checked
    // here; only the exit code and the verdict are.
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
        // A fresh temporary folder per case keeps one case's log out of the next case's password
        // search.
        QTemporaryDir temp;
        const BridgeResult result =
            harness::Run({"test", "--group=connection", "--path=" + temp.path(), "--dsn=" + c.dsn,
                          "--user=" + Env("QVX_DB_USER"), "--pwd=" + c.password, "--log=extract"});
        EXPECT_EQ(result.exitCode, c.exitCode) << result.out.toStdString();
        // Splitting on newlines makes the test line match only as a whole line, not as part of a
        // longer one.
        EXPECT_TRUE(result.out.split('\n').contains(c.testLine)) << result.out.toStdString();
        // Passwords reach the log only masked.
        EXPECT_FALSE(EverythingWritten(temp.path(), result).contains(c.password));
    }
}

TEST(SchoolList, ListsTheSchoolsOfSchoolInfo) {
    ASSERT_TRUE(HaveServer());
    // The year suffix picks the SchoolInfo table the query below reads.
    const QString year = SchoolYear();
    const BridgeResult result =
        harness::Run({"params", "--paramkey=school", "--dsn=" + Env("QVX_DSN"),
                      "--user=" + Env("QVX_DB_USER"), "--pwd=" + Env("QVX_DB_PASSWORD")});
    EXPECT_EQ(result.exitCode, 0) << result.out.toStdString() << result.err.toStdString();

    // Listed lines are collected in output order, so the joined comparison checks order as well as
    // content.
    QStringList listed;
    for (const QString& line : result.out.split('\n'))
        if (line.startsWith("school_list\t"))
            listed.append(line);
    // One line per school number (the first name the table gives it),
    // ordered by the number text.
    QMap<QByteArray, QString> firstName;
    // Each row comes back tab-separated; section 1 onward keeps the whole name even if it holds a
    // tab.
    for (const QString& row :
         Sql(Env("QVX_DB_NAME"), "SELECT SchoolID, SchoolName FROM SchoolInfo" + year)) {
        // A QByteArray key makes QMap sort by bytes, so "12" comes before "9", matching the order
        // by number text.
        const QByteArray number = row.section('\t', 0, 0).toLatin1();
        // Only the first row for a number is kept, so a duplicated school number yields one line
        // with its earlier name.
        if (!firstName.contains(number))
            firstName.insert(number, row.section('\t', 1));
    }
    QStringList expected;
    for (auto it = firstName.cbegin(); it != firstName.cend(); ++it)
        expected.append("school_list\tschool\t" + QString::fromLatin1(it.key()) + "\t" +
                        it.value());
    // An empty SchoolInfo table would otherwise let an empty listing pass.
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_EQ(listed.join('\n').toStdString(), expected.join('\n').toStdString());
}

TEST(SchoolList, EmptySchoolInfoOffersTheDefaultSchool) {
    ASSERT_TRUE(HaveServer());
    // The process id suffix keeps the database and data source names apart when several test
    // processes run at once.
    const QString suffix = QString::number(QCoreApplication::applicationPid());
    const QString database = "qvx_list_" + suffix;
    const QString dsn = "QvxList" + suffix;
    // The rows are deleted from a private copy, so the shared database used by the other tests is
    // left untouched.
    ASSERT_TRUE(LoadSchoolCopy(database, dsn));
    QString error;
    EXPECT_TRUE(Exec(database, "DELETE FROM SchoolInfo" + SchoolYear(), &error))
        << error.toStdString();
    const BridgeResult result =
        harness::Run({"params", "--paramkey=school", "--dsn=" + dsn, "--user=" + Env("QVX_DB_USER"),
                      "--pwd=" + Env("QVX_DB_PASSWORD")});
    // The copy is dropped before any check, so it is removed whatever the result.
    DropDatabase(database);

    EXPECT_EQ(result.exitCode, 0);
    // With no school rows, the bridge offers a single default entry rather than an empty list.
    EXPECT_TRUE(result.out.split('\n').contains("school_list\tschool\tdefault\tDefault School"))
        << result.out.toStdString();
}

// A failed connection tells why, in the host lines and in the run's log: each
// attempt (the data source, then the Access folder) with the driver's or the
// reader's reason, naming the data source or the file, never the password.
TEST(ConnectionTest, FailedConnectionsGiveTheirReason) {
    ASSERT_TRUE(HaveServer());
    // A distinctive password makes any unmasked occurrence easy to find in the output.
    const QString password = "Wr0ng-reason-52";
    QTemporaryDir temp;
    // The folder is never created, so reading the Access file fails with "file not found".
    const QString nowhere = temp.path() + "/nowhere";
    struct Case {
        const char* name;
        QStringList source;
        QStringList reasons; // one per attempt, in order
    };
    const Case cases[] = {
        {"wrong password",
         {"--dsn=" + Env("QVX_DSN")},
         {"Could not open the data source " + Env("QVX_DSN") + ": .*Access denied for user '" +
              Env("QVX_DB_USER") + "'",
          "Could not open an MS Access folder \\(none given\\): .*Could not find file"}},
        {"unknown data source",
         {"--dsn=NoSuchSource"},
         {"Could not open the data source NoSuchSource: .*Data source name not found",
          "Could not open an MS Access folder \\(none given\\)"}},
        {"missing Access folder",
         {"--masterfolder=" + nowhere},
         {"Could not open the MS Access folder " + QRegularExpression::escape(nowhere) +
          "/?: .*Could not find file '" + QRegularExpression::escape(nowhere) +
          "/+Student/Student.mdb'"}},
    };
    for (const Case& c : cases) {
        // Each case runs once as the connection test and once as a full run; only the run's log is
        // compared below.
        for (const QString command : {"test", "run"}) {
            SCOPED_TRACE(std::string(c.name) + " with " + command.toStdString());
            // A folder per command and case, e.g. "run-wrong-password", keeps each run's log
            // separate.
            const QString folder =
                temp.path() + "/" + command + "-" + QString(c.name).replace(' ', '-');
            QStringList args = {command, "--path=" + folder, "--user=" + Env("QVX_DB_USER"),
                                "--pwd=" + password};
            if (command == "test")
                args << "--group=connection";
            else
                args << "--school=12";
            const BridgeResult result = harness::Run(args + c.source);
            EXPECT_EQ(result.exitCode, 1);
            const QStringList errors = HostErrors(result);
            QStringList logged = ErrorLines(folder);
            // Extra error lines after the expected reasons are allowed; fewer would make the
            // indexing below go out of range.
            ASSERT_GE(errors.size(), c.reasons.size()) << result.out.toStdString();
            // Reasons are matched by position, so the attempts must be reported in the listed
            // order.
            for (qsizetype i = 0; i < c.reasons.size(); ++i) {
                const QRegularExpression reason(c.reasons[i]);
                EXPECT_TRUE(errors[i].contains(reason)) << errors[i].toStdString();
                if (command == "run") {
                    ASSERT_GT(logged.size(), i);
                    EXPECT_TRUE(logged[i].contains(reason)) << logged[i].toStdString();
                }
            }
            if (command == "test")
                EXPECT_TRUE(result.Lines().contains("test\tconnection\tfail\tConnection Failed."));
            else
                EXPECT_TRUE(ReadFile(folder + "/BridgeStatus.tmp").contains("\tFailed\t"));
            EXPECT_FALSE(EverythingWritten(folder, result).contains(password));
        }
    }
}

// Passwords and user names holding what delimits a connection string, blanks
// at the ends included, work for the connection test, the school list and
// the run, given plain or encoded, and neither form reaches any output.
TEST(ConnectionTest, CredentialsWithDelimitersWorkEverywhere) {
    ASSERT_TRUE(HaveServer());
    const QString database = Env("QVX_DB_NAME");
    const struct {
        const char* name;
        QString user;
        QString password;
    } cases[] = {
        {"delimiters inside", "qvx odd=reader", "Zq; {x}=y}} w"},
        {"blanks at the ends", "qvx edge", " Zq;{x} "},
    };
    for (const auto& c : cases) {
        QString error;
        // CREATE OR REPLACE lets a rerun after an aborted test start over; the account can only
        // SELECT from the test database.
        ASSERT_TRUE(Exec(database,
                         QString("CREATE OR REPLACE USER '%1'@'localhost' IDENTIFIED BY '%2'; "
                                 "GRANT SELECT ON %3.* TO '%1'@'localhost';")
                             .arg(c.user, c.password, database),
                         &error))
            << error.toStdString();
        // Each password is given both plain via --pwd and encoded via --pwdencode, and neither
        // form may appear in any output.
        const QString encoded = PasswordCodec::encodePassword(c.password);
        for (const QString& given : {"--pwd=" + c.password, "--pwdencode=" + encoded}) {
            // The trace names the case and the option, e.g. "blanks at the ends --pwdencode".
            SCOPED_TRACE(std::string(c.name) + " " + given.section('=', 0, 0).toStdString());
            QTemporaryDir temp;
            const QStringList login = {"--dsn=" + Env("QVX_DSN"), "--user=" + c.user, given};

            const BridgeResult test = harness::Run(
                QStringList{"test", "--group=connection", "--path=" + temp.path()} + login);
            EXPECT_EQ(test.exitCode, 0) << test.out.toStdString();
            EXPECT_TRUE(test.Lines().contains("test\tconnection\tsuccess\tConnection Successful."));

            const BridgeResult list =
                harness::Run(QStringList{"params", "--paramkey=school"} + login);
            EXPECT_EQ(list.exitCode, 0) << list.out.toStdString();
            // MultilineOption lets ^ match at every line start, so school 12 may appear on any
            // line of the list.
            EXPECT_TRUE(list.out.contains(QRegularExpression("^school_list\tschool\t12\t",
                                                             QRegularExpression::MultilineOption)))
                << list.out.toStdString();

            // The import folder lies under the temporary folder, so the search of temp.path() also
            // covers the run's files.
            const QString import = temp.path() + "/import";
            const BridgeResult run = harness::Run(
                QStringList{"run", "--demo", "--path=" + import, "--school=12"} + login);
            EXPECT_EQ(run.exitCode, 0) << run.out.toStdString();
            EXPECT_TRUE(ReadFile(import + "/BridgeStatus.tmp").contains("\tSucceeded\tSucceeded"));
            EXPECT_FALSE(FileRows(import + "/Students.hef").isEmpty());

            for (const BridgeResult* result : {&test, &list, &run}) {
                const QString all = EverythingWritten(temp.path(), *result);
                // Searching for the trimmed password also catches output that dropped the outer
                // blanks, e.g. " Zq;{x} " is looked for as "Zq;{x}".
                EXPECT_FALSE(all.contains(c.password.trimmed()));
                EXPECT_FALSE(all.contains(encoded));
            }
        }
        // The account is dropped only after both password forms have been tried.
        EXPECT_TRUE(Exec(database, QString("DROP USER '%1'@'localhost'").arg(c.user), &error))
            << error.toStdString();
    }
}
