// Schools generated once per test program with fixed options, and the small
// helpers the sample-school tests share.
#pragma once

#include "MySqlWriter.h"
#include "SchoolGenerator.h"

#include <cstdio>
#include <map>
#include <sstream>
#include <string>

//! The options of a preset on a fixed day, so that results do not depend on
//! the date the tests run.
inline SchoolOptions FixedOptions(const std::string& preset) {
    SchoolOptions options;
    options.ApplyPreset(preset);
    options.today = {2026, 12, 12};
    options.seed = 7;
    return options;
}

//! The school of a preset with FixedOptions, generated on first use.
inline const SchoolData& FixedSchool(const std::string& preset) {
    static std::map<std::string, SchoolData> schools;
    auto it = schools.find(preset);
    if (it == schools.end())
        it = schools.emplace(preset, SchoolGenerator(FixedOptions(preset)).Generate()).first;
    return it->second;
}

inline std::string MySqlScript(const SchoolData& data) {
    std::ostringstream out;
    MySqlWriter(out).Write(data);
    return out.str();
}

//! Reads a Quorvex text date; with `padded` only "mm/dd/yyyy", otherwise also
//! "m/d/yyyy". False for anything else, including impossible dates.
inline bool TryParseMdy(const std::string& text, bool padded, CivilDate& date) {
    int month = 0;
    int day = 0;
    int year = 0;
    int used = 0;
    if (std::sscanf(text.c_str(), "%d/%d/%d%n", &month, &day, &year, &used) != 3 ||
        used != static_cast<int>(text.size()))
        return false;
    const auto slash = text.find('/');
    const auto second = text.find('/', slash + 1);
    if (padded && (slash != 2 || second != 5 || text.size() != 10))
        return false;
    if (text.size() - second - 1 != 4 || month < 1 || month > 12 || day < 1 || day > 31)
        return false;
    const CivilDate candidate{year, month, day};
    if (CivilDate::FromDayNumber(candidate.DayNumber()) != candidate)
        return false;
    date = candidate;
    return true;
}
