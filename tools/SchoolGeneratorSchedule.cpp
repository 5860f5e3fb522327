// The sample school's timetable: courses, sections and their meeting days,
// student schedules and report cards.
#include "SchoolGenerator.h"

#include <algorithm>
#include <cstdio>
#include <map>

namespace {

// One catalogue entry. The department number chooses both the teachers and the room for each
// section of the course, and credits are copied unchanged into the Course table.
struct CourseInfo {
    const char* number;
    const char* name;
    int department;
    double credits;
};

// The list is built once and returned by reference. Its order matters: AddTimetable uses each
// entry's 1-based position to derive periods, teacher rotation and room numbers, so inserting or
// reordering entries changes every generated section.
const std::vector<CourseInfo>& Courses() {
    static const std::vector<CourseInfo> courses = {
        {"ENG9", "English 9", 1, 1.0},
        {"ENG10", "English 10", 1, 1.0},
        {"ENG11", "American Literature", 1, 1.0},
        {"ENG12", "British Literature", 1, 1.0},
        {"ENGAP", "AP English Language", 1, 1.0},
        {"ENGWW", "Writer's Workshop", 1, 0.5},
        {"MATH1", "Math Foundations", 2, 1.0},
        {"ALG1", "Algebra I", 2, 1.0},
        {"GEOM", "Geometry", 2, 1.0},
        {"ALG2", "Algebra II", 2, 1.0},
        {"PRECALC", "Pre-Calculus", 2, 1.0},
        {"CALCAB", "AP Calculus AB", 2, 1.0},
        {"BIO", "Biology", 3, 1.0},
        {"CHEM", "Chemistry", 3, 1.0},
        {"PHYS", "Physics", 3, 1.0},
        {"ENVSCI", "Environmental Science", 3, 1.0},
        {"APBIO", "AP Biology", 3, 1.0},
        {"WHIST", "World History", 4, 1.0},
        {"USHIST1", "U.S. History I", 4, 1.0},
        {"USHIST2", "U.S. History II", 4, 1.0},
        {"CIVICS", "Civics & Government", 4, 1.0},
        {"PSYCH", "Psychology", 4, 0.5},
        {"SPAN1", "Spanish I", 5, 1.0},
        {"SPAN2", "Spanish II", 5, 1.0},
        {"FREN1", "Français I", 5, 1.0},
        {"FREN2", "Français II", 5, 1.0},
        {"LATIN1", "Latin I", 5, 1.0},
        {"ART1", "Studio Art", 6, 0.5},
        {"CHORUS", "Chorus", 6, 1.0},
        {"BAND", "Concert Band", 6, 1.0},
        {"PE9", "Physical Education", 7, 0.5},
        {"HEALTH", "Health & Wellness", 7, 0.5},
        {"CSP", "AP Computer Science Principles", 8, 1.0},
        {"ROBOT", "Robotics", 8, 1.0},
        {"WEBDES", "Web Design", 8, 0.5},
    };
    return courses;
}

// Semester courses get sections that run for only half the year (terms "12" or "34"). The list
// names the six 0.5-credit courses of Courses() but is not derived from credits, so the two lists
// are kept in step by hand.
bool IsSemesterCourse(const std::string& course) {
    return course == "ENGWW" || course == "PSYCH" || course == "ART1" || course == "PE9" ||
           course == "HEALTH" || course == "WEBDES";
}

std::string Letter(int score) {
    static const std::pair<int, const char*> scale[] = {
        {97, "A+"}, {93, "A"}, {90, "A-"}, {87, "B+"}, {83, "B"}, {80, "B-"},
        {77, "C+"}, {73, "C"}, {70, "C-"}, {67, "D+"}, {65, "D"}, {0, "F"}};
    // The scale is scanned from the top, and the first floor the score reaches wins. For example,
    // 89 misses 97, 93 and 90 and meets 87, giving "B+". The 0 floor catches every non-negative
    // score, and the final return handles negatives.
    for (const auto& [floor, letter] : scale)
        if (score >= floor)
            return letter;
    return "F";
}

} // namespace

