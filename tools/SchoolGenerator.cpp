// Builds a complete sample Quorvex school: calendar, lookups, staff, students
// and guardians; the other areas live in the SchoolGenerator*.cpp files.
//
// Showcase rows, always present whatever the seed and size:
// - students 1001 (Siobhán O'Connor-Ávila: notes with CR LF, a tab and
//   trailing blanks; a photo path with backslashes), 1002 (Zoë D'Angelo: empty
//   Suffix, empty BirthDate, empty LockerNum, CalendarID 0), 1003 (Łukasz
//   Wójcik: a letter outside Latin-1, inactive, no locker), 1004 (François
//   Müller: two Locker rows share his locker number, notes with LF), 1005
//   (Renée St. John: empty IsActive, BirthDate 0000-00-00);
// - guardians 5001 (linked to 1001, 1002 and 1003, three phones with and
//   without prefix and extension), 5002, 5003 (relation code AU that the
//   Relationship table lacks, no phone);
// - staff 101 (notes with CR LF, no certification date) and 102 (inactive,
//   no phone).
#include "SchoolGenerator.h"

#include "NameBank.h"

#include <algorithm>
#include <set>

namespace {

// IDs of students, guardians and staff start at these numbers, and the showcase rows take the
// first few of each range.
constexpr int kFirstStudent = 1001;
constexpr int kFirstGuardian = 5001;
constexpr int kFirstStaff = 101;
// 180 session days split into four quarters of 45, which BuildCalendar indexes as q * 45 through q
// * 45 + 44.
constexpr int kSchoolDays = 180;

// Always five digits: "01" followed by a number from 500 to 799, e.g. 01642.
std::string Zip(SchoolRandom& random) {
    return "01" + std::to_string(random.Between(500, 799));
}

} // namespace

// The root generator is seeded once from options.seed. Each area later takes its own numbered
// Stream: 1 for staff, 2 for students, 3 for locker combinations and 4 for guardians.
SchoolGenerator::SchoolGenerator(const SchoolOptions& options)
    : options(options), root(options.seed) {}

// The steps run in a fixed order. The calendar comes first because later steps read calendar and
// the term dates, and AddStudents must come before AddGuardians, which groups the students vector
// into families.
SchoolData SchoolGenerator::Generate() {
    data = SchoolData();
    data.year = options.SchoolYear();
    data.schoolNumber = options.schoolNumber;
    // The year suffix is also the calendar year in which the school year ends, so "2027" gives
    // yearEnd 2027 and a fall term in 2026.
    yearEnd = std::stoi(data.year);
    BuildCalendar();
    AddSchoolInfo();
    AddLookups();
    AddStaff();
    AddStudents();
    AddGuardians();
    AddTimetable();
    AddSchedules();
    AddReportCards();
    AddAttendance();
    AddHealth();
    AddDiscipline();
    // data is a member, so it is moved out explicitly and the generator is left holding a
    // moved-from value.
    return std::move(data);
}

