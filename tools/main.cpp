// qvx-school-gen: writes a sample Quorvex school as a script for a database
// or as a folder of Access databases.
#include "AccessWriter.h"
#include "CivilDate.h"
#include "JetValue.h"
#include "MySqlWriter.h"
#include "SchoolGenerator.h"

#include <cstdlib>
#include <exception>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>

namespace {

// Printed by --help, and after every usage error by Fail.
const char* const kUsage =
    "usage: qvx-school-gen [options]\n"
    "  --preset NAME        small (40 students), medium (800) or large (5000, attendance\n"
    "                       for the whole school year); default small\n"
    "  --students N         number of students (after the preset)\n"
    "  --seed N             random seed; the same options give the same output (default 1)\n"
    "  --year YYYY          school-year suffix of the table names (default: this year,\n"
    "                       plus one after June)\n"
    "  --today YYYY-MM-DD   the day attendance, grades and visits reach up to (default: today)\n"
    "  --school N           school number (SchoolID) of the school (default 12)\n"
    "  --density F          share of student school days with daily attendance (0-1)\n"
    "  --full-year          attendance over the whole school year\n"
    "  --weekly-rotation    rotation days M T W R F instead of the letter days A-F\n"
    "  --letter-rotation    rotation days A-F\n"
    "  --format FORMAT      mysql: an SQL script for the mariadb client (default);\n"
    "                       access: one Jet .mdb file per Quorvex database,\n"
    "                       FOLDER/<database>/<database>.mdb\n"
    "  --output PATH        mysql: write to the file PATH instead of standard output;\n"
    "                       access: the folder to write (required)\n"
    "  --password P         access: the database password of every file\n";

// Accepts the text only when strtoll uses all of it; the empty check is needed because strtoll
// would return 0 with `end` already on the terminator. A leading sign or spaces are read as
// strtoll reads them.
bool ParseNumber(const std::string& text, long long& value) {
    if (text.empty())
        return false;
    char* end = nullptr;
    value = std::strtoll(text.c_str(), &end, 10);
    return *end == '\0';
}

// Usage errors exit with 2, so they can be told apart from generation or write failures, which
// exit with 1.
int Fail(const std::string& message) {
    std::cerr << "qvx-school-gen: " << message << "\n" << kUsage;
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    // Set before parsing so that --today replaces it.
    SchoolOptions options;
    options.today = SchoolOptions::Today();
    std::string output;
    std::string format = "mysql";
    std::string password;
    bool hasPassword = false;
    // The preset goes first so that single options given with it win.
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "--preset" && !options.ApplyPreset(argv[i + 1]))
            return Fail(std::string("unknown preset: ") + argv[i + 1]);

    // Second pass over all options; --preset only has its value skipped, because the first pass
    // has already applied it.
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--help" || option == "-h") {
            std::cout << kUsage;
            return 0;
        }
        if (option == "--full-year") {
            options.fullYearAttendance = true;
            continue;
        }
        // Both flags set the same field, so the last one given wins.
        if (option == "--weekly-rotation" || option == "--letter-rotation") {
            options.weeklyRotation = option == "--weekly-rotation";
            continue;
        }
        // Every option from here on takes a value, which is consumed by ++i.
        if (i + 1 >= argc)
            return Fail("missing value for " + option);
        const std::string value = argv[++i];
        long long number = 0;
        if (option == "--preset") {
            continue;
        } else if (option == "--students") {
            if (!ParseNumber(value, number) || number < 5 || number > 200000)
                return Fail("--students needs a number from 5 to 200000");
            options.students = static_cast<int>(number);
        } else if (option == "--seed") {
            if (!ParseNumber(value, number) || number < 0)
                return Fail("--seed needs a non-negative number");
            options.seed = static_cast<std::uint64_t>(number);
        } else if (option == "--year") {
            // Checked as a number but kept as text, since it serves as the table-name suffix.
            if (!ParseNumber(value, number) || number < 1901 || number > 9999)
                return Fail("--year needs a four-digit year");
            options.year = value;
        } else if (option == "--today") {
            if (!CivilDate::TryParseIso(value, options.today))
                return Fail("--today needs a date YYYY-MM-DD");
        } else if (option == "--school") {
            if (!ParseNumber(value, number) || number < 0 || number > 999999)
                return Fail("--school needs a school number");
            options.schoolNumber = static_cast<int>(number);
        } else if (option == "--density") {
            // Writing `!(x >= 0)` also rejects a NaN, which fails every comparison.
            char* end = nullptr;
            options.attendanceDensity = std::strtod(value.c_str(), &end);
            if (value.empty() || *end != '\0' || !(options.attendanceDensity >= 0) ||
                options.attendanceDensity > 1)
                return Fail("--density needs a number from 0 to 1");
        } else if (option == "--format") {
            if (value != "mysql" && value != "access")
                return Fail("unknown format: " + value);
            format = value;
        } else if (option == "--output") {
            output = value;
        } else if (option == "--password") {
            password = value;
            hasPassword = true;
        } else {
            return Fail("unknown option: " + option);
        }
    }

    // Checked after the loop so that the order of --format, --output and --password on the command
    // line does not matter.
    if (format == "access" && output.empty())
        return Fail("--format access needs --output FOLDER");
    if (format != "access" && hasPassword)
        return Fail("--password is for --format access");

    // Any exception from the generator or the writers is reported and ends the program with 1.
    try {
        const SchoolData data = SchoolGenerator(options).Generate();
        if (format == "access") {
            // The files record the generation day as the day they were made,
            // so that the same options give the same bytes.
            const double made =
                OleDate(options.today.year, options.today.month, options.today.day, 8 * 3600);
            AccessWriter(output, password, made).Write(data);
            return 0;
        }
        // Opened only when --output is given; otherwise the script goes to standard output.
        std::ofstream file;
        if (!output.empty()) {
            file.open(output, std::ios::binary | std::ios::trunc);
            if (!file)
                return Fail("cannot create " + output);
        }
        std::ostream& out = output.empty() ? std::cout : file;
        MySqlWriter(out).Write(data);
    } catch (const std::exception& error) {
        std::cerr << "qvx-school-gen: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
