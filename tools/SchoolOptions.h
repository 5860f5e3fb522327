// The settings that shape a generated sample school.
#pragma once

#include "CivilDate.h"

#include <cstdint>
#include <string>

struct SchoolOptions {
    std::uint64_t seed = 1;
    int students = 40;
    //! The school-year suffix; empty: the year the bridge assumes for `today`
    //! (the calendar year, plus one after June).
    std::string year;
    //! The day the school is generated on: attendance, grades and visits
    //! reach up to it.
    CivilDate today;
    int schoolNumber = 12;
    //! Share of student school days that carry a daily attendance record.
    double attendanceDensity = 0.05;
    //! Attendance over the whole school year, also after `today`.
    bool fullYearAttendance = false;
    //! Rotation days named after the weekdays (M, T, W, R, F) instead of the
    //! six-day letter rotation (A to F).
    bool weeklyRotation = false;

    //! Applies a preset ("small", "medium", "large"); false for an unknown name.
    bool ApplyPreset(const std::string& name);
    //! The school-year suffix these options give.
    std::string SchoolYear() const;
    //! The date of today on this machine.
    static CivilDate Today();
};
