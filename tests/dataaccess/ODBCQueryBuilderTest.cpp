// Unit tests of the query model and of the SQL text built from it.
#include "ODBCQueryBuilder.h"
#include "ODBCDatabaseType.h"
#include "ODBCQuery.h"
#include "XDate.h"
#include "XException.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Student S joined to Locker L, the example model of both dialects.
void FillLockerQuery(ODBCQuery& query) {
    // The second argument gives the name written in FROM. Locker is added with an empty first
    // argument and still appears as Locker in the SQL.
    ODBCTable* student = query.AddTable("Student", "Student", "S");
    ODBCTable* locker = query.AddTable("", "Locker", "L");
    // AddField puts the column in the select list. AddOperandField makes a field used only by
    // joins and conditions, with no select position (sequence -1).
    ODBCField* id = query.AddField(student, "SystemID");
    query.AddField(locker, "LockerNum");
    // The join is written into WHERE, comma-join style, ahead of the Inactive condition.
    query.AddJoin(id, query.AddOperandField(locker, "SystemID"), "AND", "=");
    query.AddCondition(query.AddOperandField(locker, "Inactive"), "AND", "=", "'true'");
    // ORDER BY reuses the selected field object, so it gets the same alias prefix and quoting as
    // in the select list.
    query.AddOrder(id);
}

// The first quoting flag covers field names and the second covers table names. Aliases are never
// quoted, and the value 'true' is written exactly as given.
TEST(ODBCQueryBuilder, WritesTheClassicJoinFormInBothQuotings) {
    ODBCQuery query;
    FillLockerQuery(query);
    EXPECT_EQ(std::string(ODBCQueryBuilder::BuildQuery(query, DBTypeMySQL, {false, false}, "")),
              "SELECT S.SystemID, L.LockerNum FROM Student S, Locker L WHERE S.SystemID = "
              "L.SystemID AND L.Inactive = 'true' ORDER BY S.SystemID");
    EXPECT_EQ(std::string(ODBCQueryBuilder::BuildQuery(query, DBTypeAccess, {true, true}, "")),
              "SELECT S.\"SystemID\", L.\"LockerNum\" FROM \"Student\" S, \"Locker\" L WHERE "
              "S.\"SystemID\" = L.\"SystemID\" AND L.\"Inactive\" = 'true' ORDER BY "
              "S.\"SystemID\"");
}

// A table without an alias is written bare, and its fields are prefixed with the table name
// (Student.ID). DBTypeMSSQL writes " WITH (NOLOCK) " after every table, which is why there is a
// blank before the comma and a trailing blank.
TEST(ODBCQueryBuilder, TablesAliasesAndHints) {
    struct Case {
        const char* name;
        int type;
        bool quoteTables;
        const char* expected;
    } cases[] = {
        {"no alias, bare", DBTypeMySQL, false, "SELECT Student.ID FROM Student, Locker L"},
        {"no alias, quoted", DBTypeAccess, true,
         "SELECT Student.ID FROM \"Student\", \"Locker\" L"},
        {"mssql hint after every table", DBTypeMSSQL, false,
         "SELECT Student.ID FROM Student WITH (NOLOCK) , Locker L WITH (NOLOCK) "},
    };
    // Each case builds a fresh model, so no table carries over from one case to the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ODBCQuery query;
        ODBCTable* student = query.AddTable("Student", "Student", "");
        query.AddTable("Locker", "Locker", "L");
        query.AddField(student, "ID");
        EXPECT_EQ(
            std::string(ODBCQueryBuilder::BuildQuery(query, c.type, {false, c.quoteTables}, "")),
            c.expected);
    }
}

TEST(ODBCQueryBuilder, EmptyModelAndConjunctionsOfLaterConditions) {
    ODBCQuery query;
    // An empty model still gets both keywords, which leaves two blanks between them.
    EXPECT_EQ(std::string(ODBCQueryBuilder::BuildQuery(query, DBTypeMySQL, {}, "")),
              "SELECT  FROM ");
    ODBCTable* t = query.AddTable("T", "T", "");
    ODBCField* a = query.AddField(t, "A");
    // The first condition's conjunction is never written; later ones are, as given.
    query.AddCondition(a, "OR", ">=", "1");
    // Parentheses travel only inside the conjunction and value text, which the builder copies
    // verbatim. Grouping is therefore up to whoever adds the conditions.
    query.AddCondition(a, "AND (", "<=", "5");
    query.AddCondition(a, "OR", "=", "9)");
    EXPECT_EQ(std::string(ODBCQueryBuilder::BuildQuery(query, DBTypeMySQL, {}, "")),
              "SELECT T.A FROM T WHERE T.A >= 1 AND ( T.A <= 5 OR T.A = 9)");
}

