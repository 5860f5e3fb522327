// A full table export of the medium sample school: every table file, its
// header in the master, the custom-field section, and the keys that tie the
// files together.
#include "SchoolExportRun.h"

#include <QSet>
#include <gtest/gtest.h>

namespace {

// Every table file of a run, in the order the master lists them.
const char* const TableFiles[] = {
    "Calendar.hef",
    "Days.hef",
    "Periods.hef",
    "Terms.hef",
    "Courses.hef",
    "Sections.hef",
    "SectionSchedule.hef",
    "Students.hef",
    "StudentCon.hef",
    "StudentConPhone.hef",
    "StudentLockers.hef",
    "StudentEmerg.hef",
    "StudentDoctor.hef",
    "StudentSched.hef",
    "StudentGrades.hef",
    "GradeComments.hef",
    "StudentAllergy.hef",
    "StudentMedications.hef",
    "StudentMed.hef",
    "StuMedCond.hef",
    "StudentMedImmun.hef",
    "StudentDentist.hef",
    "StudentSpinalExam.hef",
    "StudentVisionExam.hef",
    "StudentHearExam.hef",
    "StudentMedExam.hef",
    "StuHlthOfficeVisit.hef",
    "StudentCndIncident.hef",
    "ConductIncidentWeapons.hef",
    "ConductIncidentNotes.hef",
    "ConductIncidentExtra.hef",
    "StudentCndOutcome.hef",
    "ConductSuspensions.hef",
    "ConductOutcome2.hef",
    "Staff.hef",
    "StaffPhones.hef",
    "AttCodes.hef",
};

class FullRun : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        run = new SchoolExportRun;
        ready = run->Load("medium", "full") && run->Export();
    }
    static void TearDownTestSuite() {
        delete run;
        run = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(ready) << "the medium school could not be exported"; }

    //! The values of the named column of file, without empty ones.
    static QSet<QString> Column(const QString& file, const QString& name) {
        const qsizetype index = run->Header(file).indexOf(name);
        EXPECT_GE(index, 0) << file.toStdString() << " has no column " << name.toStdString();
        QSet<QString> values;
        if (index < 0)
            return values;
        for (const QStringList& row : run->Rows(file))
            if (!row.value(index).isEmpty())
                values.insert(row.value(index));
        return values;
    }

    //! Every value of the column of file is a key of the target.
    static void ExpectKeysIn(const QString& file, const QString& column, const QSet<QString>& keys,
                             const QString& target) {
        SCOPED_TRACE((file + "." + column + " in " + target).toStdString());
        const QSet<QString> values = Column(file, column);
        EXPECT_FALSE(values.isEmpty());
        EXPECT_FALSE(keys.isEmpty());
        QStringList stray;
        for (const QString& value : values)
            if (!keys.contains(value))
                stray.append(value);
        EXPECT_TRUE(stray.isEmpty()) << stray.mid(0, 10).join(", ").toStdString();
    }

    static SchoolExportRun* run;
    static bool ready;
};

SchoolExportRun* FullRun::run = nullptr;
bool FullRun::ready = false;

} // namespace

TEST_F(FullRun, EveryTableFileWithItsHeaderWidthOnEveryLine) {
    const QMap<QString, QStringList> headers = run->Headers();
    QStringList order;
    for (const char* file : TableFiles) {
        SCOPED_TRACE(file);
        ASSERT_TRUE(QFile::exists(run->ImportFile(file)));
        const QStringList header = headers.value(file);
        ASSERT_FALSE(header.isEmpty()) << "the master does not list it";
        const QList<QStringList> rows = run->Rows(file);
        // The medium school has records for every table.
        EXPECT_FALSE(rows.isEmpty());
        for (const QStringList& row : rows)
            ASSERT_EQ(row.size(), header.size()) << row.join('|').toStdString();
    }
    EXPECT_EQ(headers.size(), qsizetype(std::size(TableFiles)));

    // The master lists the tables in the run order.
    const QString master = harness::ReadFile(run->ImportFile("Quorvex.HDE"));
    qsizetype previous = -1;
    for (const char* file : TableFiles) {
        const qsizetype at = master.indexOf(QString("include \"%1\"").arg(file));
        EXPECT_GT(at, previous) << file;
        previous = at;
    }

    // Each custom field of the exports once, the first definition winning.
    const char* const customFields[] = {
        "#custombasicfield \"BirthCity\" \"Birth City\" \"noformat\"",
        "#custombasicfield \"BirthState\" \"Birth State\" \"noformat\"",
        "#custombasicfield \"BirthCtry\" \"Birth Ctry\" \"noformat\"",
        "#customschoolfield \"YearOfGrad\" \"Year of Grad\" \"noformat\"",
        "#customcomfield \"Email\" \"Email\" \"email\"",
        "#customschoolfield \"ProvTreat\" \"Can Treat\" \"noformat\"",
        "#customschoolfield \"CallAmb\" \"Can Call Amb\" \"noformat\"",
        "#customschoolfield \"CallDoc\" \"Can Call Doc\" \"noformat\"",
        "#customschoolfield \"DataCurr\" \"Perm Data Cur\" \"noformat\"",
        "#customschoolfield \"PermNotes\" \"Perm.Notes\" \"noformat\"",
        "#customcomfield \"Phone\" \"Phone\" \"phone\"",
        "#customcndinfield \"IsPending\" \"Is Pending\" \"noformat\"",
        "#customcndinfield \"Motivation\" \"Motivation\" \"noformat\"",
        "#customschoolfield \"CertType\" \"Cert. Type\" \"noformat\"",
        "#customschoolfield \"CertDate\" \"Cert. Date\" \"noformat\"",
        "#customschoolfield \"Notes\" \"Notes\" \"noformat\"",
    };
    for (const char* field : customFields)
        EXPECT_EQ(master.count(QString(field) + "\r\n"), 1) << field;
}

