// Calendar, days, periods, terms, courses, sections, section meetings and
// student schedules of a run.
//
// The tests load one copy of the small sample school, replace or add the
// rows that show a rule and run the bridge against it.
#include "BridgeHarness.h"

#include <QCoreApplication>
#include <QDate>
#include <QMap>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace harness;

// Readable texts in failure messages.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << text.toStdString();
}
QT_END_NAMESPACE

namespace {

class SchedulingExportBase {
protected:
    static void LoadSchool() {
        if (!HaveServer())
            return;
        const QString suffix = QString::number(QCoreApplication::applicationPid());
        database = "qvx_sched_" + suffix;
        dsn = "QvxScheduling" + suffix;
        loaded = LoadSchoolCopy(database, dsn);
    }
    static void DropSchool() {
        if (loaded)
            DropDatabase(database);
        loaded = false;
    }

    void Prepare() {
        ASSERT_TRUE(HaveServer());
        ASSERT_TRUE(loaded) << "the sample school could not be loaded";
        ASSERT_TRUE(temp.isValid());
        year = SchoolYear();
    }

    //! Runs statements on the test's school; "@" stands for the school year.
    void Change(QString statements) {
        statements.replace("@", year);
        QString error;
        ASSERT_TRUE(Exec(database, statements, &error)) << error.toStdString();
    }

    QStringList Query(QString query) {
        query.replace("@", year);
        return Sql(database, query);
    }

    void RunBridge() {
        const BridgeResult result = harness::Run(
            {"run", "--demo", "--path=" + ImportFolder(), "--dsn=" + dsn,
             "--user=" + Env("QVX_DB_USER"), "--pwd=" + Env("QVX_DB_PASSWORD"), "--school=12"});
        ASSERT_EQ(result.exitCode, 0) << result.out.toStdString() << result.err.toStdString();
    }

    QString ImportFolder() const { return temp.path() + "/import"; }
    QStringList Lines(const QString& file) const { return FileRows(ImportFolder() + "/" + file); }

    //! The column line that the master gives the table titled title; empty
    //! when the master does not list the table.
    QStringList Header(const QString& title) const {
        const QString master = ReadFile(ImportFolder() + "/Quorvex.HDE");
        const QString marker = "// " + title + "\r\n";
        const qsizetype at = master.indexOf(marker);
        if (at < 0)
            return {};
        const qsizetype start = at + marker.size();
        return master.mid(start, master.indexOf("\r\n", start) - start).split('\t');
    }

    //! The table's header is in the master and every line has its column count.
    void ExpectTable(const QString& title, const QString& file, const QStringList& header) const {
        SCOPED_TRACE(file.toStdString());
        EXPECT_EQ(Header(title), header);
        EXPECT_TRUE(ReadFile(ImportFolder() + "/Quorvex.HDE")
                        .contains("\r\n#include \"" + file + "\"\r\n"));
        for (const QString& line : Lines(file))
            ASSERT_EQ(line.split('\t').size(), header.size()) << line.toStdString();
    }