void SchoolGenerator::BuildCalendar() {
    // y0 is the calendar year of the fall term.
    const int y0 = yearEnd - 1;
    // Classes start the Tuesday after Labor Day.
    const CivilDate start = CivilDate::NthWeekday(y0, 9, 1, 1).AddDays(1);
    // Holidays are kept in a set, so a date added twice is stored once. Weekend dates in the set
    // do no harm, because weekends are skipped before the set is checked.
    std::set<CivilDate> holidays = {
        CivilDate::NthWeekday(y0, 10, 1, 2), // Columbus Day
        {y0, 11, 11},                        // Veterans Day
        CivilDate::NthWeekday(y0, 11, 4, 4), // Thanksgiving
        CivilDate::NthWeekday(y0, 11, 4, 4).AddDays(1),
        CivilDate::NthWeekday(yearEnd, 1, 1, 3), // Martin Luther King Jr. Day
    };
    // Marks 24 December through 1 January inclusive, weekends included.
    for (CivilDate d{y0, 12, 24}; d <= CivilDate{yearEnd, 1, 1}; d = d.AddDays(1))
        holidays.insert(d);
    // Each break is the third Monday of its month plus the four days after it, Monday to Friday.
    for (int i = 0; i < 5; ++i) {
        holidays.insert(CivilDate::NthWeekday(yearEnd, 2, 1, 3).AddDays(i)); // February break
        holidays.insert(CivilDate::NthWeekday(yearEnd, 4, 1, 3).AddDays(i)); // April break
    }
    // A fifth Monday can spill into June. If 1 May is a Friday, the first Monday is 4 May and the
    // fifth is 1 June, so the fourth Monday, 25 May, is taken instead. When May has five Mondays,
    // the fifth is the last one.
    CivilDate memorial = CivilDate::NthWeekday(yearEnd, 5, 1, 5);
    if (memorial.month != 5)
        memorial = CivilDate::NthWeekday(yearEnd, 5, 1, 4);
    holidays.insert(memorial);
    // This is the Wednesday before Thanksgiving.
    const CivilDate halfDayBeforeThanksgiving = CivilDate::NthWeekday(y0, 11, 4, 4).AddDays(-1);

    int inSession = 0;
    // Walks day by day from the first day until 180 session days have been counted. Weekends get
    // no calendar row at all, weekday holidays get a row with day value 0.0 and out of session,
    // and the last session day and the day before Thanksgiving count as half days.
    for (CivilDate d = start; inSession < kSchoolDays; d = d.AddDays(1)) {
        const int weekday = d.Weekday();
        if (weekday == 0 || weekday == 6)
            continue;
        SchoolDay day{d, "1.0", true};
        if (holidays.count(d)) {
            day.dayValue = "0.0";
            day.inSession = false;
        } else {
            ++inSession;
            if (d == halfDayBeforeThanksgiving || inSession == kSchoolDays)
                day.dayValue = "0.5";
        }
        calendar.push_back(day);
    }

    std::vector<CivilDate> sessionDays;
    for (const auto& day : calendar)
        if (day.inSession)
            sessionDays.push_back(day.date);
    // Quarter bounds come from session days only. Quarter q starts on session day q * 45 and ends
    // on day q * 45 + 44, so the fourth quarter ends on the 180th session day.
    for (int q = 0; q < 4; ++q) {
        termStarts.push_back(sessionDays[static_cast<std::size_t>(q * 45)]);
        termEnds.push_back(sessionDays[static_cast<std::size_t>(q * 45 + 44)]);
    }

    auto& calendars = data.Table("Calendar");
    // A Calendar row holds an ID, a name and ten start and end pairs. The quarters calendar fills
    // four pairs and leaves six NULL.
    SchoolRow quarters = {1, "Regular Day (Quarters)"};
    for (int n = 0; n < 10; ++n) {
        if (n < 4) {
            quarters.push_back(termStarts[static_cast<std::size_t>(n)].Mdy());
            quarters.push_back(termEnds[static_cast<std::size_t>(n)].Mdy());
        } else {
            quarters.push_back(kNull);
            quarters.push_back(kNull);
        }
    }
    calendars.Add(quarters);
    // The second calendar runs in semesters; its unused third term is empty
    // text rather than NULL, as older records hold it.
    SchoolRow semesters = {2,
                           "Evening Program (Semesters)",
                           termStarts[0].Mdy(),
                           termEnds[1].Mdy(),
                           termStarts[2].Mdy(),
                           termEnds[3].Mdy(),
                           "",
                           ""};
    // Semester one runs from the first quarter's start to the second quarter's end, and semester
    // two from the third quarter's start to the fourth's end. Pairs 4 to 10 are NULL.
    for (int n = 3; n < 10; ++n) {
        semesters.push_back(kNull);
        semesters.push_back(kNull);
    }
    calendars.Add(semesters);

    auto& days = data.Table("CalDays");
    // Both calendars share the same days. DayNum counts every calendar row from 1, holidays
    // included, and starts again at 1 for the second calendar.
    for (int calendarId = 1; calendarId <= 2; ++calendarId) {
        int dayNum = 0;
        for (const auto& day : calendar) {
            // 11 November has a row only when it falls on a weekday, so in some years the 0.00
            // value does not appear.
            std::string value = day.dayValue;
            // One closed day of the evening program is recorded as 0.00.
            if (calendarId == 2 && day.date == CivilDate{y0, 11, 11} && !day.inSession)
                value = "0.00";
            days.Add({calendarId, day.date.Mdy(), value, ++dayNum});
        }
    }
}