TEST_F(FullRun, SectionAndCommentKeysAgreeAcrossFiles) {
    const QSet<QString> sections = Column("Sections.hef", "SecKey");
    ExpectKeysIn("StudentSched.hef", "StdSecRef", sections, "Sections.hef");
    ExpectKeysIn("SectionSchedule.hef", "SecKey", sections, "Sections.hef");
    ExpectKeysIn("StudentGrades.hef", "GrdSecRef", sections, "Sections.hef");

    const QSet<QString> courses = Column("Courses.hef", "CrsKey");
    ExpectKeysIn("Sections.hef", "SecCrsRef", courses, "Courses.hef");
    ExpectKeysIn("StudentGrades.hef", "GrdCrsRef", courses, "Courses.hef");

    // A section key is its course, a hyphen and the section number.
    for (const QStringList& row : run->Rows("Sections.hef"))
        EXPECT_TRUE(row.value(0).startsWith(row.value(1) + "-")) << row.join('|').toStdString();

    // The comment lines of the grades carry keys of GradeComments.hef.
    const QSet<QString> comments = Column("GradeComments.hef", "GrdScoreKey");
    QSet<QString> used;
    for (const QStringList& row : run->Rows("StudentGrades.hef"))
        if (row.value(4) == "Com1" || row.value(4) == "Com2")
            used.insert(row.value(5));
    // An empty comment code of a report card is written as the bare "C-",
    // which names no comment.
    used.remove("C-");
    EXPECT_FALSE(used.isEmpty());
    for (const QString& key : used)
        EXPECT_TRUE(comments.contains(key)) << key.toStdString();
}

TEST_F(FullRun, StudentStaffAndIncidentKeysAgreeAcrossFiles) {
    // Without an inactive cutoff every student reference is an exported student.
    const QSet<QString> students = Column("Students.hef", "StdKey");
    const struct {
        const char* file;
        const char* column;
    } studentRefs[] = {
        {"StudentSched.hef", "StdKey"},
        {"StudentGrades.hef", "GrdStdRef"},
        {"StudentCon.hef", "ConStdRef"},
        {"StudentEmerg.hef", "StdKey"},
        {"StudentDoctor.hef", "ConStdRef"},
        {"StudentAllergy.hef", "MedConditStdRef"},
        {"StudentMedImmun.hef", "MedHistStdRef"},
        {"StudentDentist.hef", "MedHistStdRef"},
        {"StuHlthOfficeVisit.hef", "MedHistStdRef"},
        {"StudentCndIncident.hef", "CndInPerpStdRef"},
        {"StudentCndOutcome.hef", "CndOutTargetStdRef"},
        {"ConductOutcome2.hef", "CndOutTargetStdRef"},
    };
    for (const auto& ref : studentRefs)
        ExpectKeysIn(ref.file, ref.column, students, "Students.hef");

    const QSet<QString> staff = Column("Staff.hef", "StaffKey");
    ExpectKeysIn("Sections.hef", "SecStaffRef", staff, "Staff.hef");
    ExpectKeysIn("StaffPhones.hef", "StaffKey", staff, "Staff.hef");

    // Weapons, notes, persons and outcomes name incidents of the incident file.
    const QSet<QString> incidents = Column("StudentCndIncident.hef", "CndInKey");
    ExpectKeysIn("ConductIncidentWeapons.hef", "CndInKey", incidents, "StudentCndIncident.hef");
    ExpectKeysIn("ConductIncidentNotes.hef", "NoteCndInRef", incidents, "StudentCndIncident.hef");
    ExpectKeysIn("ConductIncidentExtra.hef", "CndInKey", incidents, "StudentCndIncident.hef");
    ExpectKeysIn("StudentCndOutcome.hef", "CndOutInRef", incidents, "StudentCndIncident.hef");
    // Each incident has one outcome line, keyed alike.
    EXPECT_EQ(Column("StudentCndOutcome.hef", "CndOutInRef"), incidents);

    // Rotation days of the calendar are days of Days.hef.
    ExpectKeysIn("Calendar.hef", "CalDateDayRef", Column("Days.hef", "DayKey"), "Days.hef");
}
