// Health and discipline exports: composed keys, lookups, affixed and constant
// columns, the examination notes, suspension durations and flags, and the
// included-students filter, each shown by rows added to a sample school.
#include "SchoolExportRun.h"

#include <gtest/gtest.h>

namespace {

struct ExpectedLine {
    const char* file;
    //! The line with {A} for the active student.
    const char* line;
};

//! The rows of file as TAB-joined lines.
QStringList Lines(const SchoolExportRun& run, const QString& file) {
    QStringList lines;
    for (const QStringList& row : run.Rows(file))
        lines.append(row.join('\t'));
    return lines;
}

//! Every line must have as many fields as the master's header names.
void ExpectHeaderWidth(const SchoolExportRun& run, const QString& file, qsizetype width) {
    const QStringList header = run.Header(file);
    EXPECT_EQ(header.size(), width) << file.toStdString() << ": " << header.join('|').toStdString();
    for (const QStringList& row : run.Rows(file))
        ASSERT_EQ(row.size(), header.size())
            << file.toStdString() << ": " << row.join('|').toStdString();
}

} // namespace

TEST(HealthExports, RowsOfIncludedStudentsWithTheirComposedValues) {
    SchoolExportRun run;
    ASSERT_TRUE(run.Load("small", "health"));
    ASSERT_TRUE(run.Exec(
        // Catalogue entries with ids the generator never uses.
        "INSERT INTO Allergy{Y} VALUES (9001, 'Peanut');"
        "INSERT INTO StuAllergy{Y} VALUES ({A}, 9001, 'Carries an epipen'),"
        " ({A}, 9999, 'no catalogue entry'), ({I}, 9001, 'inactive student');"
        "INSERT INTO Medication{Y} VALUES (9001, 'Inhaler');"
        "INSERT INTO StuMedication{Y} VALUES ({A}, 9001, 'before gym');"
        "INSERT INTO ChronicCondition{Y} VALUES (9001, 'Asthma');"
        "INSERT INTO StuChronic{Y} VALUES ({A}, 9001, '');"
        "INSERT INTO MedicalAlert{Y} VALUES ({A}, 'Bee sting\\nkit in office');"
        "INSERT INTO Immunization{Y} VALUES (9001, 'MMR');"
        "INSERT INTO StuImmunization{Y} VALUES ({A}, 9001, 9017, '09/01/2009', 'first dose'),"
        " ({A}, 9001, 9018, '2009-09-01', 'iso date');"
        "INSERT INTO Dental{Y} VALUES ({A}, 9001, '09/02/2026', 'Cavity', 'Refer to\\ndentist'),"
        " ({A}, 9002, 'not a day', 'Cavity', NULL), ({A}, 9003, '09/03/2026', '', ''),"
        " ({I}, 9004, '09/04/2026', 'Cavity', 'inactive');"
        "INSERT INTO Vision{Y} VALUES ({A}, 9001, '09/05/2026', '20/20', 'glasses');"
        "INSERT INTO OtherScreening{Y} VALUES (9001, 'Scoliosis');"
        "INSERT INTO StuOtherScreening{Y} VALUES ({A}, 9001, 9001, '10/02/2026', 'Normal', 'ok');"
        "INSERT INTO Action{Y} VALUES (9001, 'Ice pack');"
        "INSERT INTO HealthOfficeVisit{Y} VALUES"
        " ({A}, '11/03/2026', '09:15', '09:30', 9001, 9999, 1);"
        "INSERT INTO Physician{Y} VALUES (9001, 'Pediatrician', 'Dr. Hale', '1 Main St',"
        " 'Fairview', 'MA', '01588', '508 555 0100', 'Mondays only');"
        "INSERT INTO StuPhysician{Y} VALUES ({A}, 9001), ({I}, 9001);"));
    ASSERT_TRUE(run.Export());

    const ExpectedLine expected[] = {
        // Catalogue names with their suffixes and the constant severity.
        {"StudentAllergy.hef", "{A}\tPeanut Allergy\tALERT\tCarries an epipen"},
        {"StudentMedications.hef", "{A}\tInhaler Medication\tALERT\tbefore gym"},
        {"StudentMed.hef", "{A}\tAsthma\tALERT\t"},
        // The alert text is the condition, on one line.
        {"StuMedCond.hef", "{A}\tBee sting kit in office"},
        // Immunization key and month/day/year date; another form gives no date.
        {"StudentMedImmun.hef", "{A}\tI-9017\t09/01/2009\tMMR\tIMMUN\tfirst dose"},
        {"StudentMedImmun.hef", "{A}\tI-9018\t\tMMR\tIMMUN\tiso date"},
        // Result "; " notes, the separator always present.
        {"StudentDentist.hef",
         "{A}\tD-9001\t09/02/2026\tDental Checkup\tEXAM\tCavity; Refer to dentist"},
        {"StudentDentist.hef", "{A}\tD-9002\t\tDental Checkup\tEXAM\tCavity; "},
        {"StudentDentist.hef", "{A}\tD-9003\t09/03/2026\tDental Checkup\tEXAM\t; "},
        {"StudentVisionExam.hef", "{A}\tV-9001\t09/05/2026\tVision Exam\tEXAM\t20/20; glasses"},
        // The screening's name from its catalogue, joined by ScreenID.
        {"StudentMedExam.hef", "{A}\tOS-9001\t10/02/2026\tScoliosis Screening\tEXAM\tNormal; ok"},
        // Visit key from the database texts; the action looked up, the
        // unknown reason written as its code.
        {"StuHlthOfficeVisit.hef",
         "{A}\tV-{A}-11/03/2026-09:15\tIce pack\t11/03/2026\t09:15\tEXAM\t9999"},
        // A physician is a Health contact never to be contacted.
        {"StudentDoctor.hef", "{A}\t9001\tPediatrician\tHealth\tDr. Hale\t1 Main St\tFairview\tMA\t"
                              "01588\t508 555 0100\tMondays only\tYes"},
    };
    for (const ExpectedLine& e : expected) {
        const QString line = QString(e.line).replace("{A}", run.activeStudent);
        SCOPED_TRACE(std::string(e.file) + ": " + line.toStdString());
        EXPECT_EQ(Lines(run, e.file).count(line), 1);
    }

    // A per-student record without its catalogue entry gives no line.
    for (const QString& line : Lines(run, "StudentAllergy.hef"))
        EXPECT_FALSE(line.contains("no catalogue entry"));

    const struct {
        const char* file;
        qsizetype width;
    } files[] = {
        {"StudentEmerg.hef", 6},       {"StudentDoctor.hef", 12},  {"StudentAllergy.hef", 4},
        {"StudentMedications.hef", 4}, {"StudentMed.hef", 4},      {"StuMedCond.hef", 2},
        {"StudentMedImmun.hef", 6},    {"StudentDentist.hef", 6},  {"StudentSpinalExam.hef", 6},
        {"StudentVisionExam.hef", 6},  {"StudentHearExam.hef", 6}, {"StudentMedExam.hef", 6},
        {"StuHlthOfficeVisit.hef", 7},
    };
    // Without an inactive cutoff only active students have health lines.
    const QStringList activeRows =
        run.Sql("SELECT SystemID FROM Student{Y} WHERE IsActive = 'true'");
    const QSet<QString> active(activeRows.begin(), activeRows.end());
    for (const auto& f : files) {
        SCOPED_TRACE(f.file);
        ExpectHeaderWidth(run, f.file, f.width);
        for (const QStringList& row : run.Rows(f.file))
            EXPECT_TRUE(active.contains(row.value(0))) << row.join('|').toStdString();
    }
    EXPECT_EQ(run.Header("StudentEmerg.hef"),
              QStringList({"StdKey", "StdProvTreat", "StdCallAmb", "StdCallDoc", "StdDataCurr",
                           "StdPermNotes"}));
    const QString master = harness::ReadFile(run.ImportFile("Quorvex.HDE"));
    EXPECT_TRUE(master.contains("#customschoolfield \"PermNotes\" \"Perm.Notes\" \"noformat\""));
    EXPECT_TRUE(master.contains("#customcomfield \"Phone\" \"Phone\" \"phone\""));

    // With a cutoff the inactive student's records are exported too.
    ASSERT_TRUE(run.Export({"--inactivedate=01/01/2000"}));
    const QString inactiveDental =
        run.inactiveStudent + "\tD-9004\t09/04/2026\tDental Checkup\tEXAM\tCavity; inactive";
    EXPECT_EQ(Lines(run, "StudentDentist.hef").count(inactiveDental), 1);
    EXPECT_EQ(Lines(run, "StudentAllergy.hef")
                  .count(run.inactiveStudent + "\tPeanut Allergy\tALERT\tinactive student"),
              1);
}

