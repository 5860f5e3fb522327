// ExpEngine: the health exports (permissions, physicians, conditions,
// immunizations, examinations and health-office visits).
//
// Every health file carries only the rows of included students; none adds
// the IsActive condition itself, so an inactive student's records are left
// out by the row filter alone.
#include "ExpEngine.h"

#include "ODBCField.h"
#include "ODBCTable.h"

namespace {

//! The note value of a field that is not the current column: its text on
//! one line.
XString OneLine(XString text) {
    // Each CR and each LF becomes a space, so "a\r\nb" becomes "a  b" with two spaces.
    for (int i = 0; i < text.length(); ++i)
        if (text[i] == '\r' || text[i] == '\n')
            text[i] = ' ';
    return text;
}

} // namespace

//! One single-table examination (or the screening pair), as its file declares it.
struct ExpEngine::Examination {
    const char* title;
    const char* fileName;
    //! The catalogue of screening names; null for a single-table examination.
    const char* catalogue;
    // The per-student table that the rows come from; alias is its alias in the query.
    const char* table;
    const char* alias;
    // Its text, after keyPrefix, forms MedHistKey.
    const char* instanceField;
    const char* keyPrefix;
    // Read as an mm/dd/yyyy date.
    const char* dateField;
    //! The fixed type of a single-table examination.
    const char* typeText;
    //! The suffix after the catalogue name of a screening.
    const char* typeSuffix;
    // The current column of ExamResultNote; the notes are appended after it.
    const char* resultField;
};

void ExpEngine::ExportMedicalPermissions() {
    BeginExportTable("Student Medical Permissions", "StudentEmerg.hef", "HealthInfo");
    ODBCTable* p = AddTable("", YearTableName("Permission"), "P", true);

    const ValueFunction text = Value(&ExpEngine::TextValue);
    fields.studentKeyField = DefineColumn(p, "SystemID", true, text, "StdKey");
    // The last four arguments declare a custom header field with its name, title, type and format.
    DefineColumn(p, "ProvideTreatment", false, text, "StdProvTreat", "ProvTreat", "Can Treat",
                 "#customschoolfield", "noformat");
    DefineColumn(p, "CallAmbulance", false, text, "StdCallAmb", "CallAmb", "Can Call Amb",
                 "#customschoolfield", "noformat");
    DefineColumn(p, "CallDoctor", false, text, "StdCallDoc", "CallDoc", "Can Call Doc",
                 "#customschoolfield", "noformat");
    DefineColumn(p, "DataCurrent", false, text, "StdDataCurr", "DataCurr", "Perm Data Cur",
                 "#customschoolfield", "noformat");
    DefineColumn(p, "Notes", false, Value(&ExpEngine::NoteValue), "StdPermNotes", "PermNotes",
                 "Perm.Notes", "#customschoolfield", "noformat");

    WriteTable([this] { return IsIncludedStudent(); });
    EndExportTable();
}

void ExpEngine::ExportPhysicians() {
    BeginExportTable("Student Physicians", "StudentDoctor.hef", "HealthInfo");
    ODBCTable* d = AddTable("", YearTableName("Physician"), "D", true);
    ODBCTable* sd = AddTable("", YearTableName("StuPhysician"), "SD", true);

    // A physician is a contact of the type Health that is never to be
    // contacted on the school's behalf; its relationship is the stored type.
    const ValueFunction text = Value(&ExpEngine::TextValue);
    fields.studentKeyField = DefineColumn(sd, "SystemID", true, text, "ConStdRef");
    // The key is the physician's id, so every student linked to the same physician gets the same
    // ConKey.
    DefineColumn(sd, "PhysID", true, text, "ConKey");
    DefineColumn(d, "PhysType", false, text, "ConRelationship");
    // Declared on PhysType, so the fixed type leaves the file together with the relationship if
    // that field is missing.
    DefineColumn(d, "PhysType", false, ConstValue("Health"), "ConType");
    DefineColumn(d, "PhysName", false, text, "ConFullName");
    DefineColumn(d, "PhysAddress", false, text, "ConAddress1");
    DefineColumn(d, "PhysCity", false, text, "ConCity");
    DefineColumn(d, "PhysState", false, text, "ConState");
    DefineColumn(d, "PhysZip", false, text, "ConZip");
    DefineColumn(d, "PhysPhone", false, text, "ConPhone", "Phone", "Phone", "#customcomfield",
                 "phone");
    DefineColumn(d, "Notes", false, text, "ConNotes");
    DefineColumn(d, "PhysID", false, ConstValue("Yes"), "ConDontContact");

    // The link table names its physician by PhysID, which gives one row per student and physician
    // pair.
    AddCondition(CreateField(sd, "PhysID"), CreateField(d, "PhysID"), "AND", "=");

    WriteTable([this] { return IsIncludedStudent(); });
    EndExportTable();
}

