// End-to-end extractions: the bridge's run command against the sample school.
#include "BridgeHarness.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QSet>
#include <gtest/gtest.h>

using namespace harness;

namespace {

// Runs the bridge against the shared sample school; ChangedSchool below builds on it for tests
// that alter the data.
class RunExtract : public SchoolTest {
protected:
    BridgeResult RunDemo(const QString& dsn, const QStringList& extra = {}) {
        // The school is always 12; extra options are appended after the fixed ones.
        return harness::Run(QStringList{"run", "--demo", "--path=" + ImportFolder(), "--dsn=" + dsn,
                                        "--user=" + Env("QVX_DB_USER"),
                                        "--pwd=" + Env("QVX_DB_PASSWORD"), "--school=12"} +
                            extra);
    }

    //! Every row of a table file split into its fields.
    QList<QStringList> Rows(const QString& file) const {
        QList<QStringList> rows;
        // Each line of a table file is split on TAB, so an empty field still counts as a field.
        for (const QString& row : FileRows(ImportFile(file)))
            rows.append(row.split('\t'));
        return rows;
    }

    //! The run's log copy in the import folder.
    QString LogCopy() const {
        // Takes the first log file in QDir's listing order; with none, the empty text makes the
        // callers' contains checks fail instead of crashing.
        const QStringList logs = QDir(ImportFolder()).entryList({"*.log", "*.txt"}, QDir::Files);
        if (logs.isEmpty())
            return QString();
        return ReadFile(ImportFile(logs.first()));
    }
};

// The column order of the Student Demographics block: the tests read key 0, first name 3, last
// name 5, birth date 7, active 14 and calendar 18, and StdSuffix sits at index 6.
const QStringList StudentHeader = {"StdKey",       "StdDistrictID", "StdStateID",   "StdFirstName",
                                   "StdMidName",   "StdLastName",   "StdSuffix",    "StdBirthDate",
                                   "StdBirthCity", "StdBirthState", "StdBirthCtry", "StdYearOfGrad",
                                   "StdHRRoomNum", "StdSex",        "StdActive",    "StdEmail",
                                   "StdLocker",    "StdPhotoId",    "StdCalRef",    "StdNotes"};

QSet<QString> Keys(const QList<QStringList>& rows) {
    QSet<QString> keys;
    // Duplicate keys collapse into one, so callers compare row counts separately.
    for (const QStringList& row : rows)
        keys.insert(row.value(0));
    return keys;
}

QSet<QString> Column(const QStringList& sqlRows) {
    // Meant for one-column queries, where each output line is a single value.
    return QSet<QString>(sqlRows.begin(), sqlRows.end());
}

// yyyy-mm-dd as the default date format of the import files writes it.
QString MonthDayYear(const QString& iso) {
    // For example "2009-03-07" becomes "03/07/2009"; text that is not a valid date gives an empty
    // string.
    const QDate date = QDate::fromString(iso, "yyyy-MM-dd");
    return date.isValid() ? date.toString("MM/dd/yyyy") : QString();
}

} // namespace

