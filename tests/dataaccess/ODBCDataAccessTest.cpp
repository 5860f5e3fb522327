// Unit tests of the data-access classes that need no database: the model
// operations and their errors, the attendance window, table opening with
// retries, connection strings in the log, the readers' empty results and the
// value formatters.
#include "ExportColumn.h"
#include "ODBCQueryBuilder.h"
#include "RecordingAccess.h"
#include "XDate.h"
#include "XException.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

// Copies the characters of an XString into a std::string, so that EXPECT_EQ compares contents
// against a literal and prints both sides readably when they differ.
std::string Text(const XString& text) {
    return std::string(text.c_str());
}

// Expects body to throw XException whose text contains part.
template <class Body> void ExpectXException(Body body, const std::string& part) {
    // Only XException is caught. Any other exception escapes to gtest and fails the test there. A
    // body that returns normally records a non-fatal failure and the test goes on.
    try {
        body();
        ADD_FAILURE() << "no exception; expected one with: " << part;
    } catch (const XException& e) {
        // A substring match is used, so the message may carry extra context around the expected
        // part.
        EXPECT_NE(std::string(e.what()).find(part), std::string::npos) << e.what();
    }
}

TEST(ODBCDataAccess, OptionalMissingPiecesGiveNullRequiredOnesRaise) {
    RecordingAccess access;
    // With a null table, an optional field (last argument false) gives nullptr and a level-8 log
    // line. The required variant below throws and logs the same text at level 2.
    EXPECT_EQ(access.AddField(nullptr, "Grade", false), nullptr);
    EXPECT_TRUE(access.Logged(8, "Table was NULL when searching for: Grade"));
    ExpectXException([&] { access.AddField(nullptr, "Grade", true); },
                     "Table was NULL when searching for: Grade");
    EXPECT_TRUE(access.Logged(2, "Table was NULL when searching for: Grade"));

    // The table is required and its field SystemID is required, so id is a real field for the
    // null-argument checks on conditions that follow.
    ODBCTable* student = access.AddTable("", "Student", "S", true);
    ODBCField* id = access.AddField(student, "SystemID", true);
    ExpectXException([&] { access.AddCondition(nullptr, "AND", "=", "1"); },
                     "Primary field NULL in XODBC::AddCondition.");
    ExpectXException([&] { access.AddCondition(nullptr, id, "AND", "="); },
                     "Primary field NULL in XODBC::AddCondition.");
    // The message embeds the primary field's name, here SystemID, directly before "is NULL".
    ExpectXException([&] { access.AddCondition(id, static_cast<ODBCField*>(nullptr), "AND", "="); },
                     "Second field with SystemIDis NULL in XODBC::AddCondition.");
    ExpectXException([&] { access.AddOrder(nullptr); }, "Field NULL in ODBC::AddOrder.");
    // Nothing of the failed calls reached the model.
    EXPECT_TRUE(access.Query().Conditions().isEmpty());
    EXPECT_TRUE(access.Query().Orders().isEmpty());
}

// The attendance query of a test: Attendance A with its change date.
struct AttendanceQuery {
    // Fields made by CreateField are not added to the select list, so the base query below selects
    // only A.SystemID. SchoolID appears only in the WHERE clause.
    explicit AttendanceQuery(RecordingAccess& access) {
        // The database type chosen here sets the SQL dialect of BuildQuery, which the expected
        // strings in the attendance tests follow, such as the quoted dates.
        access.databaseType = DBTypeMySQL;
        ODBCTable* table = access.AddTable("Attendance", "Attendance", "A", true);
        access.AddField(table, "SystemID", true);
        ODBCField* school = access.CreateField(table, "SchoolID");
        access.AddCondition(school, "AND", "=", "'12'");
        // FilterAttendance builds its date conditions on this field. Leaving it unset makes
        // FilterAttendance throw.
        access.changeDateField = access.CreateField(table, "ChangeDate");
    }
};

