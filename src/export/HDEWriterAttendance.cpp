// HDEWriter: reading attendance into the cache in windows of seven days.
#include "HDEWriter.h"

#include "BridgeStateFile.h"
#include "SISExpHeaderField.h"
#include "SqliteError.h"
#include "SqliteSavepoint.h"
#include "SqliteTransaction.h"
#include "XException.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

//! Adds name to a sorted header-name list unless it is there already.
void AddHeaderName(XVector<XString>& names, const XString& name) {
    int index = 0;
    if (!names.bisect(&name, index))
        names.add(new XString(name));
}

//! The decimal value of the leading digits of text; 0 without any.
int LeadingNumber(const XString& text) {
    return std::atoi(text.c_str());
}

} // namespace

//! The values of one attendance record, as the header mapping fills them.
struct HDEWriter::AttendanceRecord {
    XString stdkey;
    int date = -1;
    XString key;
    XString code;
    XString reason;
    XString excused;
    XString absent;
    XString tardy;
    XString truant;
    XString discipline;
    XString header;
    XString rangeStart;
    XString rangeEnd;
    bool rangeMode = false;
};

void HDEWriter::StartAttTable(const XString& tableName) {
    attendanceTable = tableName;
    lastAttendanceDateKnown = false;
    exportDateTime = now();
    emit writeLog(7,
                  ToQString("Start Attendance Table at: " +
                            formatDateTime(exportDateTime, "dd/mm/yyyy|hh:nn:ss") + " "),
                  "");
    OpenAttendanceCache(hdeFolder);
    // A cache table made afresh (first run, or a damaged cache rebuilt) holds
    // nothing that was sent: it is filled from the start of the school year.
    const bool freshTable = CreateCacheTable(tableName);

    XString title;
    XString fileName;
    if (tableName == "DAILY_ATT") {
        title = "Student Daily Attendance";
        fileName = "StudentDailyAtt.hef";
    } else if (tableName == "PERIOD_ATT") {
        title = "Student Period Attendance";
        fileName = "StudentPeriodAtt.hef";
    }

    updateDate = freshTable ? -1 : BridgeStateFile::ReadUpdateDate(hdeFolder);
    emit writeLog(8,
                  ToQString("StartAttTable: After: Update Date is: " +
                            formatDate(updateDate, dateFormat.c_str())),
                  "");
    overlapDays = BridgeStateFile::ReadOverlapInDays(hdeFolder);
    if (overlapDays.isEmpty())
        overlapDays = "14";
    if (updateDate != 0 && updateDate != -1)
        updateDate -= LeadingNumber(overlapDays);
    emit writeLog(8,
                  ToQString("StartAttTable: Before StartTable: Update Date is: " +
                            formatDate(updateDate, dateFormat.c_str())),
                  "");
    StartTable(title, fileName);
}

void HDEWriter::CacheAttendance(const std::function<void()>& readTables) {
    OpenAttendanceCache(hdeFolder);
    sqlite::Transaction transaction(cache);
    readTables();
    transaction.Commit();
}

int HDEWriter::AttendanceReadLimit(int schoolStart, int schoolEnd) {
    int limit = today();
    if (schoolEnd != -1 && limit > schoolEnd)
        limit = schoolEnd;
    if (schoolStart != -1 && limit < schoolStart)
        limit = schoolStart;
    return limit;
}

bool HDEWriter::NextAttendanceWindow(int& cursor, int schoolStart, int& start, int& end,
                                     int schoolEnd) {
    const int limit = AttendanceReadLimit(schoolStart, schoolEnd);

    if (cursor == -1 || (schoolStart != -1 && cursor < schoolStart))
        cursor = schoolStart;

    if (schoolStart == 0 && cursor == 0) {
        cursor = limit;
        start = -1;
    } else {
        start = limit == -1 ? -1 : (cursor < limit ? cursor : limit);
    }

    if (limit != -1 && cursor + 6 < limit) {
        end = cursor + 6;
        cursor += 6;
        return false;
    }
    end = limit;
    cursor = limit;
    return true;
}

void HDEWriter::WarnAttendanceHeader(const XString& message) {
    if (!warnAttendanceHeaders)
        return;
    warnAttendanceHeaders = false;
    Log(4, message);
}

