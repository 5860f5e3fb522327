// ExpEngine: the connection test, the district check and the school list.
//
// The bridge framework calls these for its test and params commands on an
// engine that never runs an extraction in that process. They report failure
// by their result; the reason is in the log.
#include "ExpEngine.h"

#include "ODBCField.h"
#include "ODBCTable.h"
#include "XException.h"

bool ExpEngine::TestStudentTable(const XString& dataSource, const XSpec& folder,
                                 const XString& userName, const XString& userPassword,
                                 const XString& year) {
    try {
        if (!DetectDatabaseType(dataSource, folder, XSpec(), userName, userPassword, year))
            return false;
        CloseConnection();
        const XString name = YearTableName("Student");
        bool connectedHere = false;
        if (!IsConnected()) {
            OpenConnection(MakeConnectionString("Student"));
            connectedHere = true;
        }
        const bool exists = TableExists(name);
        if (connectedHere)
            CloseConnection();
        if (exists)
            return true;
        Log(8, "Table does not exist: " + XString("Student"));
        return false;
    } catch (const XException& e) {
        // A probe that failed says nothing about the table: keep its reason.
        Log(8, XString("The connection test failed: ") + e.what(), "ExpEngine::TestStudentTable");
        return false;
    }
}

bool ExpEngine::ValidateDistrictAndSchool() {
    return true;
}

bool ExpEngine::LoadSchoolList(XVector<LookupEntry>& list, const XString& dataSource,
                               const XSpec& folder, const XString& userName,
                               const XString& userPassword, const XString& year) {
    list.deleteAll();
    try {
        if (!DetectDatabaseType(dataSource, folder, XSpec(), userName, userPassword, year))
            return false;
        CloseConnection();
        OpenConnection(MakeConnectionString("Course"));
        ClearQuery();
        ODBCTable* schools = AddTable("", YearTableName("SchoolInfo"), "SCH", true);
        ODBCField* number = AddField(schools, "SchoolID", true);
        ODBCField* name = AddField(schools, "SchoolName", true);
        RunBuiltQuery();
        for (bool more = GetFirstRecord(); more; more = GetNextRecord()) {
            const XString id = GetFieldText(number);
            if (!list.findByKey(id.c_str()))
                list.add(new LookupEntry{id, GetFieldText(name)});
        }
        CloseQuery();
        CloseConnection();
    } catch (const XException& e) {
        Log(3, XString("Loading the school list failed: ") + e.what(), "ExpEngine::LoadSchoolList");
        list.deleteAll();
        return false;
    }
    // The host always needs one school to offer.
    if (list.isEmpty())
        list.add(new LookupEntry{"default", "Default School"});
    return true;
}
