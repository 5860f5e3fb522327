// ExpEngine: the discipline exports (incidents, their weapons, notes and
// persons, outcomes and suspensions).
//
// Incidents and what hangs off them are tied together by composed keys:
// student "-" incident instance for an incident, with "-" note instance for
// a note, and student "-" date "-" instance for a suspension. The parts are
// the texts the database gives, so the keys of all seven files agree.
#include "ExpEngine.h"

#include "ODBCField.h"
#include "ODBCTable.h"
#include "OwnTableFile.h"
#include "XSpec.h"
#include "XTextFile.h"

// Every discipline file is started under the "Discipline" group with one year table. The table is
// returned so the caller can declare its columns on it.
DataAccessTable* ExpEngine::BeginDisciplineTable(const char* title, const char* fileName,
                                                 const char* baseName, const char* alias) {
    BeginExportTable(title, fileName, "Discipline");
    return AddTable("", YearTableName(baseName), alias, true);
}

void ExpEngine::ExportIncidents() {
    DataAccessTable* i = BeginDisciplineTable("Student Discipline Incidents",
                                              "StudentCndIncident.hef", "Incidents", "I");

    const ValueFunction text = Value(&ExpEngine::TextValue);
    // The fields member is shared by all exports, so each export sets the student key handle again
    // before IncidentKey can read it while rows are written.
    fields.studentKeyField = DefineColumn(i, "SystemID", true, text, "CndInPerpStdRef");
    // The instance column produces the composed key: student "1042" with instance "3" gives
    // "1042-3".
    DefineColumn(i, "InfInstance", false, Value(&ExpEngine::IncidentKey), "CndInKey");
    DefineColumn(i, "InfDate", false, Value(&ExpEngine::MdyDateValue), "CndInDate");
    DefineColumn(i, "InfTime", false, text, "CndInTime");
    DefineColumn(i, "Place", false, text, "CndInLocation");
    DefineColumn(i, "Staff", false, Value(&ExpEngine::ZeroBlankValue), "CndInReferrerStaffRef");
    DefineColumn(i, "Infraction", false, text, "CndInTypeRef");
    DefineColumn(i, "Notes", false, Value(&ExpEngine::NoteValue), "CndInNote");
    DefineColumn(i, "IsPending", false, Value(&ExpEngine::YesNoValue), "CndInIsPending",
                 "IsPending", "Is Pending", "#customcndinfield", "noformat");
    DefineColumn(i, "MotivationID", false, Value(&ExpEngine::LookupMotivation), "CndInMotivation",
                 "Motivation", "Motivation", "#customcndinfield", "noformat");

    // Rows whose student is not included are skipped and never reach the file.
    WriteTable([this] { return IsIncludedStudent(); });
    EndExportTable();
}

void ExpEngine::ExportIncidentWeapons() {
    DataAccessTable* w = BeginDisciplineTable("Student Discipline Incident Weapons",
                                              "ConductIncidentWeapons.hef", "StuWeapon", "W");

    fields.studentKeyField =
        DefineColumn(w, "SystemID", true, Value(&ExpEngine::TextValue), "CndInPerpStdRef");
    DefineColumn(w, "InfInstance", false, Value(&ExpEngine::IncidentKey), "CndInKey");
    DefineColumn(w, "WeaponID", false, Value(&ExpEngine::LookupWeapon), "CndInWeaponCode");

    WriteTable([this] { return IsIncludedStudent(); });
    EndExportTable();
}

void ExpEngine::ExportIncidentNotes() {
    DataAccessTable* n = BeginDisciplineTable("Student Discipline Incident Notes",
                                              "ConductIncidentNotes.hef", "DisciplineNotes", "N");

    // Declared without a value function or output name; its handle is read by IncidentKey and
    // IncidentNoteKey.
    fields.studentKeyField = DefineColumn(n, "SystemID", true, nullptr);
    fields.incidentInstanceField =
        DefineColumn(n, "InfInstance", false, Value(&ExpEngine::IncidentKey), "NoteCndInRef");
    // With student "1042", incident "3" and note instance "2", the key is "1042-3-2".
    DefineColumn(n, "NtsInstance", false, Value(&ExpEngine::IncidentNoteKey), "NoteKey");
    DefineColumn(n, "Notes", false, Value(&ExpEngine::NoteValue), "NoteContent");

    WriteTable([this] { return IsIncludedStudent(); });
    EndExportTable();
}