TEST(ODBCDataAccess, AttendanceWindowIsReplacedOnEveryCall) {
    RecordingAccess access;
    AttendanceQuery attendance(access);
    const int july1 = makeDate(1, 2011, 7);
    const int july31 = makeDate(31, 2011, 7);
    const std::string base = "SELECT A.SystemID FROM Attendance A WHERE A.SchoolID = '12'";

    // The June window is set first and then replaced by July. Only the July pair appears in the
    // query, and the count stays 2 rather than 4.
    access.FilterAttendance(makeDate(1, 2011, 6), makeDate(30, 2011, 6));
    access.FilterAttendance(july1, july31);
    EXPECT_EQ(Text(access.BuildQuery()),
              base + " AND A.ChangeDate >= '2011-07-01' AND A.ChangeDate <= '2011-07-31'");
    EXPECT_EQ(access.filterConditionCount, 2);

    // An end of -1 drops the upper bound, leaving the single >= condition.
    access.FilterAttendance(july1, -1);
    EXPECT_EQ(Text(access.BuildQuery()), base + " AND A.ChangeDate >= '2011-07-01'");

    // A start and end of 0 remove both bounds, so the query returns to the base text and the count
    // to 0.
    access.FilterAttendance(0, 0);
    EXPECT_EQ(Text(access.BuildQuery()), base);
    EXPECT_EQ(access.filterConditionCount, 0);

    // After the reset no change-date field is left, so the next filter throws. The query stays at
    // the base text, so the failed call added no condition.
    access.ResetAttendanceFilter();
    ExpectXException([&] { access.FilterAttendance(july1, july31); },
                     "FilterAttendance: There is no change date set! So cannot filter.");
    EXPECT_EQ(Text(access.BuildQuery()), base);
}

TEST(ODBCDataAccess, ClearQueryForgetsTheChangeDateFieldItDeleted) {
    RecordingAccess access;
    AttendanceQuery attendance(access);
    access.FilterAttendance(makeDate(1, 2011, 7), 0);
    // ClearQuery deletes the fields, including the one changeDateField pointed to. The test checks
    // that the pointer and the filter count are reset with them.
    access.ClearQuery();
    EXPECT_EQ(access.changeDateField, nullptr);
    EXPECT_EQ(access.filterConditionCount, 0);
    // With no fields and no tables, both lists print empty, which leaves two spaces after SELECT.
    EXPECT_EQ(Text(access.BuildQuery()), "SELECT  FROM ");
    // A filter without a new change-date field is refused instead of touching freed memory.
    EXPECT_THROW(access.FilterAttendance(makeDate(1, 2011, 7), 0), XException);
    ODBCTable* table = access.AddTable("T", "T", "", true);
    // The first field added after ClearQuery gets sequence 0, so numbering restarts with the
    // cleared model.
    EXPECT_EQ(access.AddField(table, "x", true)->sequence, 0);
}

TEST(ODBCDataAccess, ConnectionStringsReachTheLogOnlyMasked) {
    RecordingAccess access;
    access.databaseType = DBTypeAccess;
    // An empty user name yields Uid=Admin for Access in the returned string. The returned string
    // keeps the real password.
    const XString text = access.BuildConnectionStringFromFile("/data/Student.mdb", "", "Sesame1");
    EXPECT_EQ(
        Text(text),
        "Driver={Microsoft Access Driver (*.mdb)};Dbq=/data/Student.mdb;Uid=Admin;Pwd=Sesame1;");
    // At level 8 the logged copy has the password replaced by asterisks. The level-9 line below
    // carries the same masked form.
    EXPECT_TRUE(access.Logged(8, "Connection String From File:Driver={Microsoft Access Driver "
                                 "(*.mdb)};Dbq=/data/Student.mdb;Uid=Admin;Pwd=********;"));
    EXPECT_TRUE(access.Logged(9, "Pwd=********;"));
    // SaidAnywhere searches every logged message, so this proves the password reached no level.
    EXPECT_FALSE(access.SaidAnywhere("Sesame1"));

    access.databaseType = DBTypeMySQL;
    EXPECT_EQ(Text(access.BuildConnectionString("Qvx", "u", "Sesame1")),
              "Data Source=Qvx;User Id=u;Password=Sesame1;");
    EXPECT_TRUE(access.Logged(8, "Build Connection String for: MySQL"));
    EXPECT_FALSE(access.SaidAnywhere("Sesame1"));

    access.databaseType = DBTypeNone;
    // DBTypeNone has no connection-string format. The call throws, and the same text is logged at
    // level 8.
    ExpectXException([&] { access.BuildConnectionString("Qvx", "u", "p"); },
                     "Can't build connection string for unknown database type.");
    EXPECT_TRUE(access.Logged(8, "Can't build connection string for unknown database type."));
}

