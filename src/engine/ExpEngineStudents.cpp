// ExpEngine: the student demographics and locker exports.
#include "ExpEngine.h"

#include "ODBCField.h"
#include "ODBCTable.h"

// One row is written per student record of the year's Student table, narrowed by the active
// condition and the included-students filter below.
void ExpEngine::ExportStudents() {
    BeginExportTable("Student Demographics", "Students.hef", "Student");
    ODBCTable* s = AddTable("", YearTableName("Student"), "S", true);

    const ValueFunction text = Value(&ExpEngine::TextValue);
    // The handle has to be set here because IsIncludedStudent reads it for every row, and the
    // handle left by an earlier export has been reset.
    fields.studentKeyField = DefineColumn(s, "SystemID", true, text, "StdKey");
    DefineColumn(s, "DistrictID", false, text, "StdDistrictID");
    DefineColumn(s, "StateID", false, text, "StdStateID");
    DefineColumn(s, "FirstName", false, text, "StdFirstName");
    DefineColumn(s, "MiddleName", false, text, "StdMidName");
    DefineColumn(s, "LastName", false, text, "StdLastName");
    DefineColumn(s, "Suffix", false, text, "StdSuffix");
    DefineColumn(s, "BirthDate", false, Value(&ExpEngine::IsoDateValue), "StdBirthDate");
    DefineColumn(s, "BirthCity", false, text, "StdBirthCity", "BirthCity", "Birth City",
                 "#custombasicfield", "noformat");
    DefineColumn(s, "BirthState", false, text, "StdBirthState", "BirthState", "Birth State",
                 "#custombasicfield", "noformat");
    DefineColumn(s, "BirthCtry", false, text, "StdBirthCtry", "BirthCtry", "Birth Ctry",
                 "#custombasicfield", "noformat");
    DefineColumn(s, "YearOfGrad", false, text, "StdYearOfGrad", "YearOfGrad", "Year of Grad",
                 "#customschoolfield", "noformat");
    DefineColumn(s, "Homeroom", false, text, "StdHRRoomNum");
    DefineColumn(s, "Gender", false, text, "StdSex");
    DefineColumn(s, "IsActive", false, text, "StdActive");
    DefineColumn(s, "Email", false, text, "StdEmail", "Email", "Email", "#customcomfield", "email");
    DefineColumn(s, "LockerNum", false, text, "StdLocker");
    DefineColumn(s, "PhotoFile", false, text, "StdPhotoId");
    DefineColumn(s, "CalendarID", false, Value(&ExpEngine::ZeroBlankValue), "StdCalRef");
    DefineColumn(s, "Notes", false, Value(&ExpEngine::NoteValue), "StdNotes");

    // This follows the same cutoff rule as ReadIncludedStudents: when engineDate is -1, only rows
    // whose IsActive is the text true are queried.
    if (engineDate == -1)
        AddCondition(CreateField(s, "IsActive"), "AND", "=", "'true'");

    // A row is written only if it passes the query condition and its SystemID is also in
    // includedStudents.
    WriteTable([this] { return IsIncludedStudent(); });
    EndExportTable();
}

// Each output line pairs a student's key with the locker number and combination from the Locker
// table.
void ExpEngine::ExportLockers() {
    BeginExportTable("Student Locker Combos", "StudentLockers.hef", "Student");
    ODBCTable* s = AddTable("", YearTableName("Student"), "S", true);
    ODBCTable* l = AddTable("", YearTableName("Locker"), "L", true);

    const ValueFunction text = Value(&ExpEngine::TextValue);
    fields.studentKeyField = DefineColumn(s, "SystemID", true, text, "StdKey");
    DefineColumn(l, "LockerNum", false, text, "StdLocker");
    DefineColumn(l, "Combo", false, text, "StdCombo");

    // This condition joins the two tables. Each student is paired with the Locker rows whose
    // LockerNum equals the student's LockerNum.
    AddCondition(CreateField(s, "LockerNum"), CreateField(l, "LockerNum"), "AND", "=");
    if (engineDate == -1)
        AddCondition(CreateField(s, "IsActive"), "AND", "=", "'true'");

    // The filter reads fields.studentKeyField, which was set from the Student table alias above.
    WriteTable([this] { return IsIncludedStudent(); });
    EndExportTable();
}
