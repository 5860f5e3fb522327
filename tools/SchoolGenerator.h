// Builds a complete sample Quorvex school from a seed and a size.
//
// The school is a high school (grades 9 to 12) with one school year of
// calendar, timetable, grades, attendance, health and discipline records.
// The first students, guardians, staff members and records are fixed
// showcase rows that carry the awkward values real data has (see
// SchoolGenerator.cpp); the rest is drawn from the seed. The same options
// always give the same data.
#pragma once

#include "SchoolData.h"
#include "SchoolOptions.h"
#include "SchoolRandom.h"

#include <string>
#include <vector>

class SchoolGenerator {
public:
    explicit SchoolGenerator(const SchoolOptions& options);
    SchoolData Generate();

private:
    struct SchoolDay {
        CivilDate date;
        std::string dayValue; //!< "1.0", "0.5", "0.0" ...
        bool inSession = true;
    };
    struct Student {
        int id = 0;
        bool active = true;
        int grade = 9;
        std::string firstName;
        std::string lastName;
        std::vector<std::size_t> sections; //!< indexes into `sections`
    };
    struct Section {
        std::string course;
        std::string section;
        int period = 1;
        int teacher = 0;
        std::string terms;
        bool numericMarks = false;
    };
    struct Staff {
        int id = 0;
        int department = 0;
        bool teacher = true;
    };

    // Calendar and lookups (SchoolGenerator.cpp).
    void BuildCalendar();
    void AddSchoolInfo();
    void AddLookups();
    void AddStaff();
    void AddStudents();
    void AddGuardians();
    // Timetable and grades (SchoolGeneratorSchedule.cpp).
    void AddTimetable();
    void AddSchedules();
    void AddReportCards();
    // Attendance (SchoolGeneratorAttendance.cpp).
    void AddAttendance();
    // Health (SchoolGeneratorHealth.cpp).
    void AddHealth();
    // Discipline (SchoolGeneratorDiscipline.cpp).
    void AddDiscipline();

    //! School days (DayValue not 0.0) of calendar 1 up to the attendance limit.
    std::vector<CivilDate> AttendanceDays() const;
    //! A school day on or before today, or the first school day.
    CivilDate PastSchoolDay(SchoolRandom& random) const;
    std::string PhoneNumber(SchoolRandom& random) const;
    SchoolRandom Stream(std::uint64_t salt) const { return root.Fork(salt); }

    SchoolOptions options;
    SchoolRandom root;
    SchoolData data;
    int yearEnd = 0; //!< the calendar year the school year ends in
    std::vector<SchoolDay> calendar;
    std::vector<CivilDate> termStarts; //!< quarters of calendar 1
    std::vector<CivilDate> termEnds;
    std::vector<Student> students;
    std::vector<Section> sections;
    std::vector<Staff> staff;
};