TEST(ODBCDataAccess, ConnectingToAWindowsOnlyProviderFailsNamingIt) {
    RecordingAccess access;
    access.databaseType = DBTypeFoxProODBC;
    const XString text = access.BuildConnectionStringFromFile("/data/Student.dbc", "", "Sesame1");
    // The FoxPro connection names the VFPOLEDB.1 provider. When it cannot be loaded,
    // OpenConnection throws with that name, stays disconnected and logs nothing containing the
    // password.
    ExpectXException([&] { access.OpenConnection(text); },
                     "\"VFPOLEDB.1\" is not available on this system");
    EXPECT_FALSE(access.IsConnected());
    EXPECT_FALSE(access.SaidAnywhere("Sesame1"));
}

TEST(ODBCDataAccess, ReadersWithoutAResult) {
    RecordingAccess access;
    ODBCField* field = access.AddField(access.AddTable("T", "T", "", true), "x", true);
    // A null field gives the empty result of each reader.
    EXPECT_EQ(Text(access.GetFieldText(nullptr)), "");
    EXPECT_EQ(access.GetFieldDate(nullptr), -1);
    EXPECT_EQ(access.GetFieldTime(nullptr), -1);
    EXPECT_EQ(access.GetFieldInt(nullptr), 0);
    EXPECT_FALSE(access.GetFieldBool(nullptr));
    EXPECT_EQ(Text(access.GetFieldFlagText(nullptr)), "");
    EXPECT_TRUE(access.IsFieldNull(nullptr));
    EXPECT_TRUE(access.GetFieldBytes(nullptr).isEmpty());
    // With no query run, record navigation reports no record and the count is 0.
    EXPECT_FALSE(access.GetFirstRecord());
    EXPECT_FALSE(access.GetNextRecord());
    EXPECT_EQ(access.GetRecordCount(), 0);
    // A real field without a query run is an error, not a crash.
    ExpectXException([&] { access.GetFieldText(field); }, " Field Status: ");
    // dBase IV (XBase) reads nothing.
    access.databaseType = DBTypeDBaseXBase;
    // Under DBTypeDBaseXBase the readers return empty values, IsFieldNull reports false and
    // RunQuery returns 0, all without running anything.
    EXPECT_EQ(Text(access.GetFieldText(field)), "");
    EXPECT_FALSE(access.IsFieldNull(field));
    EXPECT_EQ(access.RunQuery("SELECT 1"), 0);
}

// Runs scripted results instead of queries, to show the retry rule.
class ScriptedAccess : public RecordingAccess {
public:
    // Each call counts as a run, even one that throws. The first `failures` runs report
    // ConnectionLost and later runs report 0. A set throwText overrides both.
    int RunBuiltQueryResult() override {
        ++runs;
        if (throwText)
            throw XException(throwText);
        return runs <= failures ? ConnectionLost : 0;
    }
    void Reconnect() override { ++reconnects; }
    // Returns 0 so OpenTable never needs a real result set.
    int GetRecordCount() override { return 0; }

    int failures = 0;
    const char* throwText = nullptr;
    int runs = 0;
    int reconnects = 0;
};

TEST(DataAccessBase, OpenTableRetriesAfterALostConnection) {
    const struct {
        int retryCount;
        int failures;
        bool opened;
        int runs;
        int reconnects;
    } cases[] = {
        {1, 0, true, 1, 0},  {1, 1, false, 1, 1}, {3, 2, true, 3, 2},
        {3, 3, false, 3, 3}, {0, 0, false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.retryCount << " tries, " << c.failures << " failures");
        ScriptedAccess access;
        access.currentTitle = "Students";
        access.retryCount = c.retryCount;
        access.failures = c.failures;
        EXPECT_EQ(access.OpenTable(true), c.opened);
        EXPECT_EQ(access.runs, c.runs);
        EXPECT_EQ(access.reconnects, c.reconnects);
        // Exactly one of the two log lines appears: the level-7 skip message on failure, or the
        // level-8 opened message on success.
        EXPECT_EQ(access.Logged(7, "Open table Students failed, skipping."), !c.opened);
        EXPECT_EQ(access.Logged(8, "Opened Students table/query."), c.opened);
    }
    ScriptedAccess skipped;
    skipped.currentTitle = "Lockers";
    // Passing false skips the table without running a query and still logs the level-7 skip line.
    EXPECT_FALSE(skipped.OpenTable(false));
    EXPECT_EQ(skipped.runs, 0);
    EXPECT_TRUE(skipped.Logged(7, "Open table Lockers failed, skipping."));
}

