// The sample school's discipline records: incidents with their weapons,
// notes and other persons, outcomes and suspensions in days and hours.
//
// Showcase rows: student 1001's first incident (instance 7) has two notes,
// a weapon whose WeaponID (7) the WeaponList table lacks, a victim student
// (type "VictimStudent", PersionID 1002), a person of the type written in
// other letter case ("victimstudent") and a referring staff member; its
// MotivationID (9) is missing from the Motivation table, IsPending holds
// "True" and NumDays/NumHours are 3 and 2. The hour suspensions cover the
// served values "true", "false", equal hours, other hours and empty.
#include "SchoolGenerator.h"

#include <cstdio>

namespace {

// Draws an hour from 7 to 14 and prints it on a 12-hour clock without a leading zero. For example,
// hour 13 and minute 5 give "1:05 PM", hour 12 gives "12:.. PM", and hour 9 gives "9:.. AM".
std::string ClockTime12(SchoolRandom& random) {
    char text[32];
    const int hour = random.Between(7, 14);
    std::snprintf(text, sizeof text, "%d:%02d %s", hour > 12 ? hour - 12 : hour,
                  random.Between(0, 59), hour >= 12 ? "PM" : "AM");
    return text;
}

} // namespace

// Every incident is keyed by student id and instance number, and the weapon, note, person, day and
// hour rows repeat that key. About 12% of students get one to three incidents. The first student
// always gets exactly one showcase incident. front() is called on students and staff, so both must
// be non-empty.
void SchoolGenerator::AddDiscipline() {
    SchoolRandom random = Stream(9);
    auto& incidents = data.Table("Incidents");
    auto& weapons = data.Table("StuWeapon");
    auto& notes = data.Table("DisciplineNotes");
    auto& persons = data.Table("AdditionalPrs");
    auto& days = data.Table("SuspDetDays");
    auto& hours = data.Table("SuspHours");

    const std::vector<std::string> infractions = {"Disruption",        "Fighting",      "Tardiness",
                                                  "Cell phone use",    "Bullying",      "Vandalism",
                                                  "Weapon possession", "Skipping class"};
    const std::vector<std::string> placesList = {"Cafeteria", "Hallway B",   "Bus #12", "Gym",
                                                 "Room 214",  "Parking lot", "Library"};
    const std::vector<std::string> noteTexts = {
        "Student admitted to the incident.",
        "Parent called; left a message.\nWill try again tomorrow.",
        "Witness statement attached\tsee file", "Met with guidance counselor",
        "Student's account differs from teacher's"};
    // Holds the id of every staff member, whatever the member's teacher flag. The incident staff,
    // the witnesses and the referring staff are all drawn from this list.
    std::vector<int> teachers;
    for (const auto& member : staff)
        teachers.push_back(member.id);

    // The showcase uses first + 1 and first + 3 below as the ids of its two victim persons.
    const int first = students.front().id;
    for (const auto& student : students) {
        const bool showcase = student.id == first;
        if (!showcase && !random.Chance(0.12))
            continue;
        const int count = showcase ? 1 : random.Between(1, 3);
        for (int k = 0; k < count; ++k) {
            // Instances of other students run 1 to count. The showcase uses 7.
            const int instance = showcase ? 7 : k + 1;
            const std::string infraction = showcase ? "Fighting" : random.Pick(infractions);
            // PastSchoolDay may return the first school day even when that day is after today.
            // Such an incident is dropped together with all its child rows, which can leave gaps
            // in the instance numbers.
            const CivilDate date = PastSchoolDay(random);
            if (date > options.today)
                continue;
            // About 10% of incidents carry staff id 0 instead of a staff member.
            const int staffId = random.Chance(0.1) ? 0 : random.Pick(teachers);
            std::string action = "Warning";
            SchoolValue numDays = kNull;
            SchoolValue numHours = kNull;
            // The roll is drawn before the branch, so every incident uses it even when Fighting or
            // weapon possession decides the action.
            const int roll = random.Between(1, 10);
            // Fighting, weapon possession and the showcase get an out-of-school suspension of 1 to
            // 5 days; the showcase gets 3 days plus 2 hours. A roll of 1 to 4 gives detention of 1
            // to 4 hours. A roll of 5 or 6 gives a parent conference. A roll of 7 to 10 keeps the
            // warning, with no days or hours.
            if (showcase || infraction == "Fighting" || infraction == "Weapon possession") {
                action = "Out-of-School Suspension";
                numDays = showcase ? 3 : random.Between(1, 5);
                numHours = showcase ? SchoolValue(2) : kNull;
            } else if (roll <= 4) {
                action = "Detention";
                numHours = random.Between(1, 4);
            } else if (roll <= 6) {
                action = "Parent Conference";
            }
            // dayCount is 0 when NumDays is null, and then end equals the incident date. For
            // example, a 3-day suspension from 10/05 ends on 10/08. Only an end before today can
            // be closed, and then with a 90% chance.
            const int dayCount = numDays.IsNull() ? 0 : static_cast<int>(numDays.Integer());
            const CivilDate end = date.AddDays(dayCount ? dayCount : 0);
            const bool closed = end < options.today && random.Chance(0.9);
            SchoolValue motivation = random.Chance(0.2) ? kNull : SchoolValue(random.Between(1, 6));
            if (showcase)
                motivation = 9;
            // The showcase narrative uses a CRLF line break, while the drawn note texts use LF or
            // a tab. The pending flag is "True" only for the showcase. The end date is null when
            // there are no suspension days.
            incidents.Add({student.id, instance, date.Mdy(), ClockTime12(random),
                           showcase ? "Cafeteria" : random.Pick(placesList), staffId, infraction,
                           showcase
                               ? SchoolValue("Pushed another student in line.\r\nBoth "
                                             "students sent to the office.")
                               : (random.Chance(0.5) ? SchoolValue(random.Pick(noteTexts)) : kNull),
                           showcase ? "True" : (random.Chance(0.1) ? "true" : "false"), motivation,
                           random.Between(0, 5), action, date.Mdy(),
                           dayCount ? SchoolValue(end.Mdy()) : kNull, closed ? "true" : "false",
                           random.Chance(0.3) ? SchoolValue("Called home") : SchoolValue(""),
                           numHours, numDays});

            if (showcase) {
                weapons.Add({student.id, instance, 7});
                notes.Add({student.id, instance, 1, "Statement taken from both students."});
                notes.Add(
                    {student.id, instance, 2, "Parent picked up at 1:30.\nReturn meeting set."});
                persons.Add({student.id, instance, "VictimStudent", first + 1});
                persons.Add({student.id, instance, "victimstudent", first + 3});
                persons.Add({student.id, instance, "ReferringStaff", staff.front().id});
            } else {
                // Every weapon possession gets a weapon row with WeaponID 1 to 5, and so do about
                // 10% of fights.
                if (infraction == "Weapon possession" ||
                    (infraction == "Fighting" && random.Chance(0.1)))
                    weapons.Add({student.id, instance, random.Between(1, 5)});
                // Note numbers run 1 to noteCount; a count of 0 adds no notes.
                const int noteCount = random.Between(0, 2);
                for (int n = 1; n <= noteCount; ++n)
                    notes.Add({student.id, instance, n, random.Pick(noteTexts)});
                // The victim is drawn from all students, by index.
                if (infraction == "Fighting" || infraction == "Bullying") {
                    const auto& victim = students[static_cast<std::size_t>(
                        random.Between(0, static_cast<int>(students.size()) - 1))];
                    persons.Add({student.id, instance, "VictimStudent", victim.id});
                }
                if (random.Chance(0.3))
                    persons.Add({student.id, instance,
                                 random.Chance(0.5) ? "ReferringStaff" : "Witness",
                                 random.Pick(teachers)});
            }

            // Adds one row per suspension day on the calendar days after the incident, not on
            // school days. For example, 3 days from 10/05 give 10/06, 10/07 and 10/08. A day
            // before today is marked served.
            for (int d = 0; d < dayCount; ++d) {
                const CivilDate day = date.AddDays(d + 1);
                days.Add({student.id, instance, day.Mdy(), day < options.today ? "true" : "false"});
            }
            // The hour row is dated the day after the incident. The planned hours are stored as
            // text, and the served value takes one of six shapes, from boolean text to a number,
            // empty or null. The showcase always takes "true".
            if (!numHours.IsNull()) {
                const std::string planned = std::to_string(numHours.Integer());
                const std::vector<SchoolValue> served = {"true", "false", planned, "1", "", kNull};
                const std::size_t pick =
                    showcase ? 0 : static_cast<std::size_t>(random.Between(0, 5));
                hours.Add({student.id, instance, date.AddDays(1).Mdy(), planned, served[pick]});
            }
        }
    }
    // Copies the key and date of the first hour row, with empty planned and served values. The
    // emptiness check keeps rows.front() valid.
    if (!hours.rows.empty()) {
        // The served flag compared with the planned hours, both empty.
        const auto& row = hours.rows.front();
        hours.Add({row[0], row[1], row[2].Text(), "", ""});
    }
}
