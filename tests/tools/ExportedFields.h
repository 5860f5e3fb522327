// Every Quorvex table and field the bridge's exports read, with the form the
// exports expect the stored values in. The sample school must hold all of
// them; the unit tests check the generated data against this list and the
// integration test the loaded database.
#pragma once

#include <string>
#include <vector>

enum class FieldForm {
    Any,        //!< read as text, any value
    Text,       //!< compared as text by the export, so stored as text
    MdyText,    //!< text date "mm/dd/yyyy" parsed by the export
    IsoText,    //!< text date "yyyy-mm-dd" (birth dates)
    FlagText,   //!< text compared with 'true'
    DateColumn, //!< a real date column, read as a date value
    Number,     //!< a numeric column the export converts to a number
};

struct ExportedField {
    std::string table; //!< base name, without the school year
    std::string field;
    FieldForm form = FieldForm::Any;
};

inline std::vector<ExportedField> ExportedFields() {
    using F = FieldForm;
    std::vector<ExportedField> fields;
    auto add = [&fields](const std::string& table, std::vector<std::string> names,
                         FieldForm form = F::Any) {
        for (auto& name : names)
            fields.push_back({table, name, form});
    };
    // Lookup tables and the school list.
    add("Student", {"SystemID"});
    add("Student", {"IsActive"}, F::FlagText);
    add("Relationship", {"Relation", "Title"});
    add("Motivation", {"MotivationID", "Name"});
    add("WeaponList", {"WeaponID", "Weapon"});
    add("Action", {"ActionID", "Action"});
    add("Reason", {"ReasonID", "Reason"});
    add("Place", {"PlaceID", "Place"});
    add("DayInfo", {"DayNum", "DayAbbrev", "DayName"});
    add("SchoolInfo", {"SchoolID", "SchoolName"});
    // Calendar, terms and school-year range.
    add("Calendar", {"CalendarID"});
    for (int n = 1; n <= 10; ++n)
        add("Calendar", {"Term" + std::to_string(n) + "Start", "Term" + std::to_string(n) + "End"},
            F::MdyText);
    add("CalDays", {"CalendarID", "DayNum"});
    add("CalDays", {"DayValue"}, F::Text);
    add("CalDays", {"CalDate"}, F::MdyText);
    // Students and lockers.
    add("Student", {"DistrictID", "StateID", "FirstName", "MiddleName", "LastName", "Suffix",
                    "BirthCity", "BirthState", "BirthCtry", "YearOfGrad", "Homeroom", "Gender",
                    "Email", "LockerNum", "PhotoFile", "CalendarID", "Notes"});
    add("Student", {"BirthDate"}, F::IsoText);
    add("Locker", {"LockerNum", "Combo"});
    // Guardians.
    add("Guardian",
        {"GrdID", "GrdTitle", "GrdFName", "GrdLName", "GrdPAddr1", "GrdPAddr2", "GrdPCity",
         "GrdPState", "GrdPCtry", "GrdPZip", "GrdMAddr1", "GrdMAddr2", "GrdMCity", "GrdMState",
         "GrdMCtry", "GrdMZip", "GrdEmail", "GrdPickup", "Notes"});
    add("StuGrd", {"SystemID", "GrdID", "Relation"});
    add("GrdPhone", {"GrdID", "PhoneDesc", "PhonePre", "PhoneNum", "PhoneExt"});
    // Grades.
    add("ReportCard", {"SystemID", "Section", "CrsNum", "Sem1Exm", "Sem2Exm", "CustomExm", "Sem1Gr",
                       "Sem2Gr", "FinalGr"});
    for (int n = 1; n <= 10; ++n) {
        const std::string t = "T" + std::to_string(n);
        add("ReportCard", {"Term" + std::to_string(n), t + "ComID1", t + "ComID2", t + "ClassAtt"});
    }
    add("GrComment", {"ComID", "Comment"});
    // Attendance.
    add("AttCat", {"AttID", "AttAbbrev", "AttName"});
    add("AttCat", {"AttValue"}, F::Number);
    add("AttCat", {"AttTardy"}, F::FlagText);
    add("DailyAtt", {"SystemID", "AttID"});
    add("DailyAtt", {"CalDate"}, F::MdyText);
    add("ClassAtt", {"SystemID", "Period", "AttID"});
    add("ClassAtt", {"CalDate"}, F::MdyText);
    // Scheduling.
    add("PeriodInfo", {"DefPer", "ShowPer", "ShowOrder"});
    add("Course", {"CrsNum", "CrsName", "DeptNum"});
    add("MastSchd", {"Section", "CrsNum", "PrsID", "Room", "Terms", "Day1Per", "Day2Per", "Day3Per",
                     "Day4Per", "Day5Per", "Day6Per"});
    add("StuSchd", {"SystemID", "Section", "CrsNum"});
    // Health.
    add("Permission", {"SystemID", "Notes"});
    add("Permission", {"ProvideTreatment", "CallAmbulance", "CallDoctor", "DataCurrent"},
        F::FlagText);
    add("Physician", {"PhysID", "PhysType", "PhysName", "PhysAddress", "PhysCity", "PhysState",
                      "PhysZip", "PhysPhone", "Notes"});
    add("StuPhysician", {"SystemID", "PhysID"});
    add("Allergy", {"AlgID", "AlgName"});
    add("StuAllergy", {"SystemID", "AlgID", "Notes"});
    add("Medication", {"MedID", "MedName"});
    add("StuMedication", {"SystemID", "MedID", "Notes"});
    add("ChronicCondition", {"ChronID", "ChrName"});
    add("StuChronic", {"SystemID", "ChronID", "Notes"});
    add("MedicalAlert", {"SystemID", "Notes"});
    add("Immunization", {"ImmID", "ImmName"});
    add("StuImmunization", {"SystemID", "ImmID", "ImmInstance", "Notes"});
    add("StuImmunization", {"IDate"}, F::MdyText);
    add("Dental", {"SystemID", "DentalInstance", "DResult", "Notes"});
    add("Dental", {"DDate"}, F::MdyText);
    add("Spinal", {"SystemID", "SpinalInstance", "SResult", "Notes"});
    add("Spinal", {"SDate"}, F::MdyText);
    add("Vision", {"SystemID", "VisionInstance", "VResult", "Notes"});
    add("Vision", {"VDate"}, F::MdyText);
    add("Hearing", {"SystemID", "HearingInstance", "HResult", "Notes"});
    add("Hearing", {"HDate"}, F::MdyText);
    // ScreenID pairs a student's screening with its kind.
    add("OtherScreening", {"ScreenID", "ScreenName"});
    add("StuOtherScreening", {"SystemID", "ScreenID", "ScreenInstance", "OResult", "Notes"});
    add("StuOtherScreening", {"ODate"}, F::MdyText);
    add("HealthOfficeVisit", {"SystemID", "Action", "TimeIn", "Reason"});
    add("HealthOfficeVisit", {"VisitDate"}, F::MdyText);
    // Discipline.
    add("Incidents",
        {"SystemID", "InfInstance", "InfTime", "Place", "Staff", "Infraction", "Notes",
         "MotivationID", "Demerits", "Action", "TeacherAction", "NumHours", "NumDays"});
    add("Incidents", {"InfDate", "StartDate", "EndDate"}, F::MdyText);
    add("Incidents", {"IsPending", "IsClosed"}, F::FlagText);
    add("StuWeapon", {"SystemID", "InfInstance", "WeaponID"});
    add("DisciplineNotes", {"SystemID", "InfInstance", "NtsInstance", "Notes"});
    add("AdditionalPrs", {"SystemID", "InfInstance", "PersionType", "PersionID"});
    add("SuspDetDays", {"SystemID", "InfInstance"});
    add("SuspDetDays", {"SuspDetDate"}, F::MdyText);
    add("SuspDetDays", {"SuspDetServed"}, F::FlagText);
    add("SuspHours", {"SystemID", "InfInstance"});
    add("SuspHours", {"SuspHrs", "SuspHrsServed"}, F::Text);
    add("SuspHours", {"SuspDate"}, F::MdyText);
    // Staff.
    add("Personnel", {"PrsID", "PrsTitle", "PrsFName", "PrsMName", "PrsLName", "PrsAddr1",
                      "PrsAddr2", "PrsCity", "PrsState", "PrsZip", "PrsGender", "PrsBrthDat",
                      "PrsCertTyp", "DeptNum", "PrsPhoto", "PrsEmail", "PrsNotes"});
    add("Personnel", {"PrsActive"}, F::FlagText);
    add("Personnel", {"PrsCertDat"}, F::DateColumn);
    add("PrsPhone", {"PrsID", "PrsPhnDesc", "PrsPhnPrfx", "PrsPhnNum", "PrsPhnExt"});
    return fields;
}