// The trace callback receives one line per stage, each holding a caption and the SQL built so far.
// For this model the conditions stage reports twice.
TEST(ODBCQueryBuilder, TraceShowsEachStageAndEachCondition) {
    ODBCQuery query;
    FillLockerQuery(query);
    std::vector<std::string> lines;
    ODBCQueryBuilder::BuildQuery(query, DBTypeMySQL, {}, "",
                                 [&lines](const XString& line) { lines.emplace_back(line); });
    std::vector<std::string> captions;
    // The last line joins its caption to the SQL without a newline. For it, the caption is the
    // text before SELECT; for every other line it is the text before the first newline.
    for (const std::string& line : lines)
        captions.push_back(line.find('\n') != std::string::npos
                               ? line.substr(0, line.find('\n'))
                               : line.substr(0, line.find("SELECT")));
    EXPECT_EQ(captions, (std::vector<std::string>{
                            "BuildQuery: Fields Finished:", "BuildQuery: Tables Finished:",
                            "BuildQuery: Join Count: 0:", "BuildQuery: Joins Finished:",
                            "BuildQuery: Conditions:", "BuildQuery: Conditions:",
                            "BuildQuery: Conditions Finished:", "BuildQuery: Orders Finished:",
                            "BuildQuery Finished:"}));
    // After the tables stage the text holds the select list and FROM clause but no WHERE yet.
    EXPECT_EQ(lines[1], "BuildQuery: Tables Finished:\nSELECT S.SystemID, L.LockerNum FROM "
                        "Student S, Locker L");
    // rfind starting at position 0 can only match at the start, so this is a prefix check.
    EXPECT_EQ(lines.back().rfind("BuildQuery Finished:SELECT", 0), 0u);
}

// For DBTypeDBaseXBase the query is a file path rather than SQL: directory, then table name, then
// ".dbf". A second table makes BuildQuery throw.
TEST(ODBCQueryBuilder, XBaseQueryIsTheFileOfItsOneTable) {
    ODBCQuery query;
    query.AddField(query.AddTable("STUDENT", "STUDENT", ""), "ID");
    EXPECT_EQ(std::string(ODBCQueryBuilder::BuildQuery(query, DBTypeDBaseXBase, {}, "/data/")),
              "/data/STUDENT.dbf");
    query.AddTable("LOCKER", "LOCKER", "");
    try {
        ODBCQueryBuilder::BuildQuery(query, DBTypeDBaseXBase, {}, "/data/");
        FAIL() << "two tables were accepted";
    } catch (const XException& e) {
        EXPECT_STREQ(e.what(), "Cannot use more than 1 table in XBase query");
    }
}

// sequence is the position in the select list, counted across tables only by AddField, so z's -1
// does not use up a slot. Clear empties the model and restarts the count at 0.
TEST(ODBCQuery, SequencesFollowTheSelectListAcrossTablesAndRestartAfterClear) {
    ODBCQuery query;
    ODBCTable* a = query.AddTable("A", "A", "");
    ODBCTable* b = query.AddTable("B", "B", "");
    EXPECT_EQ(query.AddField(a, "x")->sequence, 0);
    EXPECT_EQ(query.AddField(b, "y")->sequence, 1);
    EXPECT_EQ(query.AddOperandField(a, "z")->sequence, -1);
    EXPECT_EQ(query.AddField(a, "w")->sequence, 2);
    // Fields() holds only the selected fields, in order, so entry i has sequence i.
    for (int i = 0; i < query.Fields().count(); ++i)
        EXPECT_EQ(query.Fields()[i]->sequence, i);
    query.Clear();
    EXPECT_TRUE(query.Tables().isEmpty());
    EXPECT_EQ(query.AddField(query.AddTable("C", "C", ""), "v")->sequence, 0);
}

// RemoveLastCondition takes the condition out of the built SQL, but the model still owns it and it
// stays readable. Calling it on an empty list does nothing.
TEST(ODBCQuery, RemovedConditionLeavesTheTextButStaysValid) {
    ODBCQuery query;
    ODBCField* f = query.AddField(query.AddTable("T", "T", ""), "A");
    query.AddCondition(f, "AND", "=", "1");
    ODBCCondition* removed = query.AddCondition(f, "AND", "=", "2");
    query.RemoveLastCondition();
    EXPECT_EQ(std::string(ODBCQueryBuilder::BuildQuery(query, DBTypeMySQL, {}, "")),
              "SELECT T.A FROM T WHERE T.A = 1");
    EXPECT_EQ(std::string(removed->value), "2"); // still owned by the model
    query.RemoveLastCondition();
    query.RemoveLastCondition(); // nothing left: no effect
    EXPECT_TRUE(query.Conditions().isEmpty());
}