// Shared by the three condition exports: the catalogue supplies the names, and the per-student
// table supplies one row per record, joined on idField.
void ExpEngine::ExportMedicalCondition(const char* title, const char* fileName,
                                       const char* catalogue, const char* catalogueAlias,
                                       const char* idField, const char* nameField,
                                       const char* studentTable, const char* studentAlias,
                                       const char* suffix) {
    BeginExportTable(title, fileName, "HealthInfo");
    ODBCTable* names = AddTable("", YearTableName(catalogue), catalogueAlias, true);
    ODBCTable* records = AddTable("", YearTableName(studentTable), studentAlias, true);

    const ValueFunction text = Value(&ExpEngine::TextValue);
    fields.studentKeyField = DefineColumn(records, "SystemID", true, text, "MedConditStdRef");
    // A non-empty suffix is appended, so "Peanut" with " Allergy" gives "Peanut Allergy". An empty
    // suffix writes the name as it is; suffix must not be null.
    DefineColumn(names, nameField, false, *suffix ? SuffixValue(suffix) : text, "MedConditTypeRef");
    // Declared on idField, so the fixed severity is written whenever the catalogue id field
    // exists.
    DefineColumn(names, idField, false, ConstValue("ALERT"), "MedConditSeverity");
    DefineColumn(records, "Notes", false, text, "MedConditNote");

    AddCondition(CreateField(records, idField), CreateField(names, idField), "AND", "=");

    WriteTable([this] { return IsIncludedStudent(); });
    EndExportTable();
}

void ExpEngine::ExportAllergies() {
    ExportMedicalCondition("Student Allergies", "StudentAllergy.hef", "Allergy", "A", "AlgID",
                           "AlgName", "StuAllergy", "SA", " Allergy");
}

void ExpEngine::ExportMedications() {
    ExportMedicalCondition("Student Medications", "StudentMedications.hef", "Medication", "M",
                           "MedID", "MedName", "StuMedication", "SM", " Medication");
}

void ExpEngine::ExportChronicConditions() {
    // An empty suffix writes the condition name without anything added.
    ExportMedicalCondition("Student Conditions", "StudentMed.hef", "ChronicCondition", "C",
                           "ChronID", "ChrName", "StuChronic", "SC", "");
}

void ExpEngine::ExportMedicalAlerts() {
    BeginExportTable("Student Medical Alerts", "StuMedCond.hef", "HealthDaily");
    ODBCTable* c = AddTable("", YearTableName("MedicalAlert"), "C", true);

    // The alert's text is the condition itself.
    fields.studentKeyField =
        DefineColumn(c, "SystemID", true, Value(&ExpEngine::TextValue), "MedConditStdRef");
    // The type reference is the alert's note text, with line breaks handled by NoteValue.
    DefineColumn(c, "Notes", false, Value(&ExpEngine::NoteValue), "MedConditTypeRef");

    WriteTable([this] { return IsIncludedStudent(); });
    EndExportTable();
}

void ExpEngine::ExportImmunizations() {
    BeginExportTable("Student Immunizations", "StudentMedImmun.hef", "HealthInfo");
    ODBCTable* i = AddTable("", YearTableName("Immunization"), "I", true);
    ODBCTable* si = AddTable("", YearTableName("StuImmunization"), "SI", true);

    const ValueFunction text = Value(&ExpEngine::TextValue);
    fields.studentKeyField = DefineColumn(si, "SystemID", true, text, "MedHistStdRef");
    // Instance "5" gives the key "I-5".
    DefineColumn(si, "ImmInstance", false, PrefixValue("I-"), "MedHistKey");
    DefineColumn(si, "IDate", false, Value(&ExpEngine::MdyDateValue), "MedHistDate");
    DefineColumn(i, "ImmName", false, text, "MedHistTypeRef");
    DefineColumn(i, "ImmID", false, ConstValue("IMMUN"), "MedHistTypeCategory");
    DefineColumn(si, "Notes", false, text, "MedHistNote");

    // Each student immunization names its catalogue entry by ImmID.
    AddCondition(CreateField(si, "ImmID"), CreateField(i, "ImmID"), "AND", "=");

    WriteTable([this] { return IsIncludedStudent(); });
    EndExportTable();
}