void HDEWriter::MapAttendanceValue(AttendanceRecord& record, const XString& headerName,
                                   const XString& name, const XString& value) {
    const auto untested = [this, &headerName] {
        WarnAttendanceHeader("SQLite Attendance: Untested header: " + headerName +
                             ", please ensure this is tested");
    };
    // Excused flag of the four combined columns: a count of 0 means the
    // opposite of the column's kind.
    const auto excusedFrom = [&record, &value, &untested](const char* whenZero,
                                                          const char* otherwise) {
        if (value.isEmpty())
            return;
        record.excused = value == "0" ? whenZero : otherwise;
        untested();
    };

    if (name == "ATTSTDREF") {
        record.stdkey = value;
    } else if (name == "ATTDATE") {
        // Rows come mostly day by day: the text of the row before is not
        // parsed again.
        if (!lastAttendanceDateKnown || !(value == lastAttendanceDateText)) {
            int date = -1;
            if (!parseDate(dateFormat.c_str(), value.c_str(), date))
                date = -1;
            lastAttendanceDateText = value;
            lastAttendanceDate = date;
            lastAttendanceDateKnown = true;
        }
        record.date = lastAttendanceDate;
    } else if (name == "ATTPERREF" || name == "ATTSECREF" || name == "ATTTIMESLOT") {
        record.key = value;
        record.header = headerName;
        AddHeaderName(periodHeaderNames, headerName);
    } else if (name == "ATTTIMEFRAMEREF") {
        record.key = value;
        record.header = headerName;
        AddHeaderName(timeFrameHeaderNames, headerName);
    } else if (name == "ATTATTCODEREF") {
        record.code = value;
    } else if (name == "ATTATTREASONREF") {
        record.reason = value;
    } else if (name == "ATTSTARTPERREF" || name == "ATTENDPERREF") {
        (name == "ATTSTARTPERREF" ? record.rangeStart : record.rangeEnd) = value;
        record.rangeMode = true;
        record.header = "AttPerRef";
        AddHeaderName(periodHeaderNames, "AttPerRef");
    } else if (name == "ATTSTARTTIMESLOT" || name == "ATTENDTIMESLOT") {
        (name == "ATTSTARTTIMESLOT" ? record.rangeStart : record.rangeEnd) = value;
        record.rangeMode = true;
        record.header = "AttTimeSlot";
        AddHeaderName(timeFrameHeaderNames, "AttTimeSlot");
    } else if (name == "ATTEXCUSED") {
        record.excused = value;
    } else if (name == "ATTABS") {
        record.absent = value;
    } else if (name == "ATTTARDY") {
        record.tardy = value;
    } else if (name == "ATTTRUANT") {
        record.truant = value;
    } else if (name == "ATTEXCABS") {
        record.absent = value;
        excusedFrom("N", "Y");
    } else if (name == "ATTUNEXCABS") {
        record.absent = value;
        excusedFrom("Y", "N");
    } else if (name == "ATTEXCTARDY") {
        record.tardy = value;
        excusedFrom("N", "Y");
    } else if (name == "ATTUNEXCTARDY") {
        record.tardy = value;
        excusedFrom("Y", "N");
    } else if (name == "ATTDISCIPLINE") {
        record.discipline = value;
        untested();
    } else {
        WarnAttendanceHeader("SQLite Attendance: Unsupported header: " + headerName +
                             ", skipping.");
    }
}

namespace {

//! One window of days read, [start, end]; -1 leaves a side open.
struct AttendanceWindow {
    int start = -1;
    int end = -1;
    //! Where the window cursor stands once the window is taken.
    int cursor = -1;
};

} // namespace