// Writes three school rows: the school twice under options.schoolNumber, and a third under number
// 9. The third row's last column is empty text, where the annex row has NULL.
void SchoolGenerator::AddSchoolInfo() {
    auto& schools = data.Table("SchoolInfo");
    schools.Add({options.schoolNumber, "Maplewood Regional High School", "250 Pleasant St",
                 "Maplewood", "MA", "01581", "Dr. Margaret O'Donnell"});
    // A second record of the same school (an old address) and the district's
    // evening program, which has no data of its own here.
    schools.Add({options.schoolNumber, "Maplewood Regional High School (Annex)", "12 Water St",
                 "Maplewood", "MA", "01581", kNull});
    schools.Add({9, "Maplewood Évening & Adult Program", "250 Pleasant St", "Maplewood", "MA",
                 "01581", ""});
}

// Fills the fixed lookup tables. The ID sequences start at 1.
void SchoolGenerator::AddLookups() {
    auto& relationships = data.Table("Relationship");
    // The codes leave out AU, which guardian 5003 and some randomly drawn third guardians carry.
    for (const auto& [code, title] :
         std::vector<std::pair<const char*, const char*>>{{"MO", "Mother"},
                                                          {"FA", "Father"},
                                                          {"ST", "Stepparent"},
                                                          {"GP", "Grandparent"},
                                                          {"GU", "Legal Guardian"},
                                                          {"FO", "Foster Parent"},
                                                          {"OT", "Other"}})
        relationships.Add({code, title});

    auto& dayInfo = data.Table("DayInfo");
    // A weekly rotation gives five weekday rows, with R standing for Thursday. Otherwise there are
    // six lettered days, A to F.
    if (options.weeklyRotation) {
        const char* names[] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday"};
        const char* abbrevs[] = {"M", "T", "W", "R", "F"};
        for (int i = 0; i < 5; ++i)
            dayInfo.Add({i + 1, abbrevs[i], names[i]});
    } else {
        for (int i = 0; i < 6; ++i) {
            const std::string letter(1, static_cast<char>('A' + i));
            dayInfo.Add({i + 1, letter, "Day " + letter});
        }
    }

    auto& periods = data.Table("PeriodInfo");
    const char* starts[] = {"7:45", "8:40", "9:35", "10:30", "11:55", "12:50", "1:45"};
    const char* ends[] = {"8:35", "9:30", "10:25", "11:50", "12:45", "1:40", "2:35"};
    // Periods 1 to 7 store their number both as text and as a number. Homeroom gets ID 9, the
    // number 0 and times before period 1. All times are text on a 12-hour clock with no AM or PM.
    for (int p = 1; p <= 7; ++p)
        periods.Add({p, std::to_string(p), p, starts[p - 1], ends[p - 1]});
    periods.Add({9, "HR", 0, "7:35", "7:43"});

    auto& codes = data.Table("AttCat");
    // The last column holds text flags: "true" and "false" in lower case, "True" for code 9, and
    // NULL for code 10, which also has NULL in its number column.
    codes.Add({1, "A", "Absent", 0.0, "false"});
    codes.Add({2, "AE", "Absent Excused", 0.0, "false"});
    codes.Add({3, "T", "Tardy", 1.0, "true"});
    codes.Add({4, "TE", "Tardy Excused", 1.0, "true"});
    codes.Add({5, "D", "Dismissed", 0.5, "false"});
    codes.Add({6, "HD", "Half Day", 0.5, "false"});
    codes.Add({7, "S", "Suspended", 0.0, "false"});
    codes.Add({8, "FT", "Field Trip", 1.0, "false"});
    codes.Add({9, "TB", "Tardy - Bus", 1.0, "True"});
    codes.Add({10, "NR", "Not Recorded", kNull, kNull});
    codes.Add({11, "DA", "Doctor's Appt.", 0.75, "false"});

    auto& comments = data.Table("GrComment");
    const char* texts[] = {"A pleasure to have in class",
                           "Doesn't complete homework",
                           "Excellent effort",
                           "Needs to participate more",
                           "Missing assignments",
                           "Shows improvement",
                           "Disruptive in class",
                           "Outstanding test results",
                           "Parent conference requested",
                           "Works well with others",
                           "Excessive absences",
                           "Très bien : excellent progress in French",
                           "Needs extra help; see teacher",
                           "Late work accepted \"with penalty\"",
                           "Incomplete"};
    // The bound 15 must match the number of texts above, which include a double quote, a semicolon
    // and an accented letter.
    for (int i = 0; i < 15; ++i)
        comments.Add({i + 1, texts[i]});

    auto& motivations = data.Table("Motivation");
    int id = 0;
    // IDs run from 1 in list order, and id is reset before each following table.
    for (const char* name : {"Peer pressure", "Attention seeking", "Retaliation", "Boredom",
                             "Gang-related", "Unknown"})
        motivations.Add({++id, name});
    auto& weapons = data.Table("WeaponList");
    id = 0;
    for (const char* name : {"Knife", "Firearm", "Pepper spray", "Box cutter", "Other object"})
        weapons.Add({++id, name});
    auto& actions = data.Table("Action");
    id = 0;
    for (const char* name : {"Returned to class", "Sent home", "Ice pack applied", "Parent called",
                             "Rested in nurse's office", "Medication given"})
        actions.Add({++id, name});
    auto& reasons = data.Table("Reason");
    id = 0;
    for (const char* name :
         {"Headache", "Stomach ache", "Injury - playground", "Injury - gym class", "Fever",
          "Medication", "Nosebleed", "Anxiety", "Sore throat", "Other"})
        reasons.Add({++id, name});
    auto& places = data.Table("Place");
    id = 0;
    for (const char* name : {"Health Office", "Gym", "Cafeteria", "Playground"})
        places.Add({++id, name});
}

