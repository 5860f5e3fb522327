// ExpEngine: school years, rotation, connection strings and the attendance window.
#include "ExpEngine.h"

#include "ODBCField.h"
#include "ODBCTable.h"
#include "XDate.h"
#include "XException.h"

#include <gtest/gtest.h>

namespace {

// Fixes the local clock at midnight of a day for the life of the object.
struct FixedDay {
    explicit FixedDay(int day) { setNowOverride({day, 0}); }
    ~FixedDay() { setNowOverride({}); }
};

} // namespace

TEST(ExpEngine, SchoolYearTurnsOnTheFirstOfJuly) {
    struct Case {
        int year, month, day;
        const char* schoolYear;
        const char* startYear;
    } cases[] = {
        {2009, 8, 15, "2010", "2009"}, {2009, 12, 31, "2010", "2009"},
        {2010, 1, 1, "2010", "2009"},  {2010, 3, 15, "2010", "2009"},
        {2010, 6, 29, "2010", "2009"}, {2010, 6, 30, "2010", "2009"},
        {2010, 7, 1, "2011", "2010"},  {2010, 7, 2, "2011", "2010"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(formatDate(makeDate(c.day, c.year, c.month)).c_str());
        const FixedDay fixed(makeDate(c.day, c.year, c.month));
        ExpEngine engine;
        EXPECT_EQ(engine.DefaultSchoolYear(), c.schoolYear);
        EXPECT_EQ(engine.SchoolYearStartYear(), c.startYear);
        // Without a data source or folder nothing is tried, but an empty
        // year still selects the default school year for the table names.
        EXPECT_FALSE(engine.DetectDatabaseType("", XSpec(), XSpec(), "u", "p", ""));
        EXPECT_EQ(engine.YearTableName("Student"), XString("Student") + c.schoolYear);
        EXPECT_FALSE(engine.DetectDatabaseType("", XSpec(), XSpec(), "u", "p", "1999"));
        EXPECT_EQ(engine.YearTableName("Student"), "Student1999");
    }
}

TEST(ExpEngine, WeeklyRotationNeedsMondayTuesdayWednesdayFirst) {
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, const char*>> days;
        bool weekly;
    } cases[] = {
        {"lower-case weekdays", {{"1", "m"}, {"2", "t"}, {"3", "w"}, {"4", "r"}, {"5", "f"}}, true},
        {"exactly three days", {{"3", "W"}, {"1", "M"}, {"2", "T"}}, true},
        {"wrong order", {{"1", "M"}, {"2", "W"}, {"3", "T"}}, false},
        {"two days only", {{"1", "M"}, {"2", "T"}}, false},
        {"letter rotation", {{"1", "A"}, {"2", "B"}, {"3", "C"}}, false},
        // Keys sort as text: 1, 10, 2 ... so the tenth day comes second.
        {"ten days",
         {{"1", "M"},
          {"2", "T"},
          {"3", "W"},
          {"4", "R"},
          {"5", "F"},
          {"6", "M"},
          {"7", "T"},
          {"8", "W"},
          {"9", "R"},
          {"10", "F"}},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpEngine engine;
        for (const auto& [key, value] : c.days)
            engine.rotationDays.Add(key, value);
        EXPECT_EQ(engine.IsWeekDayRotation(), c.weekly);
    }
}

TEST(ExpEngine, ConnectionStringFollowsTheDetectedType) {
    ExpEngine engine;
    try {
        engine.MakeConnectionString("Student");
        ADD_FAILURE() << "no exception before a database type is set";
    } catch (const XException& e) {
        EXPECT_STREQ(e.what(), "Do not use MakeConnectionString until the db has been set!");
    }

    engine.databaseType = ExpEngine::MySqlDatabase;
    engine.dataSourceName = "QuorvexTest";
    engine.user = "reader";
    engine.password = "";
    // MySQL ignores the database name: everything is reached through the DSN.
    EXPECT_EQ(engine.MakeConnectionString("Discipline"),
              "Data Source=QuorvexTest;User Id=reader;Password=;");

    engine.databaseType = ExpEngine::AccessDatabase;
    engine.masterFolder = XSpec("/srv/qvx/");
    engine.password = "secret";
    const XString access = engine.MakeConnectionString("Student");
    EXPECT_NE(access.indexOf("Dbq=/srv/qvx//Student/Student.mdb;"), -1) << access.c_str();
    EXPECT_NE(access.indexOf("Pwd=secret;"), -1) << access.c_str();
}

TEST(ExpEngine, AccessDatabasePathKeepsTheDoubledSeparator) {
    EXPECT_STREQ(ExpEngine::AccessDatabasePath(XSpec("/data/Qvx/"), "HealthInfo").text(),
                 "/data/Qvx//HealthInfo/HealthInfo.mdb");
    // Windows-style folders arrive with backslashes.
    EXPECT_STREQ(ExpEngine::AccessDatabasePath(XSpec("\\data\\Qvx\\"), "Student").text(),
                 "/data/Qvx//Student/Student.mdb");
}

TEST(ExpEngine, AttendanceWindowReplacesThePreviousOne) {
    ExpEngine engine;
    ODBCTable table("DailyAtt2010", "DailyAtt2010", "att");
    ODBCField changeDate(&table, "CalDate", -1);
    engine.changeDateField = &changeDate;
    // Field names unquoted, as on MySQL.
    engine.quoteFieldNames = false;

    const int start = makeDate(25, 2008, 8);
    const int end = makeDate(31, 2008, 8);
    engine.FilterAttendance(makeDate(1, 2008, 1), makeDate(2, 2008, 1));
    engine.FilterAttendance(start, end);
    // Dates are quoted month/day/year text whatever the database type.
    EXPECT_EQ(engine.BuildQuery(),
              "SELECT  FROM  WHERE att.CalDate >= '08/25/2008' AND att.CalDate <= '08/31/2008'");

    engine.FilterAttendance(start, 0);
    EXPECT_EQ(engine.BuildQuery(), "SELECT  FROM  WHERE att.CalDate >= '08/25/2008'");

    // -1 and 0 leave a bound open: only the old window goes.
    engine.FilterAttendance(-1, 0);
    EXPECT_EQ(engine.BuildQuery(), "SELECT  FROM ");
    EXPECT_EQ(engine.filterConditionCount, 0);
}
