// ExpEngine: the calendar, rotation days, periods, terms, courses, sections,
// section meetings and student schedules.
#include "ExpEngine.h"

#include "ODBCField.h"
#include "ODBCTable.h"
#include "OwnTableFile.h"
#include "XDate.h"
#include "XTextFile.h"

namespace {

constexpr int TermCount = 10;
constexpr int ScheduleDayCount = 6;

} // namespace

XString ExpEngine::SectionKey() {
    return GetFieldLine(fields.courseNumberField) + "-" + TextValue();
}

XString ExpEngine::RotationDayValue() {
    if (rotationDays.Count() == 0)
        return XString();

    if (weeklyRotation) {
        int date = -1;
        DataAccessField* field = currentColumn ? currentColumn->sourceField : nullptr;
        // Without a readable date there is no weekday to give.
        if (!parseDate("mm/dd/yyyy", GetFieldText(field).c_str(), date) || date < 0)
            return XString();
        // Day 0, 1 January 1600, was a Saturday: 1 is Monday, 7 Sunday.
        return XString((date + 5) % 7 + 1);
    }

    // Each calendar walks the rotation on its own, so calendars whose rows
    // interleave in day order still give every school day the next rotation
    // day of its own calendar.
    int& cursor = calendarRotationCursors[QByteArray(GetFieldText(fields.calendarIdField).c_str())];
    if (cursor > rotationDays.Count() - 1)
        cursor = 0;
    return rotationDays.At(cursor++)->key;
}

void ExpEngine::ExportCalendar() {
    weeklyRotation = IsWeekDayRotation();
    calendarRotationCursors.clear();

    BeginExportTable("Calendar", "Calendar.hef", "Student");
    ODBCTable* c = AddTable("", YearTableName("CalDays"), "C", true);

    fields.calendarIdField =
        DefineColumn(c, "CalendarID", true, Value(&ExpEngine::TextValue), "CalKey");
    DefineColumn(c, "CalDate", true, Value(&ExpEngine::MdyDateValue), "CalDate");
    ODBCField* dayValue =
        DefineColumn(c, "DayValue", false, Value(&ExpEngine::TextValue), "CalDateAttValue");
    DefineColumn(c, "CalDate", true, Value(&ExpEngine::RotationDayValue), "CalDateDayRef");

    // Days whose value is the text 0.0 are no school days; 0 and 0.00 are
    // kept. Without the field there is nothing to tell them apart by.
    if (dayValue)
        AddCondition(CreateField(c, "DayValue"), "AND", "<>", "'0.0'");
    AddOrder(CreateField(c, "DayNum"));
    // Calendars share day numbers; the calendar breaks the tie so that the
    // file's order does not depend on the server.
    AddOrder(CreateField(c, "CalendarID"));

    WriteTable();
    EndExportTable();
}

void ExpEngine::ExportDays() {
    BeginExportTable("Days", "Days.hef", "schedule");
    ODBCTable* d = AddTable("", YearTableName("DayInfo"), "D", true);

    const ValueFunction text = Value(&ExpEngine::TextValue);
    DefineColumn(d, "DayNum", true, text, "DayKey");
    DefineColumn(d, "DayAbbrev", false, text, "DayCode");
    DefineColumn(d, "DayName", false, text, "DayName");

    WriteTable();
    EndExportTable();
}

void ExpEngine::ExportPeriods() {
    BeginExportTable("Periods", "Periods.hef", "schedule");
    ODBCTable* p = AddTable("", YearTableName("PeriodInfo"), "P", true);

    const ValueFunction text = Value(&ExpEngine::TextValue);
    DefineColumn(p, "DefPer", true, text, "PerKey");
    DefineColumn(p, "ShowPer", false, text, "PerCode");
    DefineColumn(p, "ShowOrder", false, text, "PerOrder");

    WriteTable();
    EndExportTable();
}