// Adds two fixed staff members, then random teachers and four non-teachers. Each person added is
// also recorded in staff as (ID, department, teacher), for the later steps.
void SchoolGenerator::AddStaff() {
    SchoolRandom random = Stream(1);
    auto& personnel = data.Table("Personnel");
    auto& phones = data.Table("PrsPhone");
    // There are at least 14 teachers, or else one per 14 students, so 700 students give 50.
    const int teachers = std::max(14, options.students / 14);
    // Departments 1-8 teach; 9 is the office, 10 guidance and health.
    const int departmentWeights[] = {0, 5, 5, 4, 4, 3, 2, 2, 2};

    personnel.Add({kFirstStaff, "Ms.", "Geneviève", "", "O'Malley-Côté", "48 Chestnut Hill Rd",
                   kNull, "Fairview", "MA", "01588", "F", CivilDate{1979, 3, 14}, "true",
                   "Professional", kNull, 3, "staff\\101.jpg", "gomalley@maplewood.k12.ma.us",
                   "Coaches the robotics team.\r\nRoom 214, after 2:30."});
    staff.push_back({kFirstStaff, 3, true});
    phones.Add({kFirstStaff, "Work", "(508)", "555-0100", "7"});
    phones.Add({kFirstStaff, "Cell", kNull, "508-555-0199", kNull});
    personnel.Add({kFirstStaff + 1, "Mr.", "Robert", "J", "Kowalski", "7 Elm St", "Unit #2",
                   "Ashford", "MA", "01571", "M", CivilDate{1958, 11, 2}, "false", "Initial",
                   CivilDate{1984, 6, 30}, 2, kNull, kNull, kNull});
    staff.push_back({kFirstStaff + 1, 2, true});

    const int total = teachers + 4;
    // The loop starts after the two fixed rows, which count toward the teachers. With total =
    // teachers + 4, the indexes from teachers on are non-teachers: three in department 9 and the
    // last in department 10.
    for (int i = static_cast<int>(staff.size()); i < total; ++i) {
        const int id = kFirstStaff + i;
        int department = 9;
        bool teacher = i < teachers;
        if (teacher) {
            // The weights of departments 1 to 8 add up to 27, the upper bound of the draw. The
            // loop subtracts weights until pick fits. For pick 12: 12 > 5 leaves 7, 7 > 5 leaves
            // 2, and 2 ≤ 4, so the department is 3. Index 0 of the weights is never read.
            int pick = random.Between(1, 27);
            department = 1;
            while (pick > departmentWeights[department]) {
                pick -= departmentWeights[department];
                ++department;
            }
        } else if (i == total - 1) {
            department = 10;
        }
        const bool female = random.Chance(0.6);
        const std::string first =
            random.Pick(female ? NameBank::FemaleFirstNames() : NameBank::MaleFirstNames());
        const std::string last = random.Pick(NameBank::LastNames());
        const char* title = female ? (random.Chance(0.5) ? "Ms." : "Mrs.") : "Mr.";
        const CivilDate birth{random.Between(1960, 1998), random.Between(1, 12),
                              random.Between(1, 28)};
        SchoolValue certDate = kNull;
        if (random.Chance(0.85))
            certDate = CivilDate{random.Between(1985, yearEnd - 2), random.Between(1, 12),
                                 random.Between(1, 28)};
        const std::string mail = NameBank::MailPart(first.substr(0, 1)) + NameBank::MailPart(last) +
                                 "@maplewood.k12.ma.us";
        // The elements of a braced list are evaluated left to right, so the random draws inside it
        // are taken in column order.
        personnel.Add(
            {id, random.Chance(0.08) ? "Dr." : title, first,
             random.Chance(0.4) ? SchoolValue(std::string(1, "ABCDEJKLMRST"[i % 12])) : kNull, last,
             std::to_string(random.Between(1, 300)) + " " + random.Pick(NameBank::Streets()),
             random.Chance(0.2) ? SchoolValue("Apt " + std::to_string(random.Between(1, 9)))
                                : kNull,
             random.Pick(NameBank::Towns()), "MA", Zip(random), female ? "F" : "M", birth,
             random.Chance(0.94) ? "true" : "false",
             random.Pick(
                 std::vector<std::string>{"Professional", "Initial", "Provisional", "Emergency"}),
             certDate, department, "staff\\" + std::to_string(id) + ".jpg", mail,
             random.Chance(0.1) ? SchoolValue("Department head") : kNull});
        staff.push_back({id, department, teacher});
        // Each staff member gets zero to two phones: the first is Home and the second is Cell.
        const int phoneCount = random.Between(0, 2);
        for (int p = 0; p < phoneCount; ++p)
            phones.Add(
                {id, p == 0 ? "Home" : "Cell",
                 random.Chance(0.6) ? SchoolValue("(508)") : SchoolValue(""), PhoneNumber(random),
                 random.Chance(0.15) ? SchoolValue(std::to_string(random.Between(1, 99))) : kNull});
    }
}

