// DataAccessBase: the export of changed attendance from the cache into the update file.
#include "DataAccessBase.h"

#include "SISExpHeader.h"
#include "SqliteQuery.h"
#include "XException.h"
#include "XTextFile.h"

#include <cstring>

//! What tells the daily export from the period export.
struct CachedAttendanceKind {
    const char* table;
    //! The header name that also takes rows stored with an empty header.
    const char* defaultHeader;
    const char* missingMessage;
    const char* startMessage;
    const char* title;
    const char* fileName;
    const char* errorMessage;
};

namespace {

const CachedAttendanceKind dailyKind = {
    "DAILY_ATT",
    "AttTimeFrameRef",
    "Daily Attendance Table does not exist, skipping",
    "Exporting Daily Attendance from DB",
    "Cached Daily Attendance",
    "StudentDailyAtt.hef",
    "CreateStudentDailyAttendanceFromDB Error: ",
};

const CachedAttendanceKind periodKind = {
    "PERIOD_ATT",
    "AttPerRef",
    "Period Attendance Table does not exist, skipping",
    "Exporting Period Attendance from DB",
    "Cached Period Attendance",
    "StudentPeriodAtt.hef",
    "CreateStudentPeriodAttendanceFromDB Error: ",
};

//! The text of a result column; SQL NULL gives "".
const char* CachedText(sqlite::Query& query, int index) {
    const char* text = query.StringColumn(index);
    return text ? text : "";
}

//! The date of a cached yyyy-mm-dd text; -1 for none.
int CachedDate(const char* text) {
    // The strlen test comes first in the && chain, so the digit and dash checks never index past
    // the end of a shorter string.
    const auto digit = [text](int at) { return text[at] >= '0' && text[at] <= '9'; };
    if (std::strlen(text) == 10 && text[4] == '-' && text[7] == '-' && digit(0) && digit(1) &&
        digit(2) && digit(3) && digit(5) && digit(6) && digit(8) && digit(9)) {
        const auto number = [text](int at, int width) {
            int value = 0;
            for (int i = 0; i < width; ++i)
                value = value * 10 + (text[at + i] - '0');
            return value;
        };
        const int year = number(0, 4);
        const int month = number(5, 2);
        const int day = number(8, 2);
        // makeDate takes day, year, month in that order. The result is kept only when splitDate
        // gives back the same year, month and day. For example, 2024-03-05 is accepted only if
        // splitDate returns 2024, 3 and 5.
        const int date = makeDate(day, year, month);
        int y = 0, m = 0, d = 0;
        splitDate(date, y, m, d);
        if (year >= 1 && date >= 0 && y == year && m == month && d == day)
            return date;
    }
    // Text that is not plain yyyy-mm-dd, or that failed the round trip, goes to parseDate. A parse
    // failure gives -1.
    int date = -1;
    if (!parseDate("YYYY-MM-DD", text, date))
        date = -1;
    return date;
}

} // namespace

void DataAccessBase::ExportCachedAttendance() {
    CreateAttendanceFromDB();
}

void DataAccessBase::CreateAttendanceFromDB() {
    CreateStudentDailyAttendanceFromDB();
    CreateStudentPeriodAttendanceFromDB();
}

void DataAccessBase::CreateStudentDailyAttendanceFromDB() {
    ExportCachedAttendanceKind(dailyKind, timeFrameHeaderNames);
}

void DataAccessBase::CreateStudentPeriodAttendanceFromDB() {
    ExportCachedAttendanceKind(periodKind, periodHeaderNames);
}

