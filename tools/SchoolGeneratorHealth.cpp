// The sample school's health records: permissions, physicians, conditions,
// alerts, immunizations, examinations and health office visits.
//
// Showcase rows: student 1001 has a dental record whose notes span two lines,
// an allergy whose AlgID (99) the Allergy table lacks, and an office visit
// whose Action code (42) the Action table lacks; StuOtherScreening is paired
// with OtherScreening through ScreenID.
#include "SchoolGenerator.h"

#include "NameBank.h"

#include <algorithm>
#include <cstdio>

namespace {

// Physician ids run from 301 up to 300 + physicianCount, and StuPhysician rows point into that
// range.
constexpr int kFirstPhysician = 301;

// Prints a zero-padded 24-hour "HH:MM", with the hour drawn between fromHour and toHour.
std::string ClockTime(SchoolRandom& random, int fromHour, int toHour) {
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d", random.Between(fromHour, toHour),
                  random.Between(0, 59));
    return text;
}

// A roll of 1 to 4 gives null, a roll of 5 gives the empty string, and a roll of 6 to 10 picks one
// of the texts. That is about 40%, 10% and 50%.
SchoolValue SomeNotes(SchoolRandom& random, const std::vector<std::string>& texts) {
    const int roll = random.Between(1, 10);
    if (roll <= 4)
        return kNull;
    if (roll == 5)
        return "";
    return random.Pick(texts);
}

} // namespace