// Formats a 555 number in one of three ways: draw 0 gives no separator, draw 1 a space, and draws
// 2 and 3 a hyphen.
std::string SchoolGenerator::PhoneNumber(SchoolRandom& random) const {
    const std::string line = std::to_string(random.Between(1000, 9999));
    switch (random.Between(0, 3)) {
    case 0:
        return "555" + line;
    case 1:
        return "555 " + line;
    default:
        return "555-" + line;
    }
}

// Adds the five showcase students, then the random ones, and then writes Locker rows for the
// numbers handed out plus spare lockers.
void SchoolGenerator::AddStudents() {
    SchoolRandom random = Stream(2);
    auto& table = data.Table("Student");
    auto& lockers = data.Table("Locker");
    // There is one counter per grade area, from A for grade 9 to D for grade 12. The pre-increment
    // makes the first locker of each area number 101.
    int lockerNumber[4] = {100, 100, 100, 100};
    std::vector<std::string> assigned;

    struct Showcase {
        const char* first;
        SchoolValue middle;
        const char* last;
        SchoolValue suffix;
        SchoolValue birthDate;
        SchoolValue active;
        SchoolValue locker; // kNull: a locker is assigned below
        int calendarId;
        SchoolValue notes;
        bool female;
        bool hasLocker;
    };
    // Zoë's empty locker text stays in her row, because only students with hasLocker receive a
    // number below.
    const Showcase showcase[] = {
        {"Siobhán", "Máire", "O'Connor-Ávila", kNull, "2010-04-17", "true", kNull, 1,
         "Allergic to bees.\r\nCarries an EpiPen\tin backpack.  ", true, true},
        {"Zoë", "", "D'Angelo", "", "", "true", "", 0, "", true, false},
        {"Łukasz", "Piotr", "Wójcik", "Jr.", "2009-11-30", "false", kNull, 1, kNull, false, false},
        {"François", kNull, "Müller", kNull, "2011-01-05", "true", kNull, 1,
         "Transferred from Zürich.\nNeeds locker near elevator.", false, true},
        {"Renée", "A.", "St. John", kNull, "0000-00-00", "", kNull, 1, kNull, true, true},
    };
    // There are always at least five students, so the showcase rows and assigned[1] below always
    // exist.
    const int count = std::max(options.students, 5);
    for (int i = 0; i < count; ++i) {
        const int id = kFirstStudent + i;
        Student student;
        student.id = id;
        // Grades cycle through 9, 10, 11 and 12 by index, so student 1001 is in grade 9, 1004 in
        // grade 12 and 1005 in grade 9 again.
        student.grade = 9 + i % 4;
        const int grade = student.grade;
        SchoolRow row;
        std::string lockerText;
        bool hasLocker;
        if (i < 5) {
            const Showcase& s = showcase[i];
            student.firstName = s.first;
            student.lastName = s.last;
            // In the in-memory record only showcase students 1003 and 1005 are inactive, although
            // 1005's IsActive column still holds empty text.
            student.active = i != 2 && i != 4;
            hasLocker = s.hasLocker;
            // The ID with D adds 700000, so 1001 gives D701001. The long number is 1000000000 plus
            // seven times the ID, so 1001 gives 1000007007. The value yearEnd + 12 - grade equals
            // yearEnd for grade 12.
            row = {id,
                   "D" + std::to_string(700000 + id),
                   std::to_string(1000000000LL + id * 7L),
                   s.first,
                   s.middle,
                   s.last,
                   s.suffix,
                   s.birthDate,
                   "Worcester",
                   "MA",
                   "USA",
                   yearEnd + 12 - grade,
                   grade,
                   std::to_string(100 + grade * 10 + i),
                   s.female ? "F" : "M",
                   s.active,
                   NameBank::MailPart(s.first) + std::to_string(id) + "@students.maplewood.org",
                   s.locker,
                   "photos\\" + std::to_string(id) + ".jpg",
                   s.calendarId,
                   s.notes};
        } else {
            const bool female = random.Chance(0.5);
            student.firstName =
                random.Pick(female ? NameBank::FemaleFirstNames() : NameBank::MaleFirstNames());
            student.lastName = random.Pick(NameBank::LastNames());
            student.active = random.Chance(0.93);
            // Only active students can get a locker.
            hasLocker = student.active && random.Chance(0.88);
            const auto& place = random.Pick(NameBank::BirthPlaces());
            // A grade 9 student in a school year ending 2027 is born in 2012, or in 2011 when the
            // 70% draw fails.
            const CivilDate birth{yearEnd - grade - 6 + (random.Chance(0.7) ? 0 : -1),
                                  random.Between(1, 12), random.Between(1, 28)};
            // A middle name is a first name 60% of the time. Of the remaining draws, 30% give
            // empty text and the rest NULL.
            SchoolValue middle = kNull;
            if (random.Chance(0.6))
                middle =
                    random.Pick(female ? NameBank::FemaleFirstNames() : NameBank::MaleFirstNames());
            else if (random.Chance(0.3))
                middle = "";
            SchoolValue notes = kNull;
            if (random.Chance(0.05))
                notes = "IEP on file.\r\nExtended time on tests.";
            else if (random.Chance(0.05))
                notes = "Bus 12 - stop at O'Brien Way";
            // The birth place is taken as one three-string entry, so city, state and country
            // always belong together.
            row = {id,
                   "D" + std::to_string(700000 + id),
                   random.Chance(0.95) ? SchoolValue(std::to_string(1000000000LL + id * 7L))
                                       : kNull,
                   student.firstName,
                   middle,
                   student.lastName,
                   random.Chance(0.03) ? SchoolValue(random.Chance(0.5) ? "Jr." : "III") : kNull,
                   birth.Iso(),
                   place[0],
                   place[1],
                   place[2],
                   yearEnd + 12 - grade,
                   grade,
                   std::to_string(100 + grade * 10 + random.Between(0, 5)),
                   female ? "F" : "M",
                   student.active ? "true" : "false",
                   random.Chance(0.8)
                       ? SchoolValue(NameBank::MailPart(student.firstName) + "." +
                                     NameBank::MailPart(student.lastName) +
                                     std::to_string(id % 100) + "@students.maplewood.org")
                       : kNull,
                   kNull,
                   "photos\\" + std::to_string(id) + ".jpg",
                   random.Chance(0.05) ? 2 : 1,
                   notes};
        }
        // A locker number joins the area letter and the counter, e.g. A-101 for the first grade 9
        // locker. It replaces the value in the LockerNum column, which the Student schema must
        // have.
        if (hasLocker) {
            const char area = static_cast<char>('A' + grade - 9);
            lockerText = std::string(1, area) + "-" + std::to_string(++lockerNumber[grade - 9]);
            row[static_cast<std::size_t>(table.def->ColumnIndex("LockerNum"))] = lockerText;
            assigned.push_back(lockerText);
        } else if (i >= 5 && random.Chance(0.5)) {
            // Students without a locker hold either NULL or an empty text.
            row[static_cast<std::size_t>(table.def->ColumnIndex("LockerNum"))] = "";
        }
        table.Add(std::move(row));
        students.push_back(student);
    }

    // Locker combinations draw from their own stream: three numbers from 0 to 39 joined by
    // hyphens.
    SchoolRandom combos = Stream(3);
    auto combo = [&combos] {
        return std::to_string(combos.Between(0, 39)) + "-" + std::to_string(combos.Between(0, 39)) +
               "-" + std::to_string(combos.Between(0, 39));
    };
    // Each assigned locker gets one row, whose wing is the first letter of its number.
    for (const auto& number : assigned)
        lockers.Add({number, combo(), std::string("Wing ") + number[0]});
    // A gym locker carries the same number as student 1004's hall locker.
    lockers.Add({assigned[1], combo(), "Gym"});
    // Each area also gets 3 + count / 40 spare lockers, numbered after the assigned ones and with
    // a NULL location. For example, 700 students give 20 spares per area.
    for (int g = 0; g < 4; ++g)
        for (int spare = 0; spare < 3 + count / 40; ++spare)
            lockers.Add({std::string(1, static_cast<char>('A' + g)) + "-" +
                             std::to_string(++lockerNumber[g]),
                         combo(), kNull});
}