// A catalogue table always takes the alias "S". Only the screening export sets a catalogue, and
// its student table uses "OS".
void ExpEngine::ExportExamination(const Examination& exam) {
    BeginExportTable(exam.title, exam.fileName, "HealthInfo");
    ODBCTable* names = nullptr;
    if (exam.catalogue)
        names = AddTable("", YearTableName(exam.catalogue), "S", true);
    ODBCTable* t = AddTable("", YearTableName(exam.table), exam.alias, true);

    const ValueFunction text = Value(&ExpEngine::TextValue);
    fields.studentKeyField = DefineColumn(t, "SystemID", true, text, "MedHistStdRef");
    // Prefix "D-" with instance "4" gives "D-4".
    DefineColumn(t, exam.instanceField, false, PrefixValue(exam.keyPrefix), "MedHistKey");
    DefineColumn(t, exam.dateField, false, Value(&ExpEngine::MdyDateValue), "MedHistDate");
    if (names)
        DefineColumn(names, "ScreenName", false, SuffixValue(exam.typeSuffix), "MedHistTypeRef");
    else
        DefineColumn(t, "SystemID", false, ConstValue(exam.typeText), "MedHistTypeRef");
    DefineColumn(t, "SystemID", false, ConstValue("EXAM"), "MedHistTypeCategory");
    // ExamResultNote reads the notes handle declared next; that handle is set before any row is
    // written.
    DefineColumn(t, exam.resultField, false, Value(&ExpEngine::ExamResultNote), "MedHistNote");
    // Has no value function; this field is read only through notesField.
    fields.notesField = DefineColumn(t, "Notes", false, nullptr);

    // Each student screening names its screening by the ScreenID of the
    // catalogue.
    if (names)
        AddCondition(CreateField(t, "ScreenID"), CreateField(names, "ScreenID"), "AND", "=");

    WriteTable([this] { return IsIncludedStudent(); });
    EndExportTable();
}

void ExpEngine::ExportDentalCheckups() {
    // The fields follow the struct order; the null catalogue and null typeSuffix make this a
    // single-table examination with the fixed type "Dental Checkup".
    ExportExamination({"Student Dental", "StudentDentist.hef", nullptr, "Dental", "D",
                       "DentalInstance", "D-", "DDate", "Dental Checkup", nullptr, "DResult"});
}

void ExpEngine::ExportSpinalExams() {
    ExportExamination({"Student Spinal Exams", "StudentSpinalExam.hef", nullptr, "Spinal", "S",
                       "SpinalInstance", "S-", "SDate", "Spinal Exam", nullptr, "SResult"});
}

void ExpEngine::ExportVisionExams() {
    ExportExamination({"Student Vision Exams", "StudentVisionExam.hef", nullptr, "Vision", "V",
                       "VisionInstance", "V-", "VDate", "Vision Exam", nullptr, "VResult"});
}

void ExpEngine::ExportHearingExams() {
    ExportExamination({"Student Hearing Exams", "StudentHearExam.hef", nullptr, "Hearing", "H",
                       "HearingInstance", "H-", "HDate", "Hearing Exam", nullptr, "HResult"});
}

void ExpEngine::ExportOtherScreenings() {
    // The catalogue and suffix are set and typeText is null, so the type comes from the screening
    // name.
    ExportExamination({"Student Other Screening Exams", "StudentMedExam.hef", "OtherScreening",
                       "StuOtherScreening", "OS", "ScreenInstance", "OS-", "ODate", nullptr,
                       " Screening", "OResult"});
}

void ExpEngine::ExportOfficeVisits() {
    BeginExportTable("Student Health Office Visits", "StuHlthOfficeVisit.hef", "HealthDaily");
    ODBCTable* v = AddTable("", YearTableName("HealthOfficeVisit"), "V", true);

    const ValueFunction text = Value(&ExpEngine::TextValue);
    fields.studentKeyField = DefineColumn(v, "SystemID", true, text, "MedHistStdRef");
    // The key reads the date and time handles declared after it; values are
    // produced only while rows are written, when every handle is set.
    DefineColumn(nullptr, "", false, Value(&ExpEngine::VisitKey), "MedHistKey");
    DefineColumn(v, "Action", false, Value(&ExpEngine::LookupVisitAction), "MedHistTypeRef");
    fields.visitDateField =
        DefineColumn(v, "VisitDate", false, Value(&ExpEngine::MdyDateValue), "MedHistDate");
    // VisitKey reads the raw time text through this handle.
    fields.visitTimeField = DefineColumn(v, "TimeIn", false, text, "MedHistTime");
    DefineColumn(v, "Action", false, ConstValue("EXAM"), "MedHistTypeCategory");
    DefineColumn(v, "Reason", false, Value(&ExpEngine::LookupVisitReason), "MedHistNote");

    WriteTable([this] { return IsIncludedStudent(); });
    EndExportTable();
}

// Result "Pass" with notes "a\nb" gives "Pass; a b". When both are empty the result is "; ".
XString ExpEngine::ExamResultNote() {
    // The separator is written even when either part is empty.
    return TextValue() + "; " + OneLine(GetFieldText(fields.notesField));
}

// The key uses the raw date and time texts, for example "V-1042-<date text>-<time text>". Two
// visits by one student on the same date and time get the same key.
XString ExpEngine::VisitKey() {
    return "V-" + GetFieldText(fields.studentKeyField) + "-" + GetFieldText(fields.visitDateField) +
           "-" + GetFieldText(fields.visitTimeField);
}