// The lookup tables are filled first with ids 1 to n in list order. The student rows draw ids from
// 1 to each list's size, so they match a lookup row. The showcase ids 99 and 42 do not.
void SchoolGenerator::AddHealth() {
    SchoolRandom random = Stream(8);
    const int first = students.front().id;

    auto& allergies = data.Table("Allergy");
    const std::vector<std::string> allergyNames = {
        "Peanut", "Tree Nut", "Shellfish", "Bee Sting", "Penicillin", "Latex", "Dairy", "Pollen"};
    for (std::size_t i = 0; i < allergyNames.size(); ++i)
        allergies.Add({static_cast<int>(i + 1), allergyNames[i]});
    auto& medications = data.Table("Medication");
    const std::vector<std::string> medicationNames = {
        "Albuterol inhaler", "Methylphenidate", "Epinephrine auto-injector",
        "Insulin",           "Ibuprofen",       "Cetirizine"};
    for (std::size_t i = 0; i < medicationNames.size(); ++i)
        medications.Add({static_cast<int>(i + 1), medicationNames[i]});
    auto& chronic = data.Table("ChronicCondition");
    const std::vector<std::string> chronicNames = {"Asthma",   "Diabetes (Type 1)", "ADHD",
                                                   "Epilepsy", "Crohn's Disease",   "Migraine"};
    for (std::size_t i = 0; i < chronicNames.size(); ++i)
        chronic.Add({static_cast<int>(i + 1), chronicNames[i]});
    auto& immunizations = data.Table("Immunization");
    const std::vector<std::string> immunizationNames = {
        "DTaP", "Polio (IPV)", "MMR", "Hepatitis B", "Varicella", "Tdap", "MenACWY", "HPV"};
    for (std::size_t i = 0; i < immunizationNames.size(); ++i)
        immunizations.Add({static_cast<int>(i + 1), immunizationNames[i]});
    auto& screenings = data.Table("OtherScreening");
    const std::vector<std::string> screeningNames = {"Blood Pressure", "BMI", "Lead",
                                                     "Tuberculosis", "Postural"};
    for (std::size_t i = 0; i < screeningNames.size(); ++i)
        screenings.Add({static_cast<int>(i + 1), screeningNames[i]});

    auto& physicians = data.Table("Physician");
    // There is one physician per 25 students, with at least 5. For example, 400 students give 16
    // physicians and 100 students give 5.
    const int physicianCount = std::max(5, static_cast<int>(students.size()) / 25);
    const std::vector<std::string> physicianTypes = {"Pediatrician", "Family Practice", "Dentist",
                                                     "Orthodontist", "Allergist"};
    for (int i = 0; i < physicianCount; ++i) {
        const std::string last = random.Pick(NameBank::LastNames());
        // About 20% of phones are the unformatted "555NNNN". Of the rest, 5% are null, so roughly
        // 76% keep the "(508) 555-NNNN" form.
        SchoolValue phone = "(508) 555-" + std::to_string(random.Between(1000, 9999));
        if (random.Chance(0.2))
            phone = "555" + std::to_string(random.Between(1000, 9999));
        else if (random.Chance(0.05))
            phone = kNull;
        // Physician 301 gets a fixed name with an apostrophe and two-line notes. The ZIP is "01"
        // followed by 500 to 799, for example 01623.
        physicians.Add(
            {kFirstPhysician + i, random.Pick(physicianTypes),
             i == 0 ? std::string("Dr. Aoife O'Sullivan") : "Dr. " + last,
             std::to_string(random.Between(1, 500)) + " " + random.Pick(NameBank::Streets()),
             random.Pick(NameBank::Towns()), "MA", "01" + std::to_string(random.Between(500, 799)),
             phone, i == 0 ? SchoolValue("Accepts walk-ins.\nClosed Fridays.") : kNull});
    }

    auto& permissions = data.Table("Permission");
    auto& stuPhysicians = data.Table("StuPhysician");
    auto& stuAllergies = data.Table("StuAllergy");
    auto& stuMedications = data.Table("StuMedication");
    auto& stuChronic = data.Table("StuChronic");
    auto& alerts = data.Table("MedicalAlert");
    auto& stuImmunizations = data.Table("StuImmunization");
    auto& stuScreenings = data.Table("StuOtherScreening");
    const std::vector<std::string> conditionNotes = {
        "Keep medication in health office", "Mild reaction\r\nMonitor during lunch",
        "Parent supplies snacks", "See doctor's note dated 09/2025", "Severe - call 911"};
    // Returns the text "true" or "false", not a boolean value.
    auto flag = [&random](double yes) { return random.Chance(yes) ? "true" : "false"; };

    for (const auto& student : students) {
        const int id = student.id;
        // The first student always has a permission row with fixed two-line notes; other students
        // have one with a 90% chance.
        if (id == first || random.Chance(0.9))
            permissions.Add({id, flag(0.95), flag(0.97), flag(0.9), flag(0.7),
                             id == first ? SchoolValue("Call mother first.\nThen father.")
                                         : SomeNotes(random, conditionNotes)});
        // A second physician is the next id, wrapping around. With 5 physicians and a = 4, (4 + 1)
        // % 5 = 0 gives 301. Because there are at least 5 physicians, the second always differs
        // from the first.
        if (random.Chance(0.85)) {
            const int a = random.Between(0, physicianCount - 1);
            stuPhysicians.Add({id, kFirstPhysician + a});
            if (random.Chance(0.2))
                stuPhysicians.Add({id, kFirstPhysician + (a + 1) % physicianCount});
        }
        if (id == first) {
            stuAllergies.Add({id, 1, "Carries EpiPen"});
            stuAllergies.Add({id, 99, "Unknown code from old system"});
        } else if (random.Chance(0.12)) {
            // With two allergies, the same AlgID can be drawn twice.
            const int count = random.Chance(0.8) ? 1 : 2;
            for (int k = 0; k < count; ++k)
                stuAllergies.Add({id, random.Between(1, static_cast<int>(allergyNames.size())),
                                  SomeNotes(random, conditionNotes)});
        }
        if (random.Chance(0.08))
            stuMedications.Add({id, random.Between(1, static_cast<int>(medicationNames.size())),
                                SomeNotes(random, conditionNotes)});
        if (random.Chance(0.1))
            stuChronic.Add({id, random.Between(1, static_cast<int>(chronicNames.size())),
                            SomeNotes(random, conditionNotes)});
        if (id == first || random.Chance(0.03))
            alerts.Add({id, id == first ? SchoolValue("Bee sting allergy:\r\nEpiPen in backpack")
                                        : SchoolValue("Seizure plan on file")});

        // Childhood immunizations, one instance number per record.
        const int birthYear = yearEnd - student.grade - 6;
        // The birth year is yearEnd minus grade minus 6, so a grade 9 student is born 15 years
        // before yearEnd. Instance numbers count 1 to doses within each student.
        int instance = 0;
        const int doses = random.Between(4, 10);
        for (int k = 0; k < doses; ++k) {
            // A dose falls 0 to 12 years after the birth year. Days are limited to 1 to 28, so
            // every month is valid.
            const CivilDate date{birthYear + random.Between(0, 12), random.Between(1, 12),
                                 random.Between(1, 28)};
            SchoolValue dateText = date.Mdy();
            // About 2% of doses have no date, split evenly between empty and null.
            if (random.Chance(0.02))
                dateText = random.Chance(0.5) ? SchoolValue("") : kNull;
            stuImmunizations.Add({id, random.Between(1, static_cast<int>(immunizationNames.size())),
                                  ++instance, dateText,
                                  random.Chance(0.1) ? SchoolValue("Booster") : kNull});
        }

        // Screenings of the last school years.
        const struct {
            const char* table;
            std::vector<std::string> results;
            double chance;
        } exams[] = {{"Dental", {"Normal", "Cavity", "Refer", "Needs cleaning"}, 0.35},
                     {"Spinal", {"Normal", "Refer", "Mild curvature"}, 0.25},
                     {"Vision", {"20/20", "20/40", "Refer", "Glasses"}, 0.4},
                     {"Hearing", {"Pass", "Fail - right ear", "Refer"}, 0.3}};
        // Each exam table gets one or two records per chosen student. Record 1 falls on a school
        // day of this year, and record 2 falls in September to December two years before yearEnd.
        for (const auto& exam : exams) {
            auto& table = data.Table(exam.table);
            // The first student's dental showcase always has two records: "Cavity" with CRLF
            // notes, then an empty result with null notes.
            const bool showcase = id == first && std::string(exam.table) == "Dental";
            if (!showcase && !random.Chance(exam.chance))
                continue;
            const int count = showcase ? 2 : random.Between(1, 2);
            for (int k = 1; k <= count; ++k) {
                const CivilDate date =
                    k == 1 ? PastSchoolDay(random)
                           : CivilDate{yearEnd - 2, random.Between(9, 12), random.Between(1, 28)};
                SchoolValue notes = SomeNotes(random, {"Parent notified", "Recheck in spring",
                                                       "Letter sent home\nFollow up in 30 days"});
                SchoolValue result = random.Pick(exam.results);
                if (showcase) {
                    result = k == 1 ? "Cavity" : "";
                    notes = k == 1 ? SchoolValue("Refer to dentist\r\nParent called") : kNull;
                }
                table.Add({id, k, date.Mdy(), result, notes});
            }
        }
        if (random.Chance(0.15))
            stuScreenings.Add({id, random.Between(1, static_cast<int>(screeningNames.size())), 1,
                               PastSchoolDay(random).Mdy(),
                               random.Pick(std::vector<std::string>{"Normal", "High", "Refer"}),
                               SomeNotes(random, {"Retest in 6 months", "Parent notified"})});
    }

    // Health office visits, most of them in the morning.
    auto& visits = data.Table("HealthOfficeVisit");
    // There are 1.5 visits per student, for example 300 for 200 students. Visits dated after today
    // are skipped, so fewer may be stored.
    const int visitCount = static_cast<int>(students.size()) * 3 / 2;
    for (int v = 0; v < visitCount; ++v) {
        const Student& student = students[static_cast<std::size_t>(
            random.Between(0, static_cast<int>(students.size()) - 1))];
        const CivilDate date = PastSchoolDay(random);
        if (date > options.today)
            continue;
        const std::string timeIn = ClockTime(random, 8, 13);
        // Visit 0 always belongs to the first student and carries Action code 42. The time out is
        // between 13:00 and 14:59, or null in about 10% of visits.
        visits.Add({v == 0 ? first : student.id, date.Mdy(), timeIn,
                    random.Chance(0.9) ? SchoolValue(ClockTime(random, 13, 14)) : kNull,
                    v == 0 ? 42 : random.Between(1, 6), random.Between(1, 10),
                    random.Between(1, 4)});
    }
}