TEST(HealthExports, MissingOptionalFieldDropsItsConstantColumnToo) {
    SchoolExportRun run;
    ASSERT_TRUE(run.Load("small", "healthcol"));
    ASSERT_TRUE(run.Exec("ALTER TABLE Physician{Y} DROP COLUMN PhysType;"
                         "ALTER TABLE Dental{Y} DROP COLUMN Notes;"
                         "INSERT INTO Physician{Y} VALUES (9001, 'Dr. Hale', '1 Main St',"
                         " 'Fairview', 'MA', '01588', '508 555 0100', 'n');"
                         "INSERT INTO StuPhysician{Y} VALUES ({A}, 9001);"
                         "INSERT INTO Dental{Y} VALUES ({A}, 9001, '09/02/2026', 'Cavity');"));
    ASSERT_TRUE(run.Export());

    // Without PhysType the file has neither the relationship nor the type.
    EXPECT_EQ(run.Header("StudentDoctor.hef"),
              QStringList({"ConStdRef", "ConKey", "ConFullName", "ConAddress1", "ConCity",
                           "ConState", "ConZip", "ConPhone", "ConNotes", "ConDontContact"}));
    EXPECT_EQ(Lines(run, "StudentDoctor.hef")
                  .count(run.activeStudent +
                         "\t9001\tDr. Hale\t1 Main St\tFairview\tMA\t01588\t508 555 0100\tn\tYes"),
              1);
    // Without Notes the examination note is the result and the separator.
    EXPECT_EQ(
        Lines(run, "StudentDentist.hef")
            .count(run.activeStudent + "\tD-9001\t09/02/2026\tDental Checkup\tEXAM\tCavity; "),
        1);
}