// Fills the Course table, opens sections in proportion to demand (MastSchd), then gives each
// student one section per chosen course. The resulting sections and students[i].sections are read
// by AddSchedules and AddReportCards, so those must run after this method.
void SchoolGenerator::AddTimetable() {
    auto& courses = data.Table("Course");
    for (const auto& course : Courses())
        courses.Add({course.number, course.name, course.department, course.credits});

    // Choose each student's seven courses first, then open enough sections.
    SchoolRandom random = Stream(5);
    std::map<std::string, int> enrolment;
    std::vector<std::vector<std::string>> choices;
    for (const auto& student : students) {
        // g runs from 0 to 3 for grades 9 to 12 and indexes the four-row tables below, so every
        // student's grade must lie in 9–12.
        const int g = student.grade - 9;
        std::vector<std::string> list;
        const char* english[] = {"ENG9", "ENG10", "ENG11", "ENG12"};
        // Only seniors may get AP English, with probability 0.3. Because of short-circuiting,
        // other grades consume no draw here.
        list.push_back(g == 3 && random.Chance(0.3) ? "ENGAP" : english[g]);
        const std::vector<std::vector<std::string>> math = {{"ALG1", "MATH1", "GEOM"},
                                                            {"GEOM", "ALG2"},
                                                            {"ALG2", "PRECALC"},
                                                            {"PRECALC", "CALCAB"}};
        // Each row lists one grade's options. A grade-10 student (g = 1) gets GEOM or ALG2 with
        // equal odds.
        list.push_back(random.Pick(math[static_cast<std::size_t>(g)]));
        const std::vector<std::vector<std::string>> science = {
            {"BIO"}, {"CHEM"}, {"PHYS", "ENVSCI"}, {"APBIO", "ENVSCI", "PHYS"}};
        list.push_back(random.Pick(science[static_cast<std::size_t>(g)]));
        const std::vector<std::vector<std::string>> social = {
            {"WHIST"}, {"USHIST1"}, {"USHIST2"}, {"CIVICS", "PSYCH"}};
        list.push_back(random.Pick(social[static_cast<std::size_t>(g)]));
        // Grades 9 and 10 take PE9 and grades 11 and 12 take HEALTH, with no draw.
        list.push_back(g < 2 ? "PE9" : "HEALTH");
        list.push_back(
            random.Pick(std::vector<std::string>{"SPAN1", "SPAN2", "FREN1", "FREN2", "LATIN1"}));
        list.push_back(random.Pick(
            std::vector<std::string>{"ART1", "CHORUS", "BAND", "CSP", "ROBOT", "WEBDES", "ENGWW"}));
        // Demand per course; it later fixes how many sections each course opens.
        for (const auto& course : list)
            ++enrolment[course];
        // choices stays parallel to students, so choices[i] belongs to students[i] in the
        // assignment loop below.
        choices.push_back(list);
    }

    std::map<int, std::vector<int>> teachersByDepartment;
    for (const auto& member : staff)
        if (member.teacher)
            teachersByDepartment[member.department].push_back(member.id);
    std::map<std::string, std::vector<std::size_t>> sectionsByCourse;
    auto& mastSchd = data.Table("MastSchd");
    // courseIndex is incremented before the skip, so it always equals the course's catalogue
    // position even when earlier courses have no sections.
    int courseIndex = 0;
    for (const auto& course : Courses()) {
        ++courseIndex;
        const int enrolled = enrolment[course.number];
        // A course nobody chose gets no MastSchd row and no sectionsByCourse entry.
        if (enrolled == 0)
            continue;
        // Ceiling division gives one section per 24 students. For example, 50 students give (50 +
        // 23) / 24 = 3 sections, and 24 give 1.
        const int count = (enrolled + 23) / 24;
        // The map's operator[] inserts an empty list for a department with no teachers; the
        // empty() test below handles that case.
        const auto& teachers = teachersByDepartment[course.department];
        for (int s = 0; s < count; ++s) {
            Section section;
            section.course = course.number;
            char number[16];
            std::snprintf(number, sizeof number, "%02d", s + 1);
            section.section = number;
            // The period always lands in 1–7, and a course's sections step by two periods, so its
            // first seven sections get seven different periods. For example, courseIndex 8 with s
            // = 1 gives (24 + 2) % 7 + 1 = 6.
            section.period = (courseIndex * 3 + s * 2) % 7 + 1;
            // Teacher 0 is used when the department has none, or by a 4% draw; that draw is only
            // taken when teachers exist. Otherwise teachers rotate by s + courseIndex.
            section.teacher =
                teachers.empty() || random.Chance(0.04)
                    ? 0
                    : teachers[static_cast<std::size_t>(s + courseIndex) % teachers.size()];
            // Semester sections alternate: even s gets terms "12" and odd s gets "34".
            // AddReportCards looks for each term digit in this string.
            section.terms = IsSemesterCourse(course.number) ? (s % 2 ? "34" : "12") : "1234";
            // Departments 2 and 3 print the numeric score on report cards instead of a letter.
            section.numericMarks = course.department == 2 || course.department == 3;
            std::string room;
            // Department 7 alternates between two gyms and department 3 cycles through four labs.
            // Other rooms are numbered department * 100 + 10 + (courseIndex + s) % 20; for
            // example, department 1, courseIndex 1 and s = 0 give "111".
            if (course.department == 7)
                room = s % 2 ? "Gym B" : "Gym";
            else if (course.department == 3)
                room = "Lab " + std::to_string(s % 4 + 1);
            else
                room = std::to_string(course.department * 100 + 10 + (courseIndex + s) % 20);
            // The values are positional and must follow the MastSchd column order in SchoolSchema:
            // Section, CrsNum, PrsID, Room, Terms, then Day1Per to Day6Per.
            SchoolRow row = {section.section, section.course, section.teacher, room, section.terms};
            // dropDay (1–6) is the one rotation day on which the section does not meet.
            const int dropDay = (section.period + s) % 6 + 1;
            for (int d = 1; d <= 6; ++d) {
                // With the weekly rotation the section meets days 1–5 and day 6 is NULL. Otherwise
                // it meets every day but dropDay, whose cell is an empty string for odd s and NULL
                // for even s.
                if (options.weeklyRotation)
                    row.push_back(d <= 5 ? SchoolValue(std::to_string(section.period)) : kNull);
                else if (d == dropDay)
                    row.push_back(s % 2 ? SchoolValue("") : kNull);
                else
                    row.push_back(std::to_string(section.period));
            }
            mastSchd.Add(std::move(row));
            // The index is taken before push_back, so it equals the new section's position in
            // sections.
            sectionsByCourse[section.course].push_back(sections.size());
            sections.push_back(section);
        }
    }

    for (std::size_t i = 0; i < students.size(); ++i) {
        std::vector<int> periodsUsed;
        for (const auto& course : choices[i]) {
            // Every chosen course had enrolment above zero and therefore at least one section, so
            // candidates is never empty here.
            const auto& candidates = sectionsByCourse[course];
            // A random section is kept as the fallback for when every candidate clashes with a
            // period already used.
            std::size_t chosen = candidates[static_cast<std::size_t>(
                random.Between(0, static_cast<int>(candidates.size()) - 1))];
            // Candidates are scanned in order, and each free one is taken, then kept with a 50%
            // chance. Earlier free sections are therefore likelier, and the coin is only drawn for
            // free candidates.
            for (std::size_t c : candidates) {
                if (std::find(periodsUsed.begin(), periodsUsed.end(), sections[c].period) ==
                    periodsUsed.end()) {
                    chosen = c;
                    if (random.Chance(0.5))
                        break;
                }
            }
            // The period is recorded even when the fallback clashed, so a student can hold two
            // sections in one period.
            periodsUsed.push_back(sections[chosen].period);
            students[i].sections.push_back(chosen);
        }
    }
}

