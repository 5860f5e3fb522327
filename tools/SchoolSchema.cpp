// The tables of a Quorvex school as the sample generator builds them.
#include "SchoolSchema.h"

#include <string>

namespace {

// Each helper builds a name, a type and a length; only the text helpers give a length other than
// 0.
ColumnDef Int(const std::string& name) {
    return {name, ColumnType::Integer, 0};
}
ColumnDef Dbl(const std::string& name) {
    return {name, ColumnType::Double, 0};
}
ColumnDef Txt(const std::string& name, int length) {
    return {name, ColumnType::Text, length};
}
ColumnDef Memo(const std::string& name) {
    return {name, ColumnType::LongText, 0};
}
ColumnDef Day(const std::string& name) {
    return {name, ColumnType::Date, 0};
}

// Dates that Quorvex stores as text ("mm/dd/yyyy"); ten characters also hold
// the older unpadded form.
ColumnDef TextDate(const std::string& name) {
    return Txt(name, 10);
}
// 'true' / 'false' flags kept as text.
ColumnDef Flag(const std::string& name) {
    // Five characters is the length of "false", the longer of the two values.
    return Txt(name, 5);
}

// Each entry gives the table name, its database, its columns in order, a list of column names and
// a list of column-name lists. Rows built in SchoolGenerator are positional, so column order here
// must match the order their values are pushed.
std::vector<TableDef> BuildSchema() {
    std::vector<TableDef> tables;

    // Student database.
    tables.push_back(
        {"Student",
         "Student",
         {Int("SystemID"),       Txt("DistrictID", 20), Txt("StateID", 20),   Txt("FirstName", 40),
          Txt("MiddleName", 40), Txt("LastName", 50),   Txt("Suffix", 10),    Txt("BirthDate", 10),
          Txt("BirthCity", 50),  Txt("BirthState", 20), Txt("BirthCtry", 40), Int("YearOfGrad"),
          Int("GradeLevel"),     Txt("Homeroom", 10),   Txt("Gender", 1),     Flag("IsActive"),
          Txt("Email", 80),      Txt("LockerNum", 10),  Txt("PhotoFile", 80), Int("CalendarID"),
          Memo("Notes")},
         {"SystemID"},
         {{"LockerNum"}}});
    // The Locker table has an empty name list in fourth place; its LockerNum matches the Student
    // column of the same name.
    tables.push_back({"Locker",
                      "Student",
                      {Txt("LockerNum", 10), Txt("Combo", 20), Txt("LockerArea", 30)},
                      {},
                      {{"LockerNum"}}});
    // Relation codes are four characters long, the same width as the Relation column in StuGrd.
    tables.push_back(
        {"Relationship", "Student", {Txt("Relation", 4), Txt("Title", 40)}, {"Relation"}, {}});
    // Two address sets with the same fields follow each other, GrdP* then GrdM*.
    tables.push_back(
        {"Guardian",
         "Student",
         {Int("GrdID"), Txt("GrdTitle", 10), Txt("GrdFName", 40), Txt("GrdLName", 50),
          Txt("GrdPAddr1", 80), Txt("GrdPAddr2", 80), Txt("GrdPCity", 50), Txt("GrdPState", 20),
          Txt("GrdPCtry", 40), Txt("GrdPZip", 10), Txt("GrdMAddr1", 80), Txt("GrdMAddr2", 80),
          Txt("GrdMCity", 50), Txt("GrdMState", 20), Txt("GrdMCtry", 40), Txt("GrdMZip", 10),
          Txt("GrdEmail", 80), Flag("GrdPickup"), Memo("Notes")},
         {"GrdID"},
         {}});
    // One row ties one student to one guardian; its fourth list names both ids.
    tables.push_back({"StuGrd",
                      "Student",
                      {Int("SystemID"), Int("GrdID"), Txt("Relation", 4)},
                      {"SystemID", "GrdID"},
                      {{"GrdID"}}});
    // A guardian can have several phone rows; the fourth list is empty.
    tables.push_back({"GrdPhone",
                      "Student",
                      {Int("GrdID"), Txt("PhoneDesc", 20), Txt("PhonePre", 10), Txt("PhoneNum", 20),
                       Txt("PhoneExt", 10)},
                      {},
                      {{"GrdID"}}});
    {
        // After the two leading columns come twenty date columns, interleaved as Term1Start,
        // Term1End up to Term10End.
        TableDef calendar{
            "Calendar", "Student", {Int("CalendarID"), Txt("CalName", 40)}, {"CalendarID"}, {}};
        for (int n = 1; n <= 10; ++n) {
            calendar.columns.push_back(TextDate("Term" + std::to_string(n) + "Start"));
            calendar.columns.push_back(TextDate("Term" + std::to_string(n) + "End"));
        }
        tables.push_back(calendar);
    }
    // One row per calendar day; the fourth list pairs CalendarID with DayNum.
    tables.push_back({"CalDays",
                      "Student",
                      {Int("CalendarID"), TextDate("CalDate"), Txt("DayValue", 5), Int("DayNum")},
                      {"CalendarID", "DayNum"},
                      {}});

    // Course database.
    tables.push_back(
        {"SchoolInfo",
         "Course",
         {Int("SchoolID"), Txt("SchoolName", 80), Txt("SchoolAddr1", 80), Txt("SchoolCity", 50),
          Txt("SchoolState", 20), Txt("SchoolZip", 10), Txt("Principal", 60)},
         {},
         {}});
    // The columns match the CourseInfo fields written by AddTimetable; twelve characters hold the
    // longest course number.
    tables.push_back({"Course",
                      "Course",
                      {Txt("CrsNum", 12), Txt("CrsName", 60), Int("DeptNum"), Dbl("Credits")},
                      {"CrsNum"},
                      {}});

    // schedule database.
    tables.push_back({"DayInfo",
                      "schedule",
                      {Int("DayNum"), Txt("DayAbbrev", 4), Txt("DayName", 20)},
                      {"DayNum"},
                      {}});
    tables.push_back({"PeriodInfo",
                      "schedule",
                      {Int("DefPer"), Txt("ShowPer", 8), Int("ShowOrder"), Txt("StartTime", 8),
                       Txt("EndTime", 8)},
                      {"DefPer"},
                      {}});
    {
        // Five fixed columns are followed by Day1Per to Day6Per, eleven in all, in the order
        // AddTimetable fills each row.
        TableDef sections{
            "MastSchd",
            "schedule",
            {Txt("Section", 6), Txt("CrsNum", 12), Int("PrsID"), Txt("Room", 10), Txt("Terms", 10)},
            {"CrsNum", "Section"},
            {}};
        // Each day column holds the period as text, or an empty or NULL cell on days without a
        // meeting.
        for (int d = 1; d <= 6; ++d)
            sections.columns.push_back(Txt("Day" + std::to_string(d) + "Per", 4));
        tables.push_back(sections);
    }
    // The column order matches AddSchedules: SystemID, Section, CrsNum.
    tables.push_back({"StuSchd",
                      "schedule",
                      {Int("SystemID"), Txt("Section", 6), Txt("CrsNum", 12)},
                      {"SystemID", "CrsNum", "Section"},
                      {}});

    // graderep database.
    {
        // The layout is 3 leading columns, 10 term marks, 6 exam and grade columns, then 30
        // per-term comment columns, 49 in all, in the order AddReportCards pushes them.
        TableDef cards{"ReportCard",
                       "graderep",
                       {Int("SystemID"), Txt("Section", 6), Txt("CrsNum", 12)},
                       {"SystemID", "CrsNum", "Section"},
                       {}};
        // Six characters hold "INC", "100" or a two-character letter.
        for (int n = 1; n <= 10; ++n)
            cards.columns.push_back(Txt("Term" + std::to_string(n), 6));
        // The order of these six names fixes the order of the grade pushes in AddReportCards.
        for (const char* name : {"Sem1Exm", "Sem2Exm", "CustomExm", "Sem1Gr", "Sem2Gr", "FinalGr"})
            cards.columns.push_back(Txt(name, 6));
        // Each term adds the triple ComID1, ComID2, ClassAtt, so T1ClassAtt follows T1ComID2.
        for (int n = 1; n <= 10; ++n) {
            const std::string t = "T" + std::to_string(n);
            cards.columns.push_back(Int(t + "ComID1"));
            cards.columns.push_back(Int(t + "ComID2"));
            cards.columns.push_back(Int(t + "ClassAtt"));
        }
        tables.push_back(cards);
    }
    // ComID is the code that report cards store in their ComID columns.
    tables.push_back({"GrComment", "graderep", {Int("ComID"), Txt("Comment", 120)}, {"ComID"}, {}});

    // attendance database.
    tables.push_back(
        {"AttCat",
         "attendance",
         {Int("AttID"), Txt("AttAbbrev", 4), Txt("AttName", 40), Dbl("AttValue"), Flag("AttTardy")},
         {"AttID"},
         {}});
    // No names in the fourth list; the fifth holds two single-column entries, CalDate and
    // SystemID.
    tables.push_back({"DailyAtt",
                      "attendance",
                      {Int("SystemID"), TextDate("CalDate"), Int("AttID")},
                      {},
                      {{"CalDate"}, {"SystemID"}}});
    // The same layout as DailyAtt with an added Period column.
    tables.push_back({"ClassAtt",
                      "attendance",
                      {Int("SystemID"), TextDate("CalDate"), Int("Period"), Int("AttID")},
                      {},
                      {{"CalDate"}, {"SystemID"}}});

    // HealthInfo database.
    tables.push_back({"Permission",
                      "HealthInfo",
                      {Int("SystemID"), Flag("ProvideTreatment"), Flag("CallAmbulance"),
                       Flag("CallDoctor"), Flag("DataCurrent"), Memo("Notes")},
                      {"SystemID"},
                      {}});
    // Physician details; StuPhysician links students to rows here by PhysID.
    tables.push_back({"Physician",
                      "HealthInfo",
                      {Int("PhysID"), Txt("PhysType", 30), Txt("PhysName", 60),
                       Txt("PhysAddress", 80), Txt("PhysCity", 50), Txt("PhysState", 20),
                       Txt("PhysZip", 10), Txt("PhysPhone", 20), Memo("Notes")},
                      {"PhysID"},
                      {}});
    tables.push_back({"StuPhysician",
                      "HealthInfo",
                      {Int("SystemID"), Int("PhysID")},
                      {"SystemID", "PhysID"},
                      {}});
    // Lookup tables of an id and a name are paired with Stu* tables that hold SystemID, that id
    // and Notes. StuAllergy, StuMedication and StuChronic follow this pattern with an empty fourth
    // list.
    tables.push_back({"Allergy", "HealthInfo", {Int("AlgID"), Txt("AlgName", 40)}, {"AlgID"}, {}});
    tables.push_back({"StuAllergy",
                      "HealthInfo",
                      {Int("SystemID"), Int("AlgID"), Memo("Notes")},
                      {},
                      {{"SystemID"}}});
    tables.push_back(
        {"Medication", "HealthInfo", {Int("MedID"), Txt("MedName", 40)}, {"MedID"}, {}});
    tables.push_back({"StuMedication",
                      "HealthInfo",
                      {Int("SystemID"), Int("MedID"), Memo("Notes")},
                      {},
                      {{"SystemID"}}});
    tables.push_back(
        {"ChronicCondition", "HealthInfo", {Int("ChronID"), Txt("ChrName", 40)}, {"ChronID"}, {}});
    tables.push_back({"StuChronic",
                      "HealthInfo",
                      {Int("SystemID"), Int("ChronID"), Memo("Notes")},
                      {},
                      {{"SystemID"}}});
    tables.push_back(
        {"Immunization", "HealthInfo", {Int("ImmID"), Txt("ImmName", 40)}, {"ImmID"}, {}});
    // ImmInstance allows several rows for one student and one ImmID.
    tables.push_back(
        {"StuImmunization",
         "HealthInfo",
         {Int("SystemID"), Int("ImmID"), Int("ImmInstance"), TextDate("IDate"), Memo("Notes")},
         {},
         {{"SystemID"}}});
    // Four screening tables share one template, differing only in name and prefix.
    const struct {
        const char* table;
        const char* prefix;
    } exams[] = {{"Dental", "D"}, {"Spinal", "S"}, {"Vision", "V"}, {"Hearing", "H"}};
    for (const auto& exam : exams) {
        const std::string p = exam.prefix;
        // "Vision" with prefix "V", for example, gives SystemID, VisionInstance, VDate, VResult,
        // Notes.
        tables.push_back({exam.table,
                          "HealthInfo",
                          {Int("SystemID"), Int(std::string(exam.table) + "Instance"),
                           TextDate(p + "Date"), Txt(p + "Result", 40), Memo("Notes")},
                          {},
                          {{"SystemID"}}});
    }
    tables.push_back({"OtherScreening",
                      "HealthInfo",
                      {Int("ScreenID"), Txt("ScreenName", 40)},
                      {"ScreenID"},
                      {}});
    // The same layout as the four tables above plus ScreenID, which refers to OtherScreening.
    tables.push_back({"StuOtherScreening",
                      "HealthInfo",
                      {Int("SystemID"), Int("ScreenID"), Int("ScreenInstance"), TextDate("ODate"),
                       Txt("OResult", 40), Memo("Notes")},
                      {},
                      {{"SystemID"}}});

    // HealthDaily database.
    tables.push_back(
        {"MedicalAlert", "HealthDaily", {Int("SystemID"), Memo("Notes")}, {}, {{"SystemID"}}});
    // Action, Reason and Place hold ids from the three lookup tables that follow.
    tables.push_back({"HealthOfficeVisit",
                      "HealthDaily",
                      {Int("SystemID"), TextDate("VisitDate"), Txt("TimeIn", 8), Txt("TimeOut", 8),
                       Int("Action"), Int("Reason"), Int("Place")},
                      {},
                      {{"SystemID"}}});
    tables.push_back(
        {"Action", "HealthDaily", {Int("ActionID"), Txt("Action", 40)}, {"ActionID"}, {}});
    tables.push_back(
        {"Reason", "HealthDaily", {Int("ReasonID"), Txt("Reason", 40)}, {"ReasonID"}, {}});
    tables.push_back({"Place", "HealthDaily", {Int("PlaceID"), Txt("Place", 40)}, {"PlaceID"}, {}});

    // Discipline database.
    tables.push_back({"Incidents",
                      "Discipline",
                      {Int("SystemID"), Int("InfInstance"), TextDate("InfDate"), Txt("InfTime", 8),
                       Txt("Place", 30), Int("Staff"), Txt("Infraction", 40), Memo("Notes"),
                       Flag("IsPending"), Int("MotivationID"), Int("Demerits"), Txt("Action", 40),
                       TextDate("StartDate"), TextDate("EndDate"), Flag("IsClosed"),
                       Txt("TeacherAction", 40), Int("NumHours"), Int("NumDays")},
                      {"SystemID", "InfInstance"},
                      {}});
    // MotivationID here matches the column of the same name in Incidents.
    tables.push_back(
        {"Motivation", "Discipline", {Int("MotivationID"), Txt("Name", 40)}, {"MotivationID"}, {}});
    tables.push_back(
        {"WeaponList", "Discipline", {Int("WeaponID"), Txt("Weapon", 40)}, {"WeaponID"}, {}});
    // A weapon row is tied to one incident through SystemID plus InfInstance; both lists are
    // empty.
    tables.push_back({"StuWeapon",
                      "Discipline",
                      {Int("SystemID"), Int("InfInstance"), Int("WeaponID")},
                      {},
                      {}});
    // NtsInstance numbers several notes within one incident; the fourth list names all three ids.
    tables.push_back({"DisciplineNotes",
                      "Discipline",
                      {Int("SystemID"), Int("InfInstance"), Int("NtsInstance"), Memo("Notes")},
                      {"SystemID", "InfInstance", "NtsInstance"},
                      {}});
    tables.push_back(
        {"AdditionalPrs",
         "Discipline",
         {Int("SystemID"), Int("InfInstance"), Txt("PersionType", 20), Int("PersionID")},
         {},
         {}});
    tables.push_back(
        {"SuspDetDays",
         "Discipline",
         {Int("SystemID"), Int("InfInstance"), TextDate("SuspDetDate"), Flag("SuspDetServed")},
         {},
         {}});
    // Hours are stored as six-character text, not as numbers.
    tables.push_back({"SuspHours",
                      "Discipline",
                      {Int("SystemID"), Int("InfInstance"), TextDate("SuspDate"), Txt("SuspHrs", 6),
                       Txt("SuspHrsServed", 6)},
                      {},
                      {}});

    // personnel database.
    tables.push_back(
        {"Personnel",
         "personnel",
         {Int("PrsID"), Txt("PrsTitle", 10), Txt("PrsFName", 40), Txt("PrsMName", 40),
          Txt("PrsLName", 50), Txt("PrsAddr1", 80), Txt("PrsAddr2", 80), Txt("PrsCity", 50),
          Txt("PrsState", 20), Txt("PrsZip", 10), Txt("PrsGender", 1), Day("PrsBrthDat"),
          Flag("PrsActive"), Txt("PrsCertTyp", 30), Day("PrsCertDat"), Int("DeptNum"),
          Txt("PrsPhoto", 80), Txt("PrsEmail", 80), Memo("PrsNotes")},
         {"PrsID"},
         {}});
    // Personnel phones, several per PrsID, with an empty fourth list.
    tables.push_back({"PrsPhone",
                      "personnel",
                      {Int("PrsID"), Txt("PrsPhnDesc", 20), Txt("PrsPhnPrfx", 10),
                       Txt("PrsPhnNum", 20), Txt("PrsPhnExt", 10)},
                      {},
                      {{"PrsID"}}});
    return tables;
}

} // namespace

// A linear scan that returns the first exact, case-sensitive match, or -1 when no column has the
// name.
int TableDef::ColumnIndex(const std::string& name) const {
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (columns[i].name == name)
            return static_cast<int>(i);
    return -1;
}

const std::vector<TableDef>& SchoolSchema() {
    // The schema is built on first call only; every later call returns the same vector, so
    // pointers into it stay valid for the life of the program.
    static const std::vector<TableDef> schema = BuildSchema();
    return schema;
}

// A linear search by exact baseName that returns the first match, or nullptr when none matches.
const TableDef* FindSchoolTable(const std::string& baseName) {
    for (const auto& table : SchoolSchema())
        if (table.baseName == baseName)
            return &table;
    return nullptr;
}
