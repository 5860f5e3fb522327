// The settings that shape a generated sample school.
#include "SchoolOptions.h"

#include <ctime>

// A preset sets only the student count, attendance density and the two attendance and rotation
// flags, leaving seed, year, today and schoolNumber as they are. An unknown name changes nothing
// and returns false.
bool SchoolOptions::ApplyPreset(const std::string& name) {
    if (name == "small") {
        students = 40;
        attendanceDensity = 0.06;
        fullYearAttendance = false;
        weeklyRotation = false;
    } else if (name == "medium") {
        students = 800;
        attendanceDensity = 0.05;
        fullYearAttendance = false;
        weeklyRotation = true;
    } else if (name == "large") {
        students = 5000;
        attendanceDensity = 0.05;
        fullYearAttendance = true;
        weeklyRotation = false;
    } else {
        return false;
    }
    return true;
}

std::string SchoolOptions::SchoolYear() const {
    if (!year.empty())
        return year;
    // Month 7 or later of year Y gives Y + 1; month 6 or earlier gives Y.
    return std::to_string(today.month > 6 ? today.year + 1 : today.year);
}

CivilDate SchoolOptions::Today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_year counts from 1900 and tm_mon from 0, hence the two adjustments.
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}
