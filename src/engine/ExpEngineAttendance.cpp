// ExpEngine: the attendance pass of a run, through the attendance cache into an update file.
#include "ExpEngine.h"

#include "ODBCField.h"
#include "ODBCQueryBuilder.h"
#include "ODBCTable.h"
#include "XDate.h"
#include "XException.h"
#include "XTextFile.h"

#include <functional>
#include <memory>
#include <utility>

namespace {

//! value, called again only when the text that key returns changes; the
//! result of the row before is given otherwise (attendance rows come mostly
//! day by day, so their dates are converted once a day).
std::function<XString()> ConvertedOnChange(std::function<XString()> value,
                                           std::function<XString()> key) {
    struct Last {
        bool known = false;
        XString key;
        XString value;
    };
    auto last = std::make_shared<Last>();
    return [value = std::move(value), key = std::move(key), last] {
        XString text = key();
        if (!last->known || !(text == last->key)) {
            last->value = value();
            last->key = std::move(text);
            last->known = true;
        }
        return last->value;
    };
}

} // namespace

void ExpEngine::RunAttendancePass() {
    XTextFile file('\t');
    StartUpdate(file);
    try {
        int start = -1;
        int end = -1;
        ReadSchoolYearRange(start, end);
        // A run that cannot read one of the tables changes neither.
        CacheAttendance([&] {
            CacheDailyAttendance(start, end);
            CachePeriodAttendance(start, end);
        });
        ExportCachedAttendance();
        FinishUpdate();
    } catch (...) {
        // The update file is abandoned unfinished: none of its rows counts
        // as sent, and it never gets an update file's name.
        if (updateFile == &file)
            updateFile = nullptr;
        FinishUpdate();
        throw;
    }
}

void ExpEngine::BeginAttendanceTable(const XString& cacheTable, const XString& databaseName) {
    StartAttTable(cacheTable);
    ClearColumns();
    ClearQuery();
    fields = ExportFields();
    if (databaseType == AccessDatabase) {
        CloseConnection();
        OpenConnection(MakeConnectionString(databaseName));
    }
}

void ExpEngine::CacheDailyAttendance(int& start, int& end) {
    BeginAttendanceTable("DAILY_ATT", "attendance");
    ODBCTable* att = AddTable("", YearTableName("DailyAtt"), "att", false);
    if (att) {
        fields.studentKeyField =
            DefineColumn(att, "SystemID", true, Value(&ExpEngine::TextValue), "AttStdRef");
        DefineColumn(att, "CalDate", true,
                     ConvertedOnChange(Value(&ExpEngine::MdyDateValue),
                                       [this] { return GetFieldText(CurrentField()); }),
                     "AttDate");
        DefineColumn(att, "AttID", false, ConstValue("Day"), "AttTimeFrameRef");
        DefineColumn(att, "AttID", false, Value(&ExpEngine::TextValue), "AttAttCodeRef");
        changeDateField = AddField(att, "CalDate", true);
        WriteAttendanceTable(start, end, [this] { return IsIncludedStudent(); });
    }
    EndExportTable();
}

void ExpEngine::CachePeriodAttendance(int& start, int& end) {
    BeginAttendanceTable("PERIOD_ATT", "attendance");
    ODBCTable* att = AddTable("", YearTableName("ClassAtt"), "att", false);
    if (att) {
        fields.studentKeyField =
            DefineColumn(att, "SystemID", true, Value(&ExpEngine::TextValue), "AttStdRef");
        DefineColumn(att, "CalDate", true,
                     ConvertedOnChange(Value(&ExpEngine::MdyDateValue),
                                       [this] { return GetFieldText(CurrentField()); }),
                     "AttDate");
        DefineColumn(att, "Period", false, Value(&ExpEngine::TextValue), "AttPerRef");
        DefineColumn(att, "AttID", false, Value(&ExpEngine::TextValue), "AttAttCodeRef");
        changeDateField = AddField(att, "CalDate", true);
        WriteAttendanceTable(start, end, [this] { return IsIncludedStudent(); });
    }
    EndExportTable();
}

void ExpEngine::AddAttendanceDateBound(const char* op, int date) {
    if (!changeDateField)
        LogAndThrow(5, "FilterAttendance: There is no change date set! So cannot filter.");
    const XString column = ODBCQueryBuilder::QualifiedName(*changeDateField, quoteFieldNames);
    XString expression;
    XString literal;
    switch (databaseType) {
    case MySqlDatabase:
        expression = "STR_TO_DATE(" + column + ", '%m/%d/%Y')";
        literal = "'" + formatDate(date, "yyyy-mm-dd") + "'";
        break;
    case AccessDatabase:
        expression = "DateValue(" + column + ")";
        literal = SQLDate(date);
        break;
    default:
        // No date function known for the type: the text as it is.
        AddCondition(changeDateField, "AND", op, "'" + formatDate(date, "mm/dd/yyyy") + "'");
        return;
    }
    // One condition of the model: a date that is missing (empty text) never
    // lies inside the window.
    AddCondition(changeDateField, "AND", "<>", "'' AND " + expression + " " + op + " " + literal);
}
