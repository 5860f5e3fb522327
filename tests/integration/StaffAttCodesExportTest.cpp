// Staff, staff phones and attendance codes: every staff record whatever its
// state, dates as text and as dates, phone values, and the absence and tardy
// values of the attendance codes.
#include "SchoolExportRun.h"

#include <gtest/gtest.h>

namespace {

//! The line of file whose first field is key; empty when there is none.
QStringList RowOf(const SchoolExportRun& run, const QString& file, const QString& key) {
    for (const QStringList& row : run.Rows(file))
        if (row.value(0) == key)
            return row;
    return {};
}

void ExpectHeaderWidth(const SchoolExportRun& run, const QString& file) {
    const QStringList header = run.Header(file);
    ASSERT_FALSE(header.isEmpty()) << file.toStdString();
    for (const QStringList& row : run.Rows(file))
        ASSERT_EQ(row.size(), header.size())
            << file.toStdString() << ": " << row.join('|').toStdString();
}

} // namespace

TEST(StaffExports, EveryStaffMemberWithDatesAndPhones) {
    SchoolExportRun run;
    ASSERT_TRUE(run.Load("small", "staff"));
    ASSERT_TRUE(run.Exec(
        "INSERT INTO Personnel{Y} VALUES"
        " (9001, 'Dr.', 'Ann', '', 'Lee', '1 Elm St', NULL, 'Fairview', 'MA', '01588', 'F',"
        "  '1970-02-03', 'false', 'Initial', NULL, 4, '', 'alee@example.org', 'two\\nlines'),"
        " (9002, 'Mr.', 'Bo', 'K', 'Tan', '', '', '', '', '', 'M', NULL, 'true', '',"
        "  '2015-06-30', 0, 'staff\\\\9002.jpg', '', '');"
        "INSERT INTO PrsPhone{Y} VALUES (9001, 'Home', '(508)', '555-1234', '7'),"
        " (9001, 'Work', '(508)', '555-1234', ''), (9001, 'Desk', NULL, NULL, ' 12 '),"
        " (9001, 'Cell', '', '508-555-0199', NULL);"));
    // An inactive cutoff changes nothing for staff.
    for (const QStringList& args : {QStringList(), QStringList{"--inactivedate=01/01/2000"}}) {
        SCOPED_TRACE(args.join(' ').toStdString());
        ASSERT_TRUE(run.Export(args));

        EXPECT_EQ(run.Header("Staff.hef"),
                  QStringList({"StaffKey", "StaffSalutation", "StaffFirstName", "StaffMidName",
                               "StaffLastName", "StaffAddress1", "StaffAddress2", "StaffCity",
                               "StaffState", "StaffZip", "StaffSex", "StaffBirthDate",
                               "StaffActive", "StaffCertType", "StaffCertDate", "StaffDepartment",
                               "StaffPhotoID", "StaffEmail", "StaffNotes"}));
        ExpectHeaderWidth(run, "Staff.hef");
        // The inactive member is there with the stored flag; the birth date
        // is the database's text, the certification date a date.
        EXPECT_EQ(RowOf(run, "Staff.hef", "9001"),
                  QStringList({"9001", "Dr.", "Ann", "", "Lee", "1 Elm St", "", "Fairview", "MA",
                               "01588", "F", "1970/02/03 00:00:00", "false", "Initial", "", "4", "",
                               "alee@example.org", "two lines"}));
        const QStringList second = RowOf(run, "Staff.hef", "9002");
        ASSERT_EQ(second.size(), 19);
        EXPECT_EQ(second.value(11), "");
        EXPECT_EQ(second.value(14), "06/30/2015");
        EXPECT_EQ(second.value(15), "0");
        EXPECT_EQ(second.value(16), "staff\\9002.jpg");

        // Every staff record of the school year, active or not.
        const QStringList all = run.Sql("SELECT PrsID FROM Personnel{Y}");
        EXPECT_EQ(run.Rows("Staff.hef").size(), all.size());

        EXPECT_EQ(run.Header("StaffPhones.hef"),
                  QStringList({"StaffKey", "StaffComKind", "StaffComValType", "StaffComValue"}));
        ExpectHeaderWidth(run, "StaffPhones.hef");
        QStringList phones;
        for (const QStringList& row : run.Rows("StaffPhones.hef"))
            if (row.value(0) == "9001")
                phones.append(row.join('\t'));
        phones.sort();
        EXPECT_EQ(phones, QStringList({"9001\tCell\tphone\t508-555-0199", "9001\tDesk\tphone\t12",
                                       "9001\tHome\tphone\t(508)555-1234 x7",
                                       "9001\tWork\tphone\t(508)555-1234"}));
        // A member without phones has no phone line.
        EXPECT_TRUE(RowOf(run, "StaffPhones.hef", "9002").isEmpty());
        EXPECT_EQ(run.Rows("StaffPhones.hef").size(),
                  run.Sql("SELECT COUNT(*) FROM PrsPhone{Y}").value(0).toInt());

        const QString master = harness::ReadFile(run.ImportFile("Quorvex.HDE"));
        EXPECT_TRUE(master.contains("#customschoolfield \"CertType\" \"Cert. Type\" \"noformat\""));
        EXPECT_TRUE(master.contains("#customschoolfield \"CertDate\" \"Cert. Date\" \"noformat\""));
        EXPECT_TRUE(master.contains("#customschoolfield \"Notes\" \"Notes\" \"noformat\""));
    }
}