TEST(DataAccessBase, OpenTableExplainsAFailingQuery) {
    ScriptedAccess access;
    access.databaseType = DBTypeMySQL;
    access.AddField(access.AddTable("Student", "Student", "S", true), "ID", true);
    access.throwText = "While executing query: boom";
    // OpenTable wraps the thrown text in brackets and appends the SQL that BuildQuery produced,
    // then logs the wrapped text at level 2.
    ExpectXException([&] { access.OpenTable(true); },
                     "Failed with error [While executing query: boom] while parsing query: "
                     "SELECT S.ID FROM Student S");
    EXPECT_TRUE(access.Logged(2, "Failed with error [While executing query: boom]"));
}

TEST(ODBCDataAccess, EndExtractionDisconnectsSavesAndClosesTheProgress) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("dax-end-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    RecordingAccess access;
    access.hdeFolder = XSpec((folder.string() + "/").c_str());
    // Opening a table creates a current header, so EndExtraction has one to clear.
    access.StartTable("Students", "Student.hef");
    access.EndExtraction();
    // EndExtraction reports both progress calls with -1.
    EXPECT_EQ(access.progress, (std::vector<std::string>{"end_progress -1", "bridge_complete -1"}));
    EXPECT_TRUE(access.headers.isEmpty());
    EXPECT_EQ(access.currentHeader, nullptr);
    EXPECT_TRUE(std::filesystem::exists(folder / "SchoolConfig.xml"));
    std::vector<std::string> steps;
    for (const auto& line : access.logs)
        if (line.level != 9)
            steps.push_back(line.message);
    const std::vector<std::string> order{
        "Finished Extraction", "Finishing Import", "Disconnecting",   "Saving Bridge Config",
        "Clearing Run Data",   "Export complete.", "End Extract Log", "Extract Log Ended"};
    // The order check matches a subsequence. Unrelated messages may sit between the expected
    // steps, but each step must appear after the one before it.
    std::size_t at = 0;
    for (const std::string& step : steps)
        if (at < order.size() && step == order[at])
            ++at;
    EXPECT_EQ(at, order.size()) << "the end-of-run steps are out of order";
    // EXPECT failures are non-fatal, so the folder is removed even when a check above fails.
    std::filesystem::remove_all(folder);
}

// Readers answer from fixed values, to show the formatters alone.
class FixedReaderAccess : public RecordingAccess {
public:
    XString GetFieldText(DataAccessField*) override { return text; }
    int GetFieldDate(DataAccessField*) override { return date; }
    int GetFieldTime(DataAccessField*) override { return time; }
    bool GetFieldBool(DataAccessField*) override { return flag; }
    double GetFieldDouble(DataAccessField*) override { return number; }
    float GetFieldFloat(DataAccessField*) override { return static_cast<float>(number); }
    // The cast truncates toward zero, so -2.756 reads as -2 here, matching the truncated-number
    // expectation below.
    int GetFieldInt(DataAccessField*) override { return static_cast<int>(number); }

    XString text;
    int date = -1;
    int time = -1;
    bool flag = false;
    double number = 0;
};