// Adds the three fixed guardians with their links and phones, then random families for the
// students from index 3 on. Students 1001 to 1003 therefore have only the fixed guardians.
void SchoolGenerator::AddGuardians() {
    SchoolRandom random = Stream(4);
    auto& guardians = data.Table("Guardian");
    auto& links = data.Table("StuGrd");
    auto& phones = data.Table("GrdPhone");

    guardians.Add({kFirstGuardian, "Mrs.", "Brigid", "O'Connor-Ávila", "12 O'Brien Way", "Apt 3B",
                   "Maplewood", "MA", "USA", "01581", "PO Box 77", "", "Maplewood", "MA", "USA",
                   "01581", "brigid.oconnor@example.com", "true",
                   "Prefers contact by e-mail.\nSpeaks Irish and English at home."});
    guardians.Add({kFirstGuardian + 1, "Mr.", "Paolo", "D'Angelo", "12 O'Brien Way", kNull,
                   "Maplewood", "MA", kNull, "01581", kNull, kNull, kNull, kNull, kNull, kNull,
                   kNull, "false", kNull});
    guardians.Add({kFirstGuardian + 2, "Ms.", "Eileen", "O'Connor", "3 Water St", "", "Ashford",
                   "MA", "USA", "01571", "3 Water St", "", "Ashford", "MA", "USA", "01571", "",
                   "true", ""});
    links.Add({kFirstStudent, kFirstGuardian, "MO"});
    links.Add({kFirstStudent + 1, kFirstGuardian, "ST"});
    links.Add({kFirstStudent + 2, kFirstGuardian, "MO"});
    links.Add({kFirstStudent, kFirstGuardian + 1, "ST"});
    links.Add({kFirstStudent + 1, kFirstGuardian + 1, "FA"});
    links.Add({kFirstStudent, kFirstGuardian + 2, "AU"});
    phones.Add({kFirstGuardian, "Home", "(508)", "555-1234", "12"});
    phones.Add({kFirstGuardian, "Cell", "", "508-555-0187", ""});
    phones.Add({kFirstGuardian, "Work", kNull, "555 0199", "204"});
    phones.Add({kFirstGuardian + 1, "Home", "(508)", "555-1234", kNull});

    int nextGuardian = kFirstGuardian + 3;
    std::size_t i = 3;
    while (i < students.size()) {
        // Families of one to three children; siblings share their guardians.
        std::size_t size = random.Chance(0.7) ? 1 : (random.Chance(0.75) ? 2 : 3);
        // The last family shrinks to the number of students left.
        size = std::min(size, students.size() - i);
        // Siblings are consecutive students. The family name comes from the first of them, and 85%
        // of the guardians take it.
        const std::string family = students[i].lastName;
        // There is one guardian 25% of the time. Otherwise there are two in 93% of cases, and else
        // three.
        const int guardianCount = random.Chance(0.25) ? 1 : (random.Chance(0.93) ? 2 : 3);
        const std::string street =
            std::to_string(random.Between(1, 400)) + " " + random.Pick(NameBank::Streets());
        const std::string town = random.Pick(NameBank::Towns());
        const std::string zip = Zip(random);
        for (int g = 0; g < guardianCount; ++g) {
            const int id = nextGuardian++;
            // The first guardian is mostly female and the second mostly male, and each gets MO or
            // FA according to that draw. A third guardian draws a relation from a list that
            // includes AU.
            const bool female = g == 0   ? random.Chance(0.8)
                                : g == 1 ? random.Chance(0.2)
                                         : random.Chance(0.5);
            const std::string first =
                random.Pick(female ? NameBank::FemaleFirstNames() : NameBank::MaleFirstNames());
            const std::string last =
                random.Chance(0.85) ? family : random.Pick(NameBank::LastNames());
            // A mailing address is a PO box 20% of the time and otherwise repeats the street. Its
            // second line and country are NULL, and its town and ZIP repeat the home address.
            const bool mailing = random.Chance(0.2);
            guardians.Add(
                {id, female ? (random.Chance(0.5) ? "Mrs." : "Ms.") : "Mr.", first, last, street,
                 random.Chance(0.15) ? SchoolValue("Apt " + std::to_string(random.Between(1, 20)))
                                     : (random.Chance(0.5) ? kNull : SchoolValue("")),
                 town, "MA", random.Chance(0.7) ? SchoolValue("USA") : kNull, zip,
                 mailing ? SchoolValue("PO Box " + std::to_string(random.Between(1, 999)))
                         : SchoolValue(street),
                 kNull, town, "MA", kNull, zip,
                 random.Chance(0.75) ? SchoolValue(NameBank::MailPart(first) + "." +
                                                   NameBank::MailPart(last) + "@example.com")
                                     : kNull,
                 random.Chance(0.9) ? "true" : "false",
                 random.Chance(0.04) ? SchoolValue("Works nights.\nCall after 3 pm.") : kNull});
            const char* relation =
                g == 0 ? (female ? "MO" : "FA")
                : g == 1
                    ? (female ? "MO" : "FA")
                    : random.Pick(std::vector<const char*>{"GP", "GU", "ST", "FO", "OT", "AU"});
            // Every guardian is linked to every child of the family with the same relation.
            for (std::size_t c = 0; c < size; ++c)
                links.Add({students[i + c].id, id, relation});
            const int phoneCount = random.Between(0, 3);
            static const std::vector<std::string> kinds = {"Home", "Cell", "Work", "Emergency"};
            // Phone kinds follow the phone's position: Home first, then Cell, then Work. Only Work
            // phones can have an extension.
            for (int p = 0; p < phoneCount; ++p) {
                SchoolValue prefix = "(508)";
                // 30% of prefixes are empty text or NULL, and some of the others use (774) instead
                // of (508).
                if (random.Chance(0.3))
                    prefix = random.Chance(0.5) ? SchoolValue("") : kNull;
                else if (random.Chance(0.1))
                    prefix = "(774)";
                SchoolValue extension = kNull;
                if (kinds[static_cast<std::size_t>(p)] == "Work" && random.Chance(0.4))
                    extension = std::to_string(random.Between(1, 999));
                phones.Add({id, kinds[static_cast<std::size_t>(p)], prefix, PhoneNumber(random),
                            extension});
            }
        }
        i += size;
    }
}

// Returns the session days that attendance is recorded for: all of them with fullYearAttendance,
// otherwise only those up to options.today.
std::vector<CivilDate> SchoolGenerator::AttendanceDays() const {
    std::vector<CivilDate> days;
    for (const auto& day : calendar)
        if (day.inSession && (options.fullYearAttendance || day.date <= options.today))
            days.push_back(day.date);
    return days;
}

// last is the index of the latest session day on or before options.today. A draw that lands on a
// holiday is retried up to 20 times, after which the first calendar day, the first day of classes,
// is returned. If no session day falls on or before today, last stays 0 and the first day is
// returned even though it lies after today.
CivilDate SchoolGenerator::PastSchoolDay(SchoolRandom& random) const {
    std::size_t last = 0;
    for (std::size_t i = 0; i < calendar.size(); ++i)
        if (calendar[i].inSession && calendar[i].date <= options.today)
            last = i;
    for (int attempt = 0; attempt < 20; ++attempt) {
        const auto& day =
            calendar[static_cast<std::size_t>(random.Between(0, static_cast<int>(last)))];
        if (day.inSession)
            return day.date;
    }
    return calendar.front().date;
}