TEST(ODBCQueryBuilder, SQLDateForEveryDatabaseType) {
    // makeDate takes day, year, month in that order. The none column is each type's text for day
    // number -1: empty quotes for the quoted ISO forms, empty text for the TO_DATE and slash
    // forms.
    const int date = makeDate(26, 2011, 7);
    struct Case {
        int type;
        const char* literal;
        const char* none; // for day number -1
    } cases[] = {
        {1, "#26-Jul-2011#", "##"},
        {2, "07/26/2011", ""},
        {3, "{^2011/07/26}", "{^}"},
        {4, "{^2011/07/26}", "{^}"},
        {5, "'2011-07-26'", "''"},
        {6, "'2011-07-26'", "''"},
        {7, "'2011-07-26'", "''"},
        {8, "'2011-07-26'", "''"},
        {9, "#26-Jul-2011#", "##"},
        {10, "'07/26/2011'", ""},
        {11, "TO_DATE( '20110726', 'YYYYMMDD' )", ""},
        {12, "TO_DATE( '20110726', 'YYYYMMDD' )", ""},
        {13, "TO_DATE( '20110726', 'YYYYMMDD' )", ""},
        {14, "'2011-07-26'", "''"},
        {15, "'2011-07-26'", "''"},
        {16, "'2011-07-26'", "''"},
        {17, "'2011-07-26'", "''"},
        {18, "TO_DATE(\"07/26/2011\",\"%m/%d/%Y\")", ""},
        {19, nullptr, nullptr},
        {20, "'2011-07-26'", "''"},
        {21, "'20110726'", "''"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // DBTypeTopSpeed writes the day number minus 73410 as a bare number, so day 73411 gives
        // "1".
        if (c.type == DBTypeTopSpeed) {
            EXPECT_EQ(std::string(ODBCQueryBuilder::SQLDate(73411, c.type, "mm/dd/yyyy")), "1");
            EXPECT_EQ(std::string(ODBCQueryBuilder::SQLDate(date, c.type, "mm/dd/yyyy")),
                      std::to_string(date - 73410));
            continue;
        }
        EXPECT_EQ(std::string(ODBCQueryBuilder::SQLDate(date, c.type, "mm/dd/yyyy")), c.literal);
        EXPECT_EQ(std::string(ODBCQueryBuilder::SQLDate(-1, c.type, "mm/dd/yyyy")), c.none);
    }
    // The XBase literal follows the writer's format.
    EXPECT_EQ(std::string(ODBCQueryBuilder::SQLDate(date, DBTypeDBaseXBase, "YYYYMMDD")),
              "20110726");
    // Codes outside the defined types make SQLDate throw an XException with a fixed text.
    for (int type : {-1, 0, 22}) {
        SCOPED_TRACE(type);
        try {
            ODBCQueryBuilder::SQLDate(date, type, "mm/dd/yyyy");
            FAIL() << "type accepted";
        } catch (const XException& e) {
            EXPECT_STREQ(e.what(),
                         "DB Type not defined for XODBC::SQLDate yet, feel free to do so.");
        }
    }
}

// Codes 1 to 21 have names. Code 0, code 22 and negative codes give empty text.
TEST(ODBCDatabaseType, NamesOfEveryTypeAndNoneOutside) {
    const char* names[] = {"",
                           "dBase IV (ODBC)",
                           "dBase IV (XBase)",
                           "FoxPro (ODBC)",
                           "FoxPro (DBF)",
                           "MSSQL",
                           "MySQL",
                           "SQLite",
                           "DB2",
                           "Access",
                           "Postgres",
                           "Oracle (ODBC)",
                           "Oracle (OLE)",
                           "Oracle Microsoft OLE (MSDAORA)",
                           "Sybase (OLE)",
                           "Sybase ODBC",
                           "Progress",
                           "Mimer",
                           "Informix",
                           "Top Speed",
                           "Lotus Notes",
                           "CA-Datacom",
                           ""};
    // The loop runs through 22 inclusive, so it indexes every one of the 23 entries.
    for (int type = 0; type <= 22; ++type)
        EXPECT_EQ(std::string(DatabaseTypeName(type)), names[type]) << type;
    EXPECT_EQ(std::string(DatabaseTypeName(-1)), "");
}

} // namespace