// Writes one StuSchd row (SystemID, Section, CrsNum) per section assigned in AddTimetable.
void SchoolGenerator::AddSchedules() {
    auto& table = data.Table("StuSchd");
    for (const auto& student : students)
        for (std::size_t index : student.sections)
            table.Add({student.id, sections[index].section, sections[index].course});
}

void SchoolGenerator::AddReportCards() {
    SchoolRandom random = Stream(6);
    auto& table = data.Table("ReportCard");
    // Only the very first report-card row written gets the special values below.
    bool showcaseDone = false;
    for (const auto& student : students) {
        // Ability depends only on the id and lies in 68–97. For example, id 1001 gives 37037 % 30
        // = 17, so ability 85.
        const int ability = 68 + static_cast<int>((student.id * 37L) % 30);
        for (std::size_t index : student.sections) {
            const Section& section = sections[index];
            SchoolRow row = {student.id, section.section, section.course};
            SchoolRow comments;
            int scoreSum = 0;
            int scoreCount = 0;
            // The ten slots match the Term1–Term10 columns, but only terms 1–4 can be taught.
            for (int n = 1; n <= 10; ++n) {
                const bool taught =
                    n <= 4 && section.terms.find(static_cast<char>('0' + n)) != std::string::npos;
                // termStarts and termEnds are only read when taught is true, which needs n <= 4,
                // so they need four entries.
                const std::size_t q = static_cast<std::size_t>(n - 1);
                // A term is finished only once its last day is before today; it is running from
                // its first to its last day inclusive.
                const bool finished = taught && termEnds[q] < options.today;
                const bool running =
                    taught && termStarts[q] <= options.today && options.today <= termEnds[q];
                if (finished) {
                    // The score is the ability ±8, held to 50–100. For example, ability 85 yields
                    // 77–93.
                    const int score = std::clamp(ability + random.Between(-8, 8), 50, 100);
                    scoreSum += score;
                    ++scoreCount;
                    std::string mark = section.numericMarks ? std::to_string(score) : Letter(score);
                    // PE9 and HEALTH show a pass or fail at 65 instead of a number or letter.
                    if (section.course == "PE9" || section.course == "HEALTH")
                        mark = score >= 65 ? "P" : "F";
                    // An "INC" mark still counts its score in the average below.
                    if (random.Chance(0.005))
                        mark = "INC";
                    row.push_back(mark);
                    // Each term appends three values in the order ComID1, ComID2, ClassAtt.
                    // Comment codes run 1–15 with 0 meaning none; class attendance is 0 sixty
                    // percent of the time, otherwise 1–6.
                    comments.push_back(random.Chance(0.12) ? random.Between(1, 15) : 0);
                    comments.push_back(random.Chance(0.04) ? random.Between(1, 15) : 0);
                    comments.push_back(random.Chance(0.6) ? 0 : random.Between(1, 6));
                } else {
                    // An unfinished term has a NULL mark and zero comment codes. Its attendance is
                    // a 0–3 draw while the term runs, and NULL when it has not started or is not
                    // taught.
                    row.push_back(kNull);
                    comments.push_back(0);
                    comments.push_back(0);
                    comments.push_back(running ? SchoolValue(random.Between(0, 3)) : kNull);
                }
            }
            // Semester exams and grades, then the final grade.
            const bool firstHalf = termEnds[1] < options.today;
            const bool wholeYear = termEnds[3] < options.today;
            // Integer division truncates; for example, scores 85 and 86 average 85.
            const int average = scoreCount ? scoreSum / scoreCount : 0;
            // Every grade is the letter of the average of all finished terms, so a semester grade
            // and the final grade show the same letter once both are known.
            auto grade = [&](bool known) {
                return known && scoreCount ? SchoolValue(Letter(average)) : kNull;
            };
            // The pushes follow the order Sem1Exm, Sem2Exm, CustomExm, Sem1Gr, Sem2Gr, FinalGr;
            // CustomExm is always NULL.
            row.push_back(grade(firstHalf));
            row.push_back(grade(wholeYear));
            row.push_back(kNull);
            row.push_back(grade(firstHalf));
            row.push_back(grade(wholeYear));
            row.push_back(grade(wholeYear));
            if (!showcaseDone) {
                // Student 1001's first card: a comment code left NULL (not 0)
                // and a class attendance of 0 in the first term.
                comments[1] = kNull;
                comments[2] = 0;
                showcaseDone = true;
            }
            // The thirty comment values follow the sixteen mark columns, matching the ReportCard
            // schema layout.
            row.insert(row.end(), comments.begin(), comments.end());
            table.Add(std::move(row));
        }
    }
}