TEST(AttendanceCodeExport, AbsenceFractionAndTardyFlag) {
    SchoolExportRun run;
    ASSERT_TRUE(run.Load("small", "attcodes"));
    // Quorvex schools that keep the value as text show the number rule.
    ASSERT_TRUE(
        run.Exec("ALTER TABLE AttCat{Y} MODIFY AttValue VARCHAR(12);"
                 "INSERT INTO AttCat{Y} VALUES"
                 " (9001, 'P', 'Present', '1', 'false'), (9002, 'A', 'Absent', '0', 'true'),"
                 " (9003, 'H', 'Half', '0.5', 'True'), (9004, 'Q', 'Quarter', ' 0.25', ''),"
                 " (9005, 'X', 'Extra', '2', NULL), (9006, 'N', 'None', NULL, 'TRUE'),"
                 " (9007, 'W', 'Words', 'half', 'true '), (9008, 'S', 'Suffix', '0.5 day', 'yes'),"
                 " (9009, 'J', 'Just over', '1.04', 'false'),"
                 " (9010, 'F', 'Not a number', 'nan', 'false'),"
                 " (9011, 'E', 'Exponent', '5e-1', 'false'),"
                 " (9012, 'O', 'Overflow', '1e99', 'false');"));
    ASSERT_TRUE(run.Export());

    EXPECT_EQ(run.Header("AttCodes.hef"), QStringList({"AttCodeKey", "AttCodeCode", "AttCodeDesc",
                                                       "AttCodeAbs", "AttCodeTardy"}));
    ExpectHeaderWidth(run, "AttCodes.hef");
    const struct {
        const char* key;
        const char* absence;
        const char* tardy;
    } cases[] = {
        {"9001", "0.0", "0.0"},
        {"9002", "1.0", "1.0"},
        // Only the exact lower-case "true" is a tardy.
        {"9003", "0.5", "0.0"},
        {"9004", "0.8", "0.0"},
        {"9005", "-1.0", "0.0"},
        {"9006", "1.0", "0.0"},
        // Text that starts with no number counts as 0; a number prefix counts.
        {"9007", "1.0", "1.0"},
        {"9008", "0.5", "0.0"},
        // Just above one rounds to an absence of zero, never "-0.0".
        {"9009", "0.0", "0.0"},
        // Words and numbers beyond a float count as no number.
        {"9010", "1.0", "0.0"},
        {"9011", "0.5", "0.0"},
        {"9012", "1.0", "0.0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        const QStringList row = RowOf(run, "AttCodes.hef", c.key);
        ASSERT_EQ(row.size(), 5);
        EXPECT_EQ(row.value(3), c.absence);
        EXPECT_EQ(row.value(4), c.tardy);
    }
    // Every code, used or not, without a row filter.
    EXPECT_EQ(run.Rows("AttCodes.hef").size(),
              run.Sql("SELECT COUNT(*) FROM AttCat{Y}").value(0).toInt());
}