TEST(DataAccessBase, FormattersOfTheCurrentColumn) {
    FixedReaderAccess access;
    ODBCField* field = access.AddField(access.AddTable("T", "T", "", true), "x", true);
    // Without a current column every formatter writes nothing.
    EXPECT_EQ(Text(access.ColumnText()), "");
    EXPECT_EQ(Text(access.ColumnYesNo()), "");
    EXPECT_EQ(Text(access.ColumnDate()), "");
    ExportColumn column;
    column.sourceField = field;
    access.currentColumn = &column;

    access.text = "a\tb\r\nc";
    // A tab becomes one space and CR LF becomes two, so "a\tb\r\nc" gives "a b  c". The quoted and
    // gs_ variants format the same cleaned text.
    EXPECT_EQ(Text(access.ColumnText()), "a b  c");
    EXPECT_EQ(Text(access.ColumnQuotedText()), "\"a b  c\"");
    EXPECT_EQ(Text(access.ColumnGsPrefixed()), "gs_a b  c");
    access.text = "0";
    EXPECT_EQ(Text(access.ColumnTextZeroEmpty()), "");
    EXPECT_EQ(Text(access.ColumnTrimmedText()), "0");
    access.text = "N/A";
    EXPECT_EQ(Text(access.ColumnTextNAEmpty()), "");
    EXPECT_EQ(Text(access.ColumnPhoneNumber()), "");
    access.text = "5085551234";
    // Ten digits are split 3, 3 and 4 as "508 555-1234". A shorter value is returned unchanged,
    // and a level-7 line is logged.
    EXPECT_EQ(Text(access.ColumnPhoneNumber()), "508 555-1234");
    access.text = "12";
    EXPECT_EQ(Text(access.ColumnPhoneNumber()), "12");
    EXPECT_TRUE(access.Logged(7, "Phone number: 12, cannot parse into right format."));
    access.text = "Y";
    EXPECT_EQ(Text(access.ColumnYesNoFlag()), "1");
    access.text = "No";
    EXPECT_EQ(Text(access.ColumnYesNoFlag()), "0");
    access.text = "Perhaps";
    // Text that reads as neither yes nor no maps to empty rather than to 0.
    EXPECT_EQ(Text(access.ColumnYesNoFlag()), "");
    access.text = "LUNCH";
    EXPECT_EQ(Text(access.ColumnActivityWord()), "lunch");

    const struct {
        int date;
        const char* plain;
        const char* skip1900;
        const char* skipPlaceholders;
    } dates[] = {
        {makeDate(26, 2011, 7), "07/26/2011", "07/26/2011", "07/26/2011"},
        {109573, "01/01/1900", "", ""},
        {109571, "12/30/1899", "12/30/1899", ""},
        {0, "01/01/1600", "01/01/1600", ""},
        {-1, "", "", ""},
    };
    for (const auto& d : dates) {
        SCOPED_TRACE(d.date);
        access.date = d.date;
        EXPECT_EQ(Text(access.ColumnDate()), d.plain);
        EXPECT_EQ(Text(access.ColumnDateSkip1900()), d.skip1900);
        EXPECT_EQ(Text(access.ColumnDateSkipPlaceholders()), d.skipPlaceholders);
    }
    // 13 h 5 min 9 s in milliseconds, which prints in 12-hour form as 01:05:09 PM.
    access.time = 13 * 3600000 + 5 * 60000 + 9000;
    EXPECT_EQ(Text(access.ColumnTime()), "01:05:09 PM");

    for (bool flag : {true, false}) {
        access.flag = flag;
        EXPECT_EQ(Text(access.ColumnYesNo()), flag ? "Yes" : "No");
        EXPECT_EQ(Text(access.ColumnNoYes()), flag ? "No" : "Yes");
        EXPECT_EQ(Text(access.ColumnYesOrEmpty()), flag ? "Yes" : "");
        EXPECT_EQ(Text(access.ColumnFlag()), flag ? "1" : "0");
    }

    access.number = -2.756;
    // -2.756 rounds to two places as -2.76, truncates to -2, prints with six decimals and rounds
    // to the whole number -3.
    EXPECT_EQ(Text(access.ColumnAmount()), "-2.76");
    EXPECT_EQ(Text(access.ColumnTruncatedNumber()), "-2");
    EXPECT_EQ(Text(access.ColumnDecimal()), "-2.756000");
    EXPECT_EQ(Text(access.ColumnWholeFloat()), "-3");
    access.number = 0;
    EXPECT_EQ(Text(access.ColumnIntZeroEmpty()), "");
    // FieldIntZeroEmpty reads the field passed in instead of the current column, and also turns 0
    // into empty text.
    EXPECT_EQ(Text(access.FieldIntZeroEmpty(field)), "");
}

} // namespace
