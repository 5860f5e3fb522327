// ExpEngine: the staff exports.
//
// Every staff record of the school year is written, active or not, without
// a row filter; StaffKey is the PrsID that the sections name as their staff.
#include "ExpEngine.h"

#include "ODBCField.h"
#include "ODBCTable.h"

void ExpEngine::ExportStaff() {
    BeginExportTable("Staff Demographics", "Staff.hef", "personnel");
    ODBCTable* s = AddTable("", YearTableName("Personnel"), "S", true);

    const ValueFunction text = Value(&ExpEngine::TextValue);
    DefineColumn(s, "PrsID", true, text, "StaffKey");
    DefineColumn(s, "PrsTitle", false, text, "StaffSalutation");
    DefineColumn(s, "PrsFName", false, text, "StaffFirstName");
    DefineColumn(s, "PrsMName", false, text, "StaffMidName");
    DefineColumn(s, "PrsLName", false, text, "StaffLastName");
    DefineColumn(s, "PrsAddr1", false, text, "StaffAddress1");
    DefineColumn(s, "PrsAddr2", false, text, "StaffAddress2");
    DefineColumn(s, "PrsCity", false, text, "StaffCity");
    DefineColumn(s, "PrsState", false, text, "StaffState");
    DefineColumn(s, "PrsZip", false, text, "StaffZip");
    DefineColumn(s, "PrsGender", false, text, "StaffSex");
    // The birth date goes out as the database's text; the certification
    // date is read as a date and written in the file's date format.
    DefineColumn(s, "PrsBrthDat", false, text, "StaffBirthDate");
    DefineColumn(s, "PrsActive", false, text, "StaffActive");
    DefineColumn(s, "PrsCertTyp", false, text, "StaffCertType", "CertType", "Cert. Type",
                 "#customschoolfield", "noformat");
    DefineColumn(s, "PrsCertDat", false, Value(&ExpEngine::DateValue), "StaffCertDate", "CertDate",
                 "Cert. Date", "#customschoolfield", "noformat");
    DefineColumn(s, "DeptNum", false, text, "StaffDepartment");
    DefineColumn(s, "PrsPhoto", false, text, "StaffPhotoID");
    DefineColumn(s, "PrsEmail", false, text, "StaffEmail", "Email", "Email", "#customcomfield",
                 "email");
    DefineColumn(s, "PrsNotes", false, text, "StaffNotes", "Notes", "Notes", "#customschoolfield",
                 "noformat");

    WriteTable();
    EndExportTable();
}

void ExpEngine::ExportStaffPhones() {
    BeginExportTable("Staff Phones", "StaffPhones.hef", "personnel");
    ODBCTable* p = AddTable("", YearTableName("PrsPhone"), "P", true);

    const ValueFunction text = Value(&ExpEngine::TextValue);
    DefineColumn(p, "PrsID", true, text, "StaffKey");
    DefineColumn(p, "PrsPhnDesc", false, text, "StaffComKind");
    DefineColumn(p, "PrsID", false, ConstValue("phone"), "StaffComValType");
    DefineColumn(p, "PrsPhnPrfx", false, Value(&ExpEngine::PhoneValue), "StaffComValue");
    fields.phoneNumberField = DefineColumn(p, "PrsPhnNum", false, nullptr);
    fields.phoneExtensionField = DefineColumn(p, "PrsPhnExt", false, nullptr);

    WriteTable();
    EndExportTable();
}