void ExpEngine::ExportTerms() {
    BeginExportTable("Terms", "Terms.hef", "student");
    ODBCTable* c = AddTable("", YearTableName("Calendar"), "C", true);

    ODBCField* calendar = DefineColumn(c, "CalendarID", true, ValueFunction());
    ODBCField* starts[TermCount];
    ODBCField* ends[TermCount];
    for (int n = 1; n <= TermCount; ++n) {
        const XString term = "Term" + XString(n);
        starts[n - 1] = DefineColumn(c, term + "Start", false, ValueFunction());
        ends[n - 1] = DefineColumn(c, term + "End", false, ValueFunction());
    }

    for (const char* column :
         {"TermKey", "TermCode", "TermName", "TermStartDate", "TermEndDate", "TermCalRef"})
        AddHeaderField(column);

    OwnTableFile table(hdeFolder, "Terms.hef");
    XTextFile& file = table.File();

    const auto mdyDate = [this](ODBCField* field) {
        int date = -1;
        if (!parseDate("mm/dd/yyyy", GetFieldText(field).c_str(), date))
            return XString();
        return formatDate(date, dateFormat.c_str());
    };

    OpenTable(true);
    for (bool more = GetFirstRecord(); more; more = GetNextRecord()) {
        const XString calendarKey = GetFieldLine(calendar);
        // A term is there when it has a start; the key is the term number
        // alone, so the calendar tells equal keys of two calendars apart.
        for (int n = 1; n <= TermCount; ++n) {
            if (GetFieldText(starts[n - 1]).isEmpty())
                continue;
            const XString number(n);
            file.writeField(number);
            file.writeField("T" + number);
            file.writeField("Term " + number);
            file.writeField(mdyDate(starts[n - 1]));
            file.writeField(mdyDate(ends[n - 1]));
            file.writeField(calendarKey);
            file.endLine();
        }
    }

    table.Complete();
    EndExportTable();
}

void ExpEngine::ExportCourses() {
    BeginExportTable("Courses", "Courses.hef", "course");
    ODBCTable* c = AddTable("", YearTableName("Course"), "C", true);

    const ValueFunction text = Value(&ExpEngine::TextValue);
    DefineColumn(c, "CrsNum", true, text, "CrsKey");
    DefineColumn(c, "CrsName", false, text, "CrsName");
    DefineColumn(c, "DeptNum", false, text, "CrsSubject");

    WriteTable();
    EndExportTable();
}

void ExpEngine::ExportSections() {
    BeginExportTable("Sections", "Sections.hef", "schedule");
    ODBCTable* s = AddTable("", YearTableName("MastSchd"), "S", true);

    const ValueFunction text = Value(&ExpEngine::TextValue);
    DefineColumn(s, "Section", true, Value(&ExpEngine::SectionKey), "SecKey");
    fields.courseNumberField = DefineColumn(s, "CrsNum", true, text, "SecCrsRef");
    DefineColumn(s, "PrsID", false, Value(&ExpEngine::ZeroBlankValue), "SecStaffRef");
    DefineColumn(s, "Room", false, text, "SecRoomNum");

    WriteTable();
    EndExportTable();
}

void ExpEngine::ExportSectionSchedule() {
    BeginExportTable("Section Schedule", "SectionSchedule.hef", "schedule");
    ODBCTable* s = AddTable("", YearTableName("MastSchd"), "S", true);

    ODBCField* section = DefineColumn(s, "Section", true, ValueFunction());
    fields.courseNumberField = DefineColumn(s, "CrsNum", true, ValueFunction());
    ODBCField* terms = DefineColumn(s, "Terms", false, ValueFunction());
    ODBCField* periods[ScheduleDayCount];
    for (int d = 1; d <= ScheduleDayCount; ++d)
        periods[d - 1] = DefineColumn(s, "Day" + XString(d) + "Per", false, ValueFunction());

    for (const char* column : {"SecKey", "SecCrsRef", "SecDayRef", "SecPerRef", "SecTermGroup"})
        AddHeaderField(column);

    OwnTableFile table(hdeFolder, "SectionSchedule.hef");
    XTextFile& file = table.File();

    OpenTable(true);
    for (bool more = GetFirstRecord(); more; more = GetNextRecord()) {
        const XString course = GetFieldLine(fields.courseNumberField);
        const XString sectionKey = course + "-" + GetFieldLine(section);
        const XString termGroup = GetFieldLine(terms);
        // One line per day on which the section meets, in day order.
        for (int d = 1; d <= ScheduleDayCount; ++d) {
            const XString period = GetFieldLine(periods[d - 1]);
            if (period.isEmpty())
                continue;
            file.writeField(sectionKey);
            file.writeField(course);
            file.writeField(XString(d));
            file.writeField(period);
            file.writeField(termGroup);
            file.endLine();
        }
    }

    table.Complete();
    EndExportTable();
}

void ExpEngine::ExportStudentSchedules() {
    BeginExportTable("Student Schedules", "StudentSched.hef", "schedule");
    ODBCTable* s = AddTable("", YearTableName("StuSchd"), "S", true);

    const ValueFunction text = Value(&ExpEngine::TextValue);
    fields.studentKeyField = DefineColumn(s, "SystemID", true, text, "StdKey");
    // The key reads the course number declared after it; values are made
    // only while rows are written, when every column is declared.
    DefineColumn(s, "Section", true, Value(&ExpEngine::SectionKey), "StdSecRef");
    fields.courseNumberField = DefineColumn(s, "CrsNum", false, text, "StdCrsRef");

    WriteTable([this] { return IsIncludedStudent(); });
    EndExportTable();
}
