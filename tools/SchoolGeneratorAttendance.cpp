// The sample school's daily and period attendance.
//
// Quorvex records only the exceptions: absences, tardies, dismissals. Each
// daily record of an absence brings one period record per class of the day;
// a tardy brings one for the first period; class cuts appear only in the
// period table. A few rows carry the code 0 (a cleared record) or an
// unpadded date such as 9/8/2026, as older entry screens stored them.
#include "SchoolGenerator.h"

namespace {

constexpr int kAbsent = 1;
constexpr int kAbsentExcused = 2;
constexpr int kTardy = 3;
constexpr int kTardyExcused = 4;
constexpr int kDismissed = 5;
constexpr int kHalfDay = 6;
constexpr int kSuspended = 7;
constexpr int kFieldTrip = 8;
constexpr int kTardyBus = 9;
constexpr int kDoctor = 11;

int DailyCode(SchoolRandom& random) {
    const int roll = random.Between(1, 100);
    if (roll <= 42)
        return kAbsent;
    if (roll <= 62)
        return kAbsentExcused;
    if (roll <= 80)
        return kTardy;
    if (roll <= 85)
        return kTardyExcused;
    if (roll <= 88)
        return kTardyBus;
    if (roll <= 92)
        return kDismissed;
    if (roll <= 94)
        return kHalfDay;
    if (roll <= 96)
        return kDoctor;
    if (roll <= 98)
        return kFieldTrip;
    return kSuspended;
}

} // namespace

void SchoolGenerator::AddAttendance() {
    SchoolRandom random = Stream(7);
    auto& daily = data.Table("DailyAtt");
    auto& period = data.Table("ClassAtt");
    const std::vector<CivilDate> days = AttendanceDays();
    const double density = options.attendanceDensity;

    for (std::size_t d = 0; d < days.size(); ++d) {
        const CivilDate& date = days[d];
        const std::string padded = date.Mdy();
        const std::string unpadded = date.MdyUnpadded();
        for (std::size_t s = 0; s < students.size(); ++s) {
            const Student& student = students[s];
            // Showcase: students 1001 and 1004 are absent on the first day,
            // recorded with an unpadded date.
            const bool showcase = d == 0 && (s == 0 || s == 3);
            if (showcase || random.Chance(density)) {
                int code = showcase ? kAbsent : DailyCode(random);
                const bool cleared = !showcase && random.Chance(0.004);
                const bool oldForm = showcase || random.Chance(0.004);
                daily.Add({student.id, oldForm ? unpadded : padded, cleared ? 0 : code});
                if (cleared)
                    continue;
                if (code == kAbsent || code == kAbsentExcused || code == kSuspended) {
                    for (std::size_t index : student.sections)
                        period.Add({student.id, padded, sections[index].period, code});
                } else if (code == kTardy || code == kTardyExcused || code == kTardyBus) {
                    period.Add({student.id, padded, 1, kTardy});
                } else if (code == kDismissed || code == kHalfDay || code == kDoctor) {
                    for (int p = 5; p <= 7; ++p)
                        period.Add({student.id, padded, p, kDismissed});
                }
            } else if (random.Chance(density * 0.25)) {
                // A cut class: absent from one period only.
                period.Add({student.id, padded, random.Between(1, 7), kAbsent});
            }
        }
    }
}
