// ExpEngine: the lookup tables read before the exports, and their users.
#include "ExpEngine.h"

#include "ODBCField.h"
#include "ODBCTable.h"

// Every table is emptied before it is read again, because Add only inserts: a second build without
// the clears would keep the old rows beside the new ones. The exports and lookups below read these
// tables, so the build has to finish before any of them runs.
void ExpEngine::BuildLookupTables() {
    Log(7, "Begin Creating LUTs", "ExpEngine::BuildLookupTables");
    includedStudents.Clear();
    relationships.Clear();
    motivations.Clear();
    weapons.Clear();
    visitActions.Clear();
    visitReasons.Clear();
    visitPlaces.Clear();
    rotationDays.Clear();

    ReadIncludedStudents();
    // Each call reads one key column and one value column of a school-year table. The alias only
    // names the table within its own export frame, so several calls can share "A".
    ReadLookupTable("Relationship LUT", "Student", "Relationship", "R", "Relation", "Title",
                    relationships);
    ReadLookupTable("Motivation LUT", "Discipline", "Motivation", "M", "MotivationID", "Name",
                    motivations);
    ReadLookupTable("Weapon LUT", "Discipline", "WeaponList", "W", "WeaponID", "Weapon", weapons);
    ReadLookupTable("Health Visit Action LUT", "HealthDaily", "Action", "A", "ActionID", "Action",
                    visitActions);
    ReadLookupTable("Health Visit Reason LUT", "HealthDaily", "Reason", "A", "ReasonID", "Reason",
                    visitReasons);
    ReadLookupTable("Health Visit Place LUT", "HealthDaily", "Place", "A", "PlaceID", "Place",
                    visitPlaces);
    ReadLookupTable("Rotation Day LUT", "schedule", "DayInfo", "A", "DayNum", "DayAbbrev",
                    rotationDays);
    Log(7, "Finished Creating LUTs", "ExpEngine::BuildLookupTables");
}

// Only membership matters here: every SystemID is stored with an empty value.
void ExpEngine::ReadIncludedStudents() {
    BeginExportTable("Included Students LUT", "", "Student");
    ODBCTable* students = AddTable("", YearTableName("Student"), "S", true);
    ODBCField* key = AddField(students, "SystemID", true);
    ODBCField* active = AddField(students, "IsActive", true);
    // With an inactive cutoff every student is included, whatever IsActive
    // holds; without one only the active students are.
    if (engineDate == -1)
        AddCondition(active, "AND", "=", "'true'");
    OpenTable(true);
    for (bool more = GetFirstRecord(); more; more = GetNextRecord())
        includedStudents.Add(GetFieldText(key), XString());
    EndExportTable();
}

// Every row is added as it comes, so a key that appears more than once is stored more than once.
void ExpEngine::ReadLookupTable(const char* title, const char* databaseName, const char* baseName,
                                const char* alias, const char* keyField, const char* valueField,
                                LookupTable& table) {
    BeginExportTable(title, "", databaseName);
    ODBCTable* source = AddTable("", YearTableName(baseName), alias, true);
    ODBCField* key = AddField(source, keyField, true);
    ODBCField* value = AddField(source, valueField, true);
    OpenTable(true);
    for (bool more = GetFirstRecord(); more; more = GetNextRecord())
        table.Add(GetFieldText(key), GetFieldText(value));
    EndExportTable();
}

// The row filter of the student exports calls this. Each of those exports has to set
// fields.studentKeyField before writing, because the handle is reset between export frames.
bool ExpEngine::IsIncludedStudent() {
    return includedStudents.Contains(GetFieldText(fields.studentKeyField));
}

// For example, days 1 to 5 coded M, T, W, R and F give true. A table with fewer than three days
// gives false.
bool ExpEngine::IsWeekDayRotation() {
    Log(8, "Check to see if we have a weekly rotation", "ExpEngine::IsWeekDayRotation");
    // Keys are compared as text, so with ten or more days the first three
    // are 1, 10 and 2.
    if (rotationDays.Count() > 2 && rotationDays.At(0)->value.upper() == "M" &&
        rotationDays.At(1)->value.upper() == "T" && rotationDays.At(2)->value.upper() == "W") {
        Log(8, "Weekly Rotation", "ExpEngine::IsWeekDayRotation");
        return true;
    }
    Log(8, "Not Weekly Rotation", "ExpEngine::IsWeekDayRotation");
    return false;
}

// The current column's text is the key. A code with no entry comes back unchanged, so "7" with no
// row for 7 is written as "7".
XString ExpEngine::LookupCurrent(const LookupTable& table) {
    return table.ValueOr(TextValue());
}

// These wrappers bind one table each, so they can serve as argument-free value functions of a
// column.
XString ExpEngine::LookupRelationship() {
    return LookupCurrent(relationships);
}
XString ExpEngine::LookupMotivation() {
    return LookupCurrent(motivations);
}
XString ExpEngine::LookupWeapon() {
    return LookupCurrent(weapons);
}
XString ExpEngine::LookupVisitAction() {
    return LookupCurrent(visitActions);
}
XString ExpEngine::LookupVisitReason() {
    return LookupCurrent(visitReasons);
}