void ExpEngine::ExportIncidentPersons() {
    DataAccessTable* p = BeginDisciplineTable("Student Discipline Incident Persons",
                                              "ConductIncidentExtra.hef", "AdditionalPrs", "P");

    fields.studentKeyField = DefineColumn(p, "SystemID", true, nullptr);
    fields.incidentInstanceField = DefineColumn(p, "InfInstance", false, nullptr);
    ODBCField* personType = DefineColumn(p, "PersionType", false, nullptr);
    ODBCField* person = DefineColumn(p, "PersionID", false, nullptr);

    // The header is built by hand because the rows are written directly below. Its three names
    // must stay in the same order as the three writeField calls.
    AddHeaderField("CndInKey");
    AddHeaderField("CndInVictimStdRef");
    AddHeaderField("CndInReferrerStaffRef");

    OwnTableFile table(hdeFolder, "ConductIncidentExtra.hef", true);
    XTextFile& file = table.File();

    // Every person who is not a victim student is the referring staff member.
    OpenTable(true);
    // Each included record gives one line: the incident key, then the person in the victim column
    // or in the staff column, with the other column left empty. Type "VictimStudent" with id "77"
    // gives "1042-3", "77", "".
    for (bool more = GetFirstRecord(); more; more = GetNextRecord()) {
        if (!IsIncludedStudent())
            continue;
        // The overload takes the instance handle because no column is current in this hand-written
        // loop.
        const XString key = IncidentKey(fields.incidentInstanceField);
        const XString personId = GetFieldText(person);
        const bool victim = GetFieldText(personType) == "VictimStudent";
        file.writeField(key);
        file.writeField(victim ? personId : XString());
        file.writeField(victim ? XString() : personId);
        file.endLine();
    }
    // The file is completed before EndExportTable closes the export.
    table.Complete();
    EndExportTable();
}

void ExpEngine::ExportOutcomes() {
    DataAccessTable* o = BeginDisciplineTable("Student Discipline Outcomes",
                                              "StudentCndOutcome.hef", "Incidents", "O");

    // The duration reads NumDays through a handle declared after it; values
    // are produced only while rows are written, when every handle is set.
    // SystemID comes late in the file, but its handle is likewise set before
    // the first key is built.
    const ValueFunction text = Value(&ExpEngine::TextValue);
    const ValueFunction mdy = Value(&ExpEngine::MdyDateValue);
    // InfInstance is declared twice: once as the composed incident reference, and once as the
    // plain instance that serves as the outcome key.
    DefineColumn(o, "InfInstance", false, Value(&ExpEngine::IncidentKey), "CndOutInRef");
    DefineColumn(o, "InfInstance", false, text, "CndOutKey");
    DefineColumn(o, "Demerits", false, text, "CndOutDemerits");
    DefineColumn(o, "Action", false, text, "CndOutTypeRef");
    DefineColumn(o, "StartDate", false, mdy, "CndOutStartDate");
    DefineColumn(o, "EndDate", false, mdy, "CndOutEndDate");
    DefineColumn(o, "IsClosed", false, Value(&ExpEngine::YesNoValue), "CndOutCompleted");
    // The importer reads the teacher's action as a second type of the outcome.
    DefineColumn(o, "TeacherAction", false, text, "CndOutTypeRef");
    // Although this column comes late in the file, its handle is set before WriteTable runs, which
    // is when IncidentKey first reads it.
    fields.studentKeyField = DefineColumn(o, "SystemID", true, text, "CndOutTargetStdRef");
    // NumHours is the current column here, and SuspensionDuration reads the days through
    // daysField.
    DefineColumn(o, "NumHours", false, Value(&ExpEngine::SuspensionDuration), "CndOutDuration");
    // Has no value function and no output name; it exists only so SuspensionDuration can read the
    // days.
    fields.daysField = DefineColumn(o, "NumDays", false, nullptr);

    WriteTable([this] { return IsIncludedStudent(); });
    EndExportTable();
}

