// ExpEngine: the guardian and guardian phone exports.
#include "ExpEngine.h"

#include "ODBCField.h"
#include "ODBCTable.h"

// Student, link and guardian tables are joined by the conditions below, so each row is one student
// and guardian pair.
void ExpEngine::ExportGuardians() {
    BeginExportTable("Student Guardians", "StudentCon.hef", "Student");
    ODBCTable* s = AddTable("", YearTableName("Student"), "S", true);
    ODBCTable* c = AddTable("", YearTableName("Guardian"), "C", true);
    ODBCTable* sc = AddTable("", YearTableName("StuGrd"), "SC", true);

    const ValueFunction text = Value(&ExpEngine::TextValue);
    fields.studentKeyField = DefineColumn(s, "SystemID", true, text, "ConStdRef");
    // The key is the guardian's GrdID from the link table. It is the same value that the phone
    // export writes as ConKey, so phones match their guardian.
    DefineColumn(sc, "GrdID", true, text, "ConKey");
    DefineColumn(sc, "Relation", false, Value(&ExpEngine::LookupRelationship), "ConRelationship");
    // Declared on Relation so that the type leaves the file together with
    // the relationship when the field is missing.
    DefineColumn(sc, "Relation", false, ConstValue("Contact"), "ConType");
    DefineColumn(c, "GrdTitle", false, text, "ConSalutation");
    DefineColumn(c, "GrdFName", false, text, "ConFirstName");
    DefineColumn(c, "GrdLName", false, text, "ConLastName");
    DefineColumn(c, "GrdPAddr1", false, text, "ConAddress1");
    DefineColumn(c, "GrdPAddr2", false, text, "ConAddress2");
    DefineColumn(c, "GrdPCity", false, text, "ConCity");
    DefineColumn(c, "GrdPState", false, text, "ConState");
    DefineColumn(c, "GrdPCtry", false, text, "ConCountry");
    DefineColumn(c, "GrdPZip", false, text, "ConZip");
    DefineColumn(c, "GrdMAddr1", false, text, "ConMailAddress1");
    DefineColumn(c, "GrdMAddr2", false, text, "ConMailAddress2");
    DefineColumn(c, "GrdMCity", false, text, "ConMailCity");
    DefineColumn(c, "GrdMState", false, text, "ConMailState");
    DefineColumn(c, "GrdMCtry", false, text, "ConMailCountry");
    DefineColumn(c, "GrdMZip", false, text, "ConMailZip");
    // The extra arguments declare a custom header column named Email for this field.
    DefineColumn(c, "GrdEmail", false, text, "ConEmail", "Email", "Email", "#customcomfield",
                 "email");
    DefineColumn(c, "GrdPickup", false, text, "ConPickup");
    DefineColumn(c, "Notes", false, text, "ConNotes");

    AddCondition(CreateField(s, "SystemID"), CreateField(sc, "SystemID"), "AND", "=");
    AddCondition(CreateField(sc, "GrdID"), CreateField(c, "GrdID"), "AND", "=");
    // An engineDate of -1 reads only active students. With any other value, inactive students'
    // rows are still read and depend on IsIncludedStudent alone.
    if (engineDate == -1)
        AddCondition(CreateField(s, "IsActive"), "AND", "=", "'true'");

    WriteTable([this] { return IsIncludedStudent(); });
    EndExportTable();
}

void ExpEngine::ExportGuardianPhones() {
    BeginExportTable("Student Guardian Phones", "StudentConPhone.hef", "Student");
    ODBCTable* s = AddTable("", YearTableName("Student"), "S", true);
    ODBCTable* c = AddTable("", YearTableName("Guardian"), "C", true);
    ODBCTable* sc = AddTable("", YearTableName("StuGrd"), "SC", true);
    ODBCTable* p = AddTable("", YearTableName("GrdPhone"), "P", true);

    const ValueFunction text = Value(&ExpEngine::TextValue);
    fields.studentKeyField = DefineColumn(s, "SystemID", true, text, "ConStdRef");
    DefineColumn(p, "GrdID", true, text, "ConKey");
    DefineColumn(p, "PhoneDesc", false, text, "ConComKind");
    // Declared on the required GrdID, so this fixed value type column is never left out of the
    // file.
    DefineColumn(p, "GrdID", false, ConstValue("phone"), "ConComValType");
    DefineColumn(p, "PhonePre", false, Value(&ExpEngine::PhoneValue), "ConComValue");
    // Neither this field nor the next has a value function; PhoneValue reads both through their
    // handles. They are declared after ConComValue and are set before any row is written.
    fields.phoneNumberField = DefineColumn(p, "PhoneNum", false, ValueFunction());
    fields.phoneExtensionField = DefineColumn(p, "PhoneExt", false, ValueFunction());

    AddCondition(CreateField(s, "SystemID"), CreateField(sc, "SystemID"), "AND", "=");
    AddCondition(CreateField(sc, "GrdID"), CreateField(c, "GrdID"), "AND", "=");
    // This third join brings in the guardian's phone rows, giving one line per phone.
    AddCondition(CreateField(c, "GrdID"), CreateField(p, "GrdID"), "AND", "=");
    if (engineDate == -1)
        AddCondition(CreateField(s, "IsActive"), "AND", "=", "'true'");

    WriteTable([this] { return IsIncludedStudent(); });
    EndExportTable();
}

// The current column is the prefix. Prefix "555", number "0123" and extension "12" give "5550123
// x12". Without an extension this gives "5550123", and with only an extension it gives "12".
XString ExpEngine::PhoneValue() {
    // The phone is written as Quorvex holds it: prefix and number run
    // together, nothing inserted or checked. The other fields are read as
    // single lines so that a stray line break cannot split the row.
    XString number = TextValue();
    number += GetFieldLine(fields.phoneNumberField);
    const XString extension = GetFieldLine(fields.phoneExtensionField);
    if (extension.isEmpty())
        return number;
    if (number.isEmpty())
        return extension;
    return number + " x" + extension;
}