TEST_F(RunExtract, DemoWritesStudentsLockersMasterAndStatus) {
    const BridgeResult result = RunDemo(Env("QVX_DSN"));
    ASSERT_EQ(result.exitCode, 0) << result.out.toStdString() << result.err.toStdString();

    // The host sees the end of the run in this order.
    const QStringList lines = result.out.split('\n', Qt::SkipEmptyParts);
    // indexOf gives -1 for a missing line, so complete must be checked before the ordering checks
    // are meaningful.
    const qsizetype complete = lines.indexOf("inc_progress\tExport complete.");
    const qsizetype end = lines.indexOf("end_progress");
    const qsizetype bridgeComplete = lines.indexOf("bridge_complete");
    ASSERT_GE(complete, 0) << result.out.toStdString();
    EXPECT_LT(complete, end);
    EXPECT_LT(end, bridgeComplete);
    EXPECT_TRUE(lines.contains("inc_progress\tReading Student Demographics..."));
    EXPECT_TRUE(lines.contains("inc_progress\tReading Student Locker Combos..."));

    // Only the active students, with every column of the table.
    const QList<QStringList> students = Rows("Students.hef");
    const QStringList active =
        Sql(Env("QVX_DB_NAME"), "SELECT SystemID FROM Student" + year + " WHERE IsActive = 'true'");
    ASSERT_FALSE(active.isEmpty());
    // Equal key sets alone would hide a duplicated student; the size check below catches that.
    EXPECT_EQ(Keys(students), Column(active));
    EXPECT_EQ(students.size(), active.size());
    for (const QStringList& row : students)
        ASSERT_EQ(row.size(), StudentHeader.size()) << row.join('|').toStdString();

    // One student field by field: dates rewritten, a calendar id of 0 blank.
    const QStringList sample =
        Sql(Env("QVX_DB_NAME"), "SELECT SystemID, FirstName, LastName, BirthDate, IsActive, "
                                "CalendarID FROM Student" +
                                    year + " WHERE IsActive = 'true' ORDER BY SystemID LIMIT 1");
    ASSERT_EQ(sample.size(), 1);
    const QStringList expected = sample.first().split('\t');
    bool found = false;
    for (const QStringList& row : students) {
        if (row.value(0) != expected.value(0))
            continue;
        found = true;
        EXPECT_EQ(row.value(3), expected.value(1));
        EXPECT_EQ(row.value(5), expected.value(2));
        EXPECT_EQ(row.value(7), MonthDayYear(expected.value(3)));
        EXPECT_EQ(row.value(14), "true");
        // A calendar id of "0" must come out blank; any other value is copied as it is.
        EXPECT_EQ(row.value(18), expected.value(5) == "0" ? QString() : expected.value(5));
    }
    EXPECT_TRUE(found);

    // Lockers: one line per student and matching locker, active students only.
    QStringList lockers = FileRows(ImportFile("StudentLockers.hef"));
    QStringList expectedLockers =
        Sql(Env("QVX_DB_NAME"), "SELECT S.SystemID, L.LockerNum, L.Combo FROM Student" + year +
                                    " S, Locker" + year +
                                    " L WHERE S.LockerNum = L.LockerNum AND S.IsActive = 'true'");
    // Both lists are sorted, so the order in which the bridge writes lockers does not matter; both
    // sides are TAB-joined lines.
    lockers.sort();
    expectedLockers.sort();
    ASSERT_FALSE(expectedLockers.isEmpty());
    EXPECT_EQ(lockers, expectedLockers);

    // The master: pragmas of the engine, each custom field once, one block
    // per table (the lookup tables have no columns and no block).
    const QString master = ReadFile(ImportFile("Quorvex.HDE"));
    EXPECT_TRUE(master.contains("#pragma termsarebins\r\n\r\n"));
    EXPECT_TRUE(master.contains("#pragma gradesdontcreatesections\r\n\r\n"));
    EXPECT_TRUE(master.contains("#pragma maxexpectedtimeslots \"50\"\r\n\r\n"));
    EXPECT_TRUE(master.contains("#pragma minversion \"7.5.0"));
    // Counted rather than only found: the field must be declared exactly once.
    EXPECT_EQ(master.count("#custombasicfield \"BirthCity\" \"Birth City\" \"noformat\"\r\n"), 1);
    EXPECT_TRUE(master.contains("#customschoolfield \"YearOfGrad\" \"Year of Grad\" \"noformat\""));
    EXPECT_TRUE(master.contains("#customcomfield \"Email\" \"Email\" \"email\""));
    EXPECT_TRUE(master.contains("// Student Demographics\r\n" + StudentHeader.join('\t') +
                                "\r\n#include \"Students.hef\"\r\n*\r\n\r\n"));
    EXPECT_TRUE(master.contains("// Student Locker Combos\r\nStdKey\tStdLocker\tStdCombo\r\n"
                                "#include \"StudentLockers.hef\"\r\n*\r\n\r\n"));
    EXPECT_FALSE(master.contains("LUT"));

    // State, status and log for the host.
    EXPECT_TRUE(ReadFile(ImportFile("SchoolConfig.xml")).contains("LastSchoolNumber"));
    EXPECT_TRUE(ReadFile(ImportFile("BridgeStatus.tmp")).contains("\tSucceeded\tSucceeded\r\n"));
    EXPECT_EQ(ReadFile(ImportFile("finished.tmp")), "finished\r\n");
    EXPECT_TRUE(LogCopy().contains("Finished Creating LUTs"));
}

TEST_F(RunExtract, InactiveCutoffExportsInactiveStudentsToo) {
    // The cutoff date is given as mm/dd/yyyy and appears in the log as yyyy-mm-dd.
    const BridgeResult result = RunDemo(Env("QVX_DSN"), {"--inactivedate=01/01/2000"});
    ASSERT_EQ(result.exitCode, 0) << result.out.toStdString() << result.err.toStdString();

    const QList<QStringList> students = Rows("Students.hef");
    const QStringList all = Sql(Env("QVX_DB_NAME"), "SELECT SystemID FROM Student" + year);
    const QStringList inactive = Sql(Env("QVX_DB_NAME"), "SELECT SystemID FROM Student" + year +
                                                             " WHERE IsActive <> 'true'");
    ASSERT_FALSE(inactive.isEmpty()) << "the sample school needs inactive students";
    // With the cutoff set, every student is exported, active or not.
    EXPECT_EQ(Keys(students), Column(all));
    // StdActive shows what IsActive holds.
    for (const QStringList& row : students) {
        // Only the first inactive student is checked: its StdActive must not read "true".
        if (row.value(0) == inactive.first()) {
            EXPECT_NE(row.value(14), "true");
        }
    }
    QStringList lockers = FileRows(ImportFile("StudentLockers.hef"));
    // Unlike the demo test, the lockers are not filtered to active students.
    QStringList expectedLockers = Sql(Env("QVX_DB_NAME"), "SELECT S.SystemID, L.LockerNum, L.Combo "
                                                          "FROM Student" +
                                                              year + " S, Locker" + year +
                                                              " L WHERE S.LockerNum = L.LockerNum");
    lockers.sort();
    expectedLockers.sort();
    EXPECT_EQ(lockers, expectedLockers);
    EXPECT_TRUE(LogCopy().contains("Inactive Cutoff : 2000-01-01"));
}