void HDEWriter::WriteAttendanceTable(int schoolStart, int schoolEnd, const RowFilter& rowFilter) {
    int cursor = updateDate;
    int start = -1;
    int end = -1;
    filterConditionCount = 0;
    const char* format = dateFormat.c_str();
    const auto logDates = [&](const char* startName, const char* endName) {
        emit writeLog(8, ToQString("Update Date is: " + formatDate(cursor, format)), "");
        emit writeLog(8, ToQString("startUpdateDate is: " + formatDate(start, format)), "");
        emit writeLog(8, ToQString("endUpdateDate is: " + formatDate(end, format)), "");
        emit writeLog(8, ToQString(startName + formatDate(schoolStart, format)), "");
        emit writeLog(8, ToQString(endName + formatDate(schoolEnd, format)), "");
    };
    const auto jobOf = [&](int from, int to) {
        if (cursor == -1)
            return currentTitle;
        return currentTitle + " (" + formatDate(from, format) + " to " + formatDate(to, format) +
               ")";
    };

    // The range is read in windows of seven days, each sharing its first day
    // with the window before it.
    std::vector<AttendanceWindow> windows;
    {
        const int startCursor = cursor;
        bool done = false;
        do {
            done = NextAttendanceWindow(cursor, schoolStart, start, end, schoolEnd);
            windows.push_back({start, end, cursor});
        } while (!done);
        cursor = startCursor;
    }

    // Tells the host (and the log) that window w is read; the windows a read
    // of the whole range passes are told in turn as its rows reach them.
    size_t announced = 0;
    const auto announce = [&](size_t w) {
        announced = w;
        cursor = windows[w].cursor;
        start = windows[w].start;
        end = windows[w].end;
        logDates("m_schoolStartDate is: ", "m_schoolEndDate is: ");
        const XString job = jobOf(start, end);
        PutJobText("Reading " + job + "...");
        return job;
    };
    const auto openWindow = [&](const XString& job, int from, int to) {
        FilterAttendance(from, to);
        Log(9, "Write Attendance Table: Done Filtering Attendance");
        if (!OpenTable(true))
            throw XException("Reading " + job +
                             " failed: the query could not be opened: " + BuildQuery());
        Log(9, "Write Attendance Table: Table Opened");
    };

    // The window a row of date counts in, the first that holds it; -1
    // outside all of them.
    const auto windowOf = [&windows](int date) {
        if (date < 0 || (windows.front().start > 0 && date < windows.front().start))
            return -1;
        for (size_t w = 0; w < windows.size(); ++w)
            if (windows[w].end <= 0 || date <= windows[w].end)
                return static_cast<int>(w);
        return -1;
    };

    // Reads the rows of the open query into the cache. When single (several
    // windows read by one query), returns false, having stopped, at a row
    // whose window cannot be told.
    const auto readRows = [&](bool single) {
        std::vector<XString> headerNames(columns.count());
        std::vector<XString> upperNames(columns.count());
        for (int i = 0; i < columns.count(); ++i) {
            if (currentHeader && i < currentHeader->fields.count())
                headerNames[i] = currentHeader->fields.at(i)->name;
            upperNames[i] = headerNames[i].upper();
        }
        for (bool more = GetFirstRecord(); more; more = GetNextRecord()) {
            if (rowFilter && !rowFilter())
                continue;
            AttendanceRecord record;
            for (int i = 0; i < columns.count(); ++i) {
                ExportColumn* column = columns.at(i);
                currentColumn = column;
                const XString value = column->valueFunction ? column->valueFunction() : XString();
                MapAttendanceValue(record, headerNames[i], upperNames[i], value);
            }
            currentColumn = nullptr;
            if (single) {
                const int window = windowOf(record.date);
                if (window < 0)
                    return false;
                while (announced < static_cast<size_t>(window))
                    announce(announced + 1);
            }

            if (!record.rangeMode) {
                WriteAttendanceRow(record.header, attendanceTable, record.stdkey, record.date,
                                   record.key, record.code, record.reason, record.excused,
                                   record.absent, record.tardy, record.truant, record.discipline);
                continue;
            }
            if (!record.rangeStart.isDigits() || !record.rangeEnd.isDigits()) {
                Log(3, "SQLite Attendance: Unsupported header: " + record.header +
                           ", cannot continue because Periods or Timeframes are not numeric.");
                throw XException(
                    XString::format("SQLite Attendance: Unsupported header: %s, cannot continue.",
                                    record.header.c_str()));
            }
            const int last = LeadingNumber(record.rangeEnd);
            for (int n = LeadingNumber(record.rangeStart); n <= last; ++n)
                WriteAttendanceRow(record.header, attendanceTable, record.stdkey, record.date,
                                   XString(n), record.code, record.reason, record.excused,
                                   record.absent, record.tardy, record.truant, record.discipline);
        }
        return true;
    };

    // True when the rows added to the cache after rowid `before` came in the
    // order of their windows, the order in which a read window by window adds
    // them (a new row takes the next rowid, and the update file lists the
    // rows in that order).
    const auto addedInWindowOrder = [&](long long before) {
        // The dates are yyyy-mm-dd text, which sorts as the dates do.
        const XString first =
            windows.front().start > 0 ? formatDate(windows.front().start, "yyyy-mm-dd") : XString();
        std::vector<XString> ends;
        for (const AttendanceWindow& window : windows)
            ends.push_back(window.end > 0 ? formatDate(window.end, "yyyy-mm-dd") : XString());
        sqlite::Query added(cache);
        added.Prepare("SELECT attdate FROM %s WHERE rowid > ? ORDER BY rowid",
                      attendanceTable.c_str());
        added.BindInt(1, before);
        size_t current = 0;
        while (added.Step()) {
            const char* date = added.StringColumn(0);
            if (!date || !*date || std::strcmp(date, first.c_str()) < 0)
                return false;
            size_t w = 0;
            while (w < ends.size() && !ends[w].isEmpty() && std::strcmp(date, ends[w].c_str()) > 0)
                ++w;
            if (w == ends.size() || w < current)
                return false;
            current = w;
        }
        return true;
    };
    // The phase is one savepoint (inside the transaction of CacheAttendance,
    // or a transaction of its own). The rows of the range read again (from
    // the re-read start, not before the school start, up to the last day
    // read) lose their code first and get it back as they are read again,
    // so a row that is gone from Quorvex is left with an empty code: sent as
    // deleted. Should a window fail to open or a row fail to be read or
    // written, the whole phase is rolled back.
    try {
        sqlite::Savepoint phase(cache, "attendance_table");
        logDates("School Start Date is: ", "School End Date is: ");
        int firstDay = updateDate;
        if (schoolStart != -1 && (firstDay == -1 || firstDay < schoolStart))
            firstDay = schoolStart;
        BlankNewCodeInSQLiteDB(attendanceTable, firstDay,
                               AttendanceReadLimit(schoolStart, schoolEnd));

        // The whole range is read by one query: a row read again in the
        // next window (the shared day) would only write the same values
        // again. Should the rows come in an order that would add them to the
        // cache in another order than window by window, the range is read
        // again window by window.
        cache.Execute("SAVEPOINT attendance_range");
        long long lastRowid = 0;
        {
            sqlite::Query last(cache);
            last.Prepare("SELECT max(rowid) FROM %s", attendanceTable.c_str());
            if (last.Step())
                lastRowid = last.IntColumn(0);
        }
        openWindow(announce(0), windows.front().start, windows.back().end);
        const bool single = windows.size() > 1;
        const bool read = readRows(single) && (!single || addedInWindowOrder(lastRowid));
        if (read) {
            while (announced + 1 < windows.size())
                announce(announced + 1);
            cache.Execute("RELEASE attendance_range");
        } else {
            cache.Execute("ROLLBACK TO attendance_range; RELEASE attendance_range");
            Log(8, "Write Attendance Table: rows out of date order, read window by window.");
            for (size_t w = 0; w < windows.size(); ++w) {
                openWindow(announce(w), windows[w].start, windows[w].end);
                readRows(false);
            }
        }
        phase.Release();
    } catch (const sqlite::SqlError& e) {
        currentColumn = nullptr;
        Log(7, "Write Attendance Table: Failed with Error. Rolled back.");
        ResetAttendanceFilter();
        throw XException("Attendance cache: " + attendanceTable +
                             " could not be written: " + e.what(),
                         e.code());
    } catch (...) {
        currentColumn = nullptr;
        Log(7, "Write Attendance Table: Failed with Error. Rolled back.");
        ResetAttendanceFilter();
        throw;
    }
    ResetAttendanceFilter();
}