void ExpEngine::ExportDaySuspensions() {
    DataAccessTable* s = BeginDisciplineTable("Student Discipline Suspensions (Days)",
                                              "ConductSuspensions.hef", "SuspDetDays", "S");

    DefineColumn(s, "InfInstance", false, Value(&ExpEngine::IncidentKey), "CndOutInRef");
    // The key is student, raw date text and instance, for example "1042-<date text>-2". The date
    // handle it reads is declared below and is set before any row is written.
    DefineColumn(s, "InfInstance", false, Value(&ExpEngine::SuspensionKey), "CndOutKey");
    fields.studentKeyField =
        DefineColumn(s, "SystemID", true, Value(&ExpEngine::TextValue), "CndOutTargetStdRef");
    // Declared on SuspDetDate, so if that field is missing the fixed type leaves the file along
    // with the start date.
    DefineColumn(s, "SuspDetDate", false, ConstValue("Days Suspension"), "CndOutTypeRef");
    fields.suspensionDateField =
        DefineColumn(s, "SuspDetDate", false, Value(&ExpEngine::MdyDateValue), "CndOutStartDate");
    DefineColumn(s, "SuspDetServed", false, Value(&ExpEngine::YesNoValue), "CndOutCompleted");

    WriteTable([this] { return IsIncludedStudent(); });
    EndExportTable();
}

void ExpEngine::ExportHourSuspensions() {
    DataAccessTable* s = BeginDisciplineTable("Student Discipline Suspensions (Hours)",
                                              "ConductOutcome2.hef", "SuspHours", "S");

    const ValueFunction text = Value(&ExpEngine::TextValue);
    DefineColumn(s, "InfInstance", false, Value(&ExpEngine::IncidentKey), "CndOutInRef");
    DefineColumn(s, "InfInstance", false, Value(&ExpEngine::SuspensionKey), "CndOutKey");
    fields.studentKeyField = DefineColumn(s, "SystemID", true, text, "CndOutTargetStdRef");
    DefineColumn(s, "SuspDate", false, ConstValue("Hours Suspension"), "CndOutTypeRef");
    fields.suspensionDateField =
        DefineColumn(s, "SuspDate", false, Value(&ExpEngine::MdyDateValue), "CndOutStartDate");
    // HoursServedFlag compares the served text with this field's text.
    fields.hoursField = DefineColumn(s, "SuspHrs", false, text, "CndOutDuration");
    DefineColumn(s, "SuspHrsServed", false, Value(&ExpEngine::HoursServedFlag), "CndOutCompleted");

    WriteTable([this] { return IsIncludedStudent(); });
    EndExportTable();
}

// The current column's text is the incident instance.
XString ExpEngine::IncidentKey() {
    return GetFieldText(fields.studentKeyField) + "-" + TextValue();
}

// Used where no instance column is current, as in the hand-written persons loop.
XString ExpEngine::IncidentKey(DataAccessField* instanceField) {
    return GetFieldText(fields.studentKeyField) + "-" + GetFieldText(instanceField);
}

XString ExpEngine::IncidentNoteKey() {
    return GetFieldText(fields.studentKeyField) + "-" + GetFieldText(fields.incidentInstanceField) +
           "-" + TextValue();
}

XString ExpEngine::SuspensionKey() {
    return GetFieldText(fields.studentKeyField) + "-" + GetFieldText(fields.suspensionDateField) +
           "-" + TextValue();
}

// Days "2" and hours "3" give "2 Days; 3 Hours". Days alone give "2 Days; " with the separator
// kept, hours alone give "3 Hours", and both empty give an empty text.
XString ExpEngine::SuspensionDuration() {
    XString hours = TextValue();
    XString days = GetFieldText(fields.daysField);
    hours.trim();
    days.trim();
    XString duration;
    if (!days.isEmpty())
        duration += days + " Days; ";
    if (!hours.isEmpty())
        duration += hours + " Hours";
    return duration;
}

// "false" gives "N". "true", or a served text equal to the SuspHrs text (served "4" of "4"), gives
// "Y". Any other text, such as "2" of "4", gives "N".
XString ExpEngine::HoursServedFlag() {
    const XString served = TextValue();
    if (served == "false")
        return "N";
    if (served == "true" || served == GetFieldText(fields.hoursField))
        return "Y";
    return "N";
}
