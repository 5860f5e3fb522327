// ExpEngine: the first and last day of the school year from the Calendar table.
#include "ExpEngine.h"

#include "ODBCField.h"
#include "ODBCTable.h"
#include "XDate.h"

#include <cstdlib>

void ExpEngine::ReadSchoolYearRange(int& start, int& end) {
    BeginExportTable("School Year Start and End Dates", "", "student");
    ODBCTable* calendar = AddTable("", YearTableName("Calendar"), "C", false);
    if (!calendar) {
        // A school year without a Calendar table: the range stays as it is
        // and the attendance pass reads without bounds. A Calendar table that
        // cannot be read is no such case: that failure ends the run.
        EndExportTable();
        return;
    }
    AddField(calendar, "CalendarID", true);
    ODBCField* termStart[10] = {};
    ODBCField* termEnd[10] = {};
    for (int term = 0; term < 10; ++term) {
        termStart[term] = AddField(calendar, XString::format("Term%dStart", term + 1), false);
        termEnd[term] = AddField(calendar, XString::format("Term%dEnd", term + 1), false);
    }
    OpenTable(true);
    // Every record overwrites the dates of the one before: the last wins.
    for (bool more = GetFirstRecord(); more; more = GetNextRecord()) {
        if (!parseDate("mm/dd/yyyy", GetFieldText(termStart[0]).c_str(), start))
            start = -1;
        // The end of the year is the end of the highest term in use.
        for (int term = 9; term >= 0; --term) {
            const XString text = GetFieldText(termEnd[term]);
            if (text.isEmpty())
                continue;
            if (!parseDate("mm/dd/yyyy", text.c_str(), end))
                end = -1;
            break;
        }
    }
    EndExportTable();

    const XString startYear = SchoolYearStartYear();
    if (start == -1)
        parseDate("yyyymmdd", (startYear + "0701").c_str(), start);
    if (end == -1)
        parseDate("yyyymmdd", (XString(atoi(startYear.c_str()) + 1) + "0701").c_str(), end);
}