// A copy of the sample school that a test may change.
class ChangedSchool : public RunExtract {
protected:
    void SetUp() override {
        RunExtract::SetUp();
        // When the base set-up has already failed fatally, no copy is loaded.
        if (HasFatalFailure())
            return;
        const QString suffix = QString::number(QCoreApplication::applicationPid());
        // The names carry the process id, so test processes running side by side each change their
        // own copy.
        Load("qvx_run_" + suffix, "QvxRun" + suffix);
    }
};

TEST_F(ChangedSchool, MissingOptionalFieldDropsItsColumn) {
    // A first run gives the baseline that the run after the column drop is compared with.
    ASSERT_EQ(RunDemo(dsn).exitCode, 0);
    const QList<QStringList> before = Rows("Students.hef");
    ASSERT_FALSE(before.isEmpty());

    QString error;
    ASSERT_TRUE(
        harness::Exec(database, "ALTER TABLE Student" + year + " DROP COLUMN Suffix", &error))
        << error.toStdString();
    const BridgeResult result = RunDemo(dsn);
    ASSERT_EQ(result.exitCode, 0) << result.out.toStdString();

    // The header lacks StdSuffix and every later value moves one place left.
    QStringList header = StudentHeader;
    header.removeAll("StdSuffix");
    EXPECT_TRUE(ReadFile(ImportFile("Quorvex.HDE"))
                    .contains("// Student Demographics\r\n" + header.join('\t') + "\r\n"));
    const QList<QStringList> after = Rows("Students.hef");
    ASSERT_EQ(after.size(), before.size());
    // Rows are compared by position, which relies on both runs writing the students in the same
    // order.
    for (qsizetype i = 0; i < after.size(); ++i) {
        QStringList expected = before[i];
        // Index 6 is StdSuffix in the full header, the only value that should disappear.
        expected.removeAt(6);
        EXPECT_EQ(after[i], expected);
    }
}

TEST_F(ChangedSchool, MissingRequiredTableFailsTheRun) {
    QString error;
    ASSERT_TRUE(harness::Exec(database, "DROP TABLE Locker" + year, &error)) << error.toStdString();
    const BridgeResult result = RunDemo(dsn);

    // Exit code 1 means a failed run, yet finished.tmp is still written for the host.
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(ReadFile(ImportFile("BridgeStatus.tmp")).contains("\tFailed\t"));
    EXPECT_EQ(ReadFile(ImportFile("finished.tmp")), "finished\r\n");
    EXPECT_TRUE(LogCopy().contains("Table does not exist : Locker" + year))
        << LogCopy().toStdString();
    // The students were written before the lockers failed; no master and no
    // saved state claim a finished export.
    EXPECT_FALSE(FileRows(ImportFile("Students.hef")).isEmpty());
    // No master is written, and bridge_complete is never printed, so the host cannot mistake the
    // partial output for a finished export.
    EXPECT_FALSE(QFile::exists(ImportFile("Quorvex.HDE")));
    EXPECT_FALSE(result.out.contains("bridge_complete"));
}

TEST_F(RunExtract, WrongCredentialsFailTheRunAndStayOutOfTheLog) {
    // An unusual password, so any copy of it in the log or the output is easy to find.
    const QString password = "Wr0ng-run-secret-31";
    const BridgeResult result =
        harness::Run({"run", "--demo", "--path=" + ImportFolder(), "--dsn=" + Env("QVX_DSN"),
                      "--user=" + Env("QVX_DB_USER"), "--pwd=" + password, "--school=12"});

    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(ReadFile(ImportFile("BridgeStatus.tmp")).contains("\tFailed\t"));
    const QString log = LogCopy();
    // Neither data source nor data folder opened: MySQL first, then Access.
    EXPECT_TRUE(log.contains("Detecting Database Type")) << log.toStdString();
    // "Set Database type" would mean one of the two connection attempts succeeded.
    EXPECT_FALSE(log.contains("Set Database type"));
    EXPECT_FALSE(log.contains(password));
    EXPECT_FALSE((result.out + result.err).contains(password));
    // With no connection, not even the student file gets written.
    EXPECT_FALSE(QFile::exists(ImportFile("Students.hef")));
}