void DataAccessBase::ExportCachedAttendanceKind(const CachedAttendanceKind& kind,
                                                XVector<XString>& headerNames) {
    const XString table(kind.table);
    if (!CacheTableExists(cache, table)) {
        PutJobText(kind.missingMessage);
        return;
    }
    emit writeLog(7, kind.startMessage, "");
    // Comparing addresses tells the period list from the daily one. Only an empty period list gets
    // the default header; an empty daily list makes the loop below run zero times.
    if (&headerNames == &periodHeaderNames && headerNames.isEmpty()) {
        headerNames.add(new XString("AttPerRef"));
        emit writeLog(8,
                      "CreateStudentPeriodAttendanceFromDB: Either no data returned or No Period "
                      "Timeframe header set, assuming AttPerRef",
                      "");
    }
    const char* keyColumn = CacheKeyColumn(table);

    for (int h = 0; h < headerNames.count(); ++h) {
        const XString headerName = *headerNames.at(h);
        // The default header also gathers rows stored with an empty header, so those rows are
        // exported under it instead of staying due.
        const bool emptyHeaderToo = headerName == kind.defaultHeader;

        StartTable(kind.title, kind.fileName);
        ClearColumns();
        ClearQuery();
        // These ten header fields must stay in this order. The row writer below writes student,
        // date, key, newcode, reason, excused, absent, tardy, truant and discipline in the same
        // sequence.
        const char* const names[] = {
            "AttStdRef",  "AttDate", headerName.c_str(), "AttAttCodeRef", "AttAttReasonRef",
            "AttExcused", "AttAbs",  "AttTardy",         "AttTruant",     "AttDiscipline"};
        for (const char* name : names)
            AddHeaderField(name);
        // Without an update file, rows are still stepped through and counted, and
        // NoteAttendanceSent still runs for them.
        if (updateFile)
            WriteHeaderBlock(*updateFile, *currentHeader, false);

        int rows = 0;
        try {
            sqlite::Query query(cache);
            // The rows due: read since they were last sent, and of this header.
            const char* due =
                emptyHeaderToo ? "newcode IS NOT NULL AND (newcode <> oldcode OR oldcode IS NULL) "
                                 "AND (header = ? OR header = '')"
                               : "newcode IS NOT NULL AND (newcode <> oldcode OR oldcode IS NULL) "
                                 "AND header = ?";
            // Column, table and condition texts are pasted in with %s. Only the header name is
            // bound, as parameter 1, the single ? in either condition.
            query.Prepare(
                "SELECT rowid, %s, %s, %s, %s, %s, %s, %s, %s, %s, %s, %s FROM %s WHERE %s",
                "stdkey", "attdate", "reason", "excused", "absent", "tardy", "truant", "discipline",
                keyColumn, "oldcode", "newcode", kind.table, due);
            query.BindText(1, headerName.c_str());
            Log(9, "Attendance Query: " + XString(query.ExpandedSql().c_str()));

            // Indexes are found by name, so they do not depend on the SELECT order. rowid and
            // oldcode are selected but not written.
            const int stdkeyColumn = query.FindColumn("stdkey");
            const int dateColumn = query.FindColumn("attdate");
            const int keyIndex = query.FindColumn(keyColumn);
            const int newcodeColumn = query.FindColumn("newcode");
            const int reasonColumn = query.FindColumn("reason");
            const int excusedColumn = query.FindColumn("excused");
            const int absentColumn = query.FindColumn("absent");
            const int tardyColumn = query.FindColumn("tardy");
            const int truantColumn = query.FindColumn("truant");
            const int disciplineColumn = query.FindColumn("discipline");

            // Rows come mostly day by day: a date is formatted once a day.
            int lastDate = -2;
            XString lastDateText;
            while (query.Step()) {
                ++rows;
                // The texts stay valid until the next step.
                const char* student = CachedText(query, stdkeyColumn);
                if (updateFile) {
                    // A date is formatted only when it changes. For rows dated 2024-03-05,
                    // 2024-03-05 and 2024-03-06, FormatWriterDate runs twice.
                    const int date = CachedDate(CachedText(query, dateColumn));
                    if (date != lastDate) {
                        lastDate = date;
                        lastDateText = FormatWriterDate(date);
                    }
                    XTextFile& out = *updateFile;
                    out.writeField(student);
                    out.writeField(lastDateText);
                    for (int column : {keyIndex, newcodeColumn, reasonColumn, excusedColumn,
                                       absentColumn, tardyColumn, truantColumn, disciplineColumn})
                        out.writeField(CachedText(query, column));
                    out.endLine();
                }
            }
            // The statement is finalized before NoteAttendanceSent reuses the same condition and
            // header name on the cache.
            query.Finalize();
            // Marked sent only once the update file holding them is complete.
            // Nothing wrote to the cache since the rows were read: the same
            // condition finds the same rows.
            if (rows > 0)
                NoteAttendanceSent(table, due, headerName, rows);
            emit writeLog(8, "Students: Total:0", "");
            emit writeLog(8, "Students: Total After Filter:0", "");
            emit writeLog(8, ToQString("Attendance Query: Wrote" + XString(rows) + " records."),
                          "");
        } catch (const XException& e) {
            // Rows not written stay due, but an update file without them is
            // not the complete one: the run fails and the file is abandoned.
            throw XException(XString(kind.errorMessage) + e.what(), e.code());
        }

        // A lone * and a blank line close this header's block. Because the catch above leaves by
        // throwing, this line is reached only after the query succeeded.
        if (updateFile)
            updateFile->writeText("*\r\n\r\n");
        // These times are refreshed after every header block, so they end at the time of the last
        // block.
        updateDateTime = now();
        updateDate = today();

        // Closing and clearing here leaves the writer empty for the next header's StartTable.
        CloseQuery();
        ClearColumns();
        ClearQuery();
        emit writeLog(8, ToQString("Finished " + currentTitle + " table/query."), "");
    }
}