TEST(DisciplineExports, KeysDurationsAndFlagsAgreeAcrossTheFiles) {
    SchoolExportRun run;
    ASSERT_TRUE(run.Load("small", "discipline"));
    ASSERT_TRUE(run.Exec(
        "INSERT INTO Motivation{Y} VALUES (9001, 'Retaliation');"
        "INSERT INTO WeaponList{Y} VALUES (9001, 'Pocket knife');"
        // Incidents: all fields; capitalised flag, unknown motivation, only
        // days; neither days nor hours.
        "INSERT INTO Incidents{Y} VALUES"
        " ({A}, 9007, '10/05/2026', '10:00', 'Gym', 0, 'Fighting', 'pushed\\nthen hit', 'true',"
        "  9001, 3, 'Detention', '10/06/2026', '10/07/2026', 'false', 'Call home', 2, 3),"
        " ({A}, 9008, '2026-10-05', '11:00', 'Hall', 117, 'Running', '', 'True', 9999, 0,"
        "  'Warning', '', '', 'true', '', NULL, 3),"
        " ({A}, 9009, '10/05/2026', '', '', NULL, '', NULL, '1', NULL, NULL, '', '', '', '',"
        "  '', NULL, NULL),"
        " ({I}, 9007, '10/05/2026', '10:00', 'Gym', 0, 'Fighting', '', 'true', 9001, 1, '',"
        "  '', '', '', '', 1, 1);"
        "INSERT INTO StuWeapon{Y} VALUES ({A}, 9007, 9001), ({A}, 9007, 9998), ({I}, 9007, 9001);"
        "INSERT INTO DisciplineNotes{Y} VALUES ({A}, 9007, 1, 'first'),"
        " ({A}, 9007, 2, 'second\\r\\nline'), ({I}, 9007, 1, 'inactive');"
        "INSERT INTO AdditionalPrs{Y} VALUES ({A}, 9007, 'VictimStudent', 9102),"
        " ({A}, 9007, 'victimstudent', 9103), ({A}, 9007, 'Staff', 9055),"
        " ({I}, 9007, 'VictimStudent', 9104);"
        "INSERT INTO SuspDetDays{Y} VALUES ({A}, 9007, '10/08/2026', 'true'),"
        " ({A}, 9008, '10/09/2026', 'no'), ({I}, 9007, '10/08/2026', 'true');"
        // Hour suspensions: served equal to the hours, fewer, true, false
        // against false, both empty.
        "INSERT INTO SuspHours{Y} VALUES ({A}, 9101, '10/09/2026', '4', '4'),"
        " ({A}, 9102, '10/09/2026', '4', '2'), ({A}, 9103, '10/09/2026', '4', 'true'),"
        " ({A}, 9104, '10/09/2026', 'false', 'false'), ({A}, 9105, '10/09/2026', '', ''),"
        " ({I}, 9106, '10/09/2026', '4', '4');"));
    ASSERT_TRUE(run.Export());

    const ExpectedLine expected[] = {
        {"StudentCndIncident.hef", "{A}\t{A}-9007\t10/05/2026\t10:00\tGym\t\tFighting\tpushed then "
                                   "hit\tY\tRetaliation"},
        {"StudentCndIncident.hef", "{A}\t{A}-9008\t\t11:00\tHall\t117\tRunning\t\tN\t9999"},
        {"StudentCndIncident.hef", "{A}\t{A}-9009\t10/05/2026\t\t\t\t\t\tN\t"},
        // The weapon's name, or its code when the list lacks it.
        {"ConductIncidentWeapons.hef", "{A}\t{A}-9007\tPocket knife"},
        {"ConductIncidentWeapons.hef", "{A}\t{A}-9007\t9998"},
        {"ConductIncidentNotes.hef", "{A}-9007\t{A}-9007-1\tfirst"},
        {"ConductIncidentNotes.hef", "{A}-9007\t{A}-9007-2\tsecond  line"},
        // Only the exact type VictimStudent makes a victim.
        {"ConductIncidentExtra.hef", "{A}-9007\t9102\t"},
        {"ConductIncidentExtra.hef", "{A}-9007\t\t9103"},
        {"ConductIncidentExtra.hef", "{A}-9007\t\t9055"},
        // Durations: days and hours, days alone, neither.
        {"StudentCndOutcome.hef", "{A}-9007\t9007\t3\tDetention\t10/06/2026\t10/07/2026\tN\tCall "
                                  "home\t{A}\t3 Days; 2 Hours"},
        {"StudentCndOutcome.hef", "{A}-9008\t9008\t0\tWarning\t\t\tY\t\t{A}\t3 Days; "},
        {"StudentCndOutcome.hef", "{A}-9009\t9009\t\t\t\t\tN\t\t{A}\t"},
        // Suspension keys carry the date as the database holds it.
        {"ConductSuspensions.hef",
         "{A}-9007\t{A}-10/08/2026-9007\t{A}\tDays Suspension\t10/08/2026\tY"},
        {"ConductSuspensions.hef",
         "{A}-9008\t{A}-10/09/2026-9008\t{A}\tDays Suspension\t10/09/2026\tN"},
        {"ConductOutcome2.hef",
         "{A}-9101\t{A}-10/09/2026-9101\t{A}\tHours Suspension\t10/09/2026\t4\tY"},
        {"ConductOutcome2.hef",
         "{A}-9102\t{A}-10/09/2026-9102\t{A}\tHours Suspension\t10/09/2026\t4\tN"},
        {"ConductOutcome2.hef",
         "{A}-9103\t{A}-10/09/2026-9103\t{A}\tHours Suspension\t10/09/2026\t4\tY"},
        {"ConductOutcome2.hef",
         "{A}-9104\t{A}-10/09/2026-9104\t{A}\tHours Suspension\t10/09/2026\tfalse\tN"},
        {"ConductOutcome2.hef",
         "{A}-9105\t{A}-10/09/2026-9105\t{A}\tHours Suspension\t10/09/2026\t\tY"},
    };
    for (const ExpectedLine& e : expected) {
        const QString line = QString(e.line).replace("{A}", run.activeStudent);
        SCOPED_TRACE(std::string(e.file) + ": " + line.toStdString());
        EXPECT_EQ(Lines(run, e.file).count(line), 1);
    }

    EXPECT_EQ(run.Header("StudentCndOutcome.hef"),
              QStringList({"CndOutInRef", "CndOutKey", "CndOutDemerits", "CndOutTypeRef",
                           "CndOutStartDate", "CndOutEndDate", "CndOutCompleted", "CndOutTypeRef",
                           "CndOutTargetStdRef", "CndOutDuration"}));
    EXPECT_EQ(run.Header("ConductIncidentExtra.hef"),
              QStringList({"CndInKey", "CndInVictimStdRef", "CndInReferrerStaffRef"}));
    const QString master = harness::ReadFile(run.ImportFile("Quorvex.HDE"));
    EXPECT_TRUE(master.contains("#customcndinfield \"IsPending\" \"Is Pending\" \"noformat\""));
    EXPECT_TRUE(master.contains("#customcndinfield \"Motivation\" \"Motivation\" \"noformat\""));

    // Every line has the header's width, and the inactive student's
    // incident reaches none of the seven files.
    const QString inactiveKey = run.inactiveStudent + "-9007";
    for (const char* file :
         {"StudentCndIncident.hef", "ConductIncidentWeapons.hef", "ConductIncidentNotes.hef",
          "ConductIncidentExtra.hef", "StudentCndOutcome.hef", "ConductSuspensions.hef",
          "ConductOutcome2.hef"}) {
        SCOPED_TRACE(file);
        ExpectHeaderWidth(run, file, run.Header(file).size());
        EXPECT_FALSE(run.Header(file).isEmpty());
        for (const QStringList& row : run.Rows(file))
            EXPECT_FALSE(row.contains(inactiveKey)) << row.join('|').toStdString();
    }
}