    static QString database;
    static QString dsn;
    static bool loaded;
    QTemporaryDir temp;
    QString year;
};

QString SchedulingExportBase::database;
QString SchedulingExportBase::dsn;
bool SchedulingExportBase::loaded = false;

class SchedulingExport : public SchedulingExportBase, public ::testing::Test {
protected:
    static void SetUpTestSuite() { LoadSchool(); }
    static void TearDownTestSuite() { DropSchool(); }
    void SetUp() override { Prepare(); }
};

QStringList Sorted(QStringList lines) {
    lines.sort();
    return lines;
}

// --- Calendar and rotation days ---------------------------------------------------

//! One CalDays row of the fixture.
struct CalendarDay {
    int calendar;
    int dayNum;
    const char* date;
    const char* value;
};

// Two calendars whose day numbers interleave in the file's order. Calendar
// 1 has a week of days (Monday 7 September 2026 to the next Monday), a
// day off (0.0, left out), two days whose value only looks like none (0 and
// 0.00) and a date that does not read as one.
const CalendarDay CalendarDays[] = {
    {1, 1, "09/07/2026", "1.0"}, {1, 2, "09/08/2026", "1.0"},   {1, 3, "09/09/2026", "1.0"},
    {1, 4, "09/10/2026", "1.0"}, {1, 5, "09/11/2026", "1.0"},   {1, 6, "09/12/2026", "1.0"},
    {1, 7, "09/13/2026", "1.0"}, {1, 8, "09/14/2026", "1.0"},   {1, 9, "09/15/2026", "0.0"},
    {1, 10, "09/16/2026", "0"},  {1, 11, "09/17/2026", "0.00"}, {1, 12, "soon", "1.0"},
    {2, 1, "09/08/2026", "0.5"}, {2, 2, "09/09/2026", "0.5"},   {2, 3, "09/10/2026", "0.5"},
};

struct RotationCase {
    const char* name;
    //! DayInfo rows as SQL values.
    const char* dayInfo;
    //! The rotation's day numbers in the order they are handed out; empty
    //! for a weekly rotation or none at all.
    QStringList cycle;
    bool weekly;
};

void PrintTo(const RotationCase& rotation, std::ostream* out) {
    *out << rotation.name;
}

class CalendarRotation : public SchedulingExportBase,
                         public ::testing::TestWithParam<RotationCase> {
protected:
    static void SetUpTestSuite() { LoadSchool(); }
    static void TearDownTestSuite() { DropSchool(); }
    void SetUp() override { Prepare(); }
};

TEST_P(CalendarRotation, EverySchoolDayGetsItsRotationDay) {
    const RotationCase& c = GetParam();
    QString days = "DELETE FROM CalDays@; INSERT INTO CalDays@ (CalendarID, DayNum, CalDate, "
                   "DayValue) VALUES ";
    for (const CalendarDay& day : CalendarDays)
        days += QString("(%1, %2, '%3', '%4'),")
                    .arg(day.calendar)
                    .arg(day.dayNum)
                    .arg(day.date, day.value);
    days.chop(1);
    Change(days + "; DELETE FROM DayInfo@;");
    if (*c.dayInfo)
        Change(QString("INSERT INTO DayInfo@ (DayNum, DayAbbrev, DayName) VALUES ") + c.dayInfo);
    RunBridge();

    // Rows in day-number order; each calendar walks the rotation on its own.
    QList<const CalendarDay*> order;
    for (int dayNum = 1; dayNum <= 12; ++dayNum) {
        for (const CalendarDay& day : CalendarDays) {
            if (day.dayNum == dayNum && QString(day.value) != "0.0")
                order.append(&day);
        }
    }
    QMap<int, int> next;
    QStringList expected;
    for (const CalendarDay* day : order) {
        const QDate date = QDate::fromString(day->date, "MM/dd/yyyy");
        QString rotation;
        if (c.weekly)
            rotation = date.isValid() ? QString::number(date.dayOfWeek()) : QString();
        else if (!c.cycle.isEmpty())
            rotation = c.cycle.at(next[day->calendar]++ % c.cycle.size());
        expected.append(QString("%1\t%2\t%3\t%4")
                            .arg(day->calendar)
                            .arg(date.isValid() ? date.toString("MM/dd/yyyy") : QString(),
                                 day->value, rotation));
    }
    ExpectTable("Calendar", "Calendar.hef",
                {"CalKey", "CalDate", "CalDateAttValue", "CalDateDayRef"});
    EXPECT_EQ(Lines("Calendar.hef"), expected);

    ExpectTable("Days", "Days.hef", {"DayKey", "DayCode", "DayName"});
    EXPECT_EQ(Sorted(Lines("Days.hef")),
              Sorted(Query("SELECT DayNum, DayAbbrev, DayName FROM DayInfo@")));
}

INSTANTIATE_TEST_SUITE_P(
    Rotations, CalendarRotation,
    ::testing::Values(
        RotationCase{"SixLetterDays",
                     "(1, 'A', 'Day A'), (2, 'B', 'Day B'), (3, 'C', 'Day C'), (4, 'D', 'Day D'), "
                     "(5, 'E', 'Day E'), (6, 'F', 'Day F')",
                     {"1", "2", "3", "4", "5", "6"},
                     false},
        // Day numbers are ordered as text: 1, 10, 2 ...
        RotationCase{"TenDaysInTextOrder",
                     "(1, 'A', 'A'), (2, 'B', 'B'), (3, 'C', 'C'), (4, 'D', 'D'), (5, 'E', 'E'), "
                     "(6, 'F', 'F'), (7, 'G', 'G'), (8, 'H', 'H'), (9, 'I', 'I'), (10, 'J', 'J')",
                     {"1", "10", "2", "3", "4", "5", "6", "7", "8", "9"},
                     false},
        // Weekday letters in any case make a weekly rotation.
        RotationCase{"WeekdaysInLowerCase",
                     "(1, 'm', 'Monday'), (2, 't', 'Tuesday'), (3, 'w', 'Wednesday'), "
                     "(4, 'r', 'Thursday'), (5, 'f', 'Friday')",
                     {},
                     true},
        RotationCase{"MondayWednesdayTuesdayIsNotWeekly",
                     "(1, 'M', 'Monday'), (2, 'W', 'Wednesday'), (3, 'T', 'Tuesday')",
                     {"1", "2", "3"},
                     false},
        RotationCase{"NoRotationDays", "", {}, false}),
    [](const ::testing::TestParamInfo<RotationCase>& info) { return info.param.name; });

// --- Terms -------------------------------------------------------------------------

TEST_F(SchedulingExport, TermsAreTheFilledTermsOfEachCalendar) {
    // Calendar 1: four quarters, and an end without a start for term 5.
    // Calendar 2: semesters with an empty second term between them.
    // Calendar 3: a start that is not a date.
    Change("DELETE FROM Calendar@;"
           "INSERT INTO Calendar@ (CalendarID, CalName, Term1Start, Term1End, Term2Start, "
           "Term2End, Term3Start, Term3End, Term4Start, Term4End, Term5Start, Term5End) VALUES "
           "(1, 'Quarters', '09/08/2026', '11/06/2026', '11/09/2026', '01/22/2027', "
           "'01/25/2027', '04/02/2027', '04/05/2027', '06/18/2027', NULL, '06/30/2027'),"
           "(2, 'Semesters', '09/08/2026', '01/22/2027', '', '', '01/25/2027', '06/18/2027', "
           "NULL, NULL, NULL, NULL),"
           "(3, 'Broken', 'September', '06/18/2027', NULL, NULL, NULL, NULL, NULL, NULL, NULL, "
           "NULL);");
    RunBridge();

    ExpectTable("Terms", "Terms.hef",
                {"TermKey", "TermCode", "TermName", "TermStartDate", "TermEndDate", "TermCalRef"});
    EXPECT_EQ(Lines("Terms.hef"), (QStringList{
                                      "1\tT1\tTerm 1\t09/08/2026\t11/06/2026\t1",
                                      "2\tT2\tTerm 2\t11/09/2026\t01/22/2027\t1",
                                      "3\tT3\tTerm 3\t01/25/2027\t04/02/2027\t1",
                                      "4\tT4\tTerm 4\t04/05/2027\t06/18/2027\t1",
                                      "1\tT1\tTerm 1\t09/08/2026\t01/22/2027\t2",
                                      "3\tT3\tTerm 3\t01/25/2027\t06/18/2027\t2",
                                      "1\tT1\tTerm 1\t\t06/18/2027\t3",
                                  }));
}

// --- Courses, periods, sections and schedules ----------------------------------------

TEST_F(SchedulingExport, SectionKeyAgreesAcrossFiles) {
    // Section 02 of XMATH: no teacher, meeting in period 2 on day 1 and
    // period 5 on day 3 (day 2 holds an empty text), with a student and a
    // report card.
    Change("INSERT INTO Course@ (CrsNum, CrsName, DeptNum, Credits) VALUES "
           "('XMATH', 'Extra Math', 2, 1.0);"
           "INSERT INTO MastSchd@ (Section, CrsNum, PrsID, Room, Terms, Day1Per, Day2Per, "
           "Day3Per) VALUES ('02', 'XMATH', 0, 'R 12', '12', '2', '', '5');"
           "INSERT INTO StuSchd@ (SystemID, Section, CrsNum) VALUES (1002, '02', 'XMATH'), "
           "(1003, '02', 'XMATH');"
           "INSERT INTO ReportCard@ (SystemID, Section, CrsNum, Term1) VALUES "
           "(1002, '02', 'XMATH', 'A');");
    RunBridge();

    ExpectTable("Sections", "Sections.hef", {"SecKey", "SecCrsRef", "SecStaffRef", "SecRoomNum"});
    ExpectTable("Section Schedule", "SectionSchedule.hef",
                {"SecKey", "SecCrsRef", "SecDayRef", "SecPerRef", "SecTermGroup"});
    ExpectTable("Student Schedules", "StudentSched.hef", {"StdKey", "StdSecRef", "StdCrsRef"});

    const QStringList sections = Lines("Sections.hef");
    EXPECT_TRUE(sections.contains("XMATH-02\tXMATH\t\tR 12"));
    QStringList meetings;
    for (const QString& line : Lines("SectionSchedule.hef")) {
        if (line.startsWith("XMATH-02\t"))
            meetings.append(line);
    }
    EXPECT_EQ(meetings, (QStringList{"XMATH-02\tXMATH\t1\t2\t12", "XMATH-02\tXMATH\t3\t5\t12"}));
    const QStringList schedules = Lines("StudentSched.hef");
    EXPECT_TRUE(schedules.contains("1002\tXMATH-02\tXMATH"));
    EXPECT_FALSE(schedules.contains("1003\tXMATH-02\tXMATH")) << "1003 is inactive";
    EXPECT_TRUE(Lines("StudentGrades.hef").contains("1002\tXMATH-02\tXMATH\t1\tMark\tA"));

    // Over the whole school: one section line per MastSchd record, a zero
    // teacher blank, and every section key of the other files is a section.
    EXPECT_EQ(Sorted(sections), Sorted(Query("SELECT CONCAT(CrsNum, '-', Section), CrsNum, "
                                             "IF(PrsID = 0, '', PrsID), Room FROM MastSchd@")));
    QSet<QString> keys;
    for (const QString& line : sections)
        keys.insert(line.section('\t', 0, 0));
    const struct {
        const char* file;
        int column;
    } references[] = {
        {"SectionSchedule.hef", 0}, {"StudentSched.hef", 1}, {"StudentGrades.hef", 1}};
    for (const auto& reference : references) {
        SCOPED_TRACE(reference.file);
        const QStringList lines = Lines(reference.file);
        ASSERT_FALSE(lines.isEmpty());
        for (const QString& line : lines)
            ASSERT_TRUE(keys.contains(line.section('\t', reference.column, reference.column)))
                << line.toStdString();
    }

    // Student schedules of the included students only, each as stored.
    EXPECT_EQ(Sorted(schedules),
              Sorted(Query("SELECT S.SystemID, CONCAT(S.CrsNum, '-', S.Section), S.CrsNum FROM "
                           "StuSchd@ S, Student@ T WHERE S.SystemID = T.SystemID AND "
                           "T.IsActive = 'true'")));
}

TEST_F(SchedulingExport, CoursesAndPeriodsAsStored) {
    RunBridge();
    ExpectTable("Courses", "Courses.hef", {"CrsKey", "CrsName", "CrsSubject"});
    ExpectTable("Periods", "Periods.hef", {"PerKey", "PerCode", "PerOrder"});
    const QStringList courses = Lines("Courses.hef");
    ASSERT_FALSE(courses.isEmpty());
    EXPECT_EQ(Sorted(courses), Sorted(Query("SELECT CrsNum, CrsName, DeptNum FROM Course@")));
    EXPECT_EQ(Sorted(Lines("Periods.hef")),
              Sorted(Query("SELECT DefPer, ShowPer, ShowOrder FROM PeriodInfo@")));
}

} // namespace
