// ExpEngine: set-up, the run, database detection and the frame of each export.
#include "ExpEngine.h"

#include "XDate.h"
#include "XException.h"

#include <cstdlib>

namespace {

// Progress units of a run: the lookup tables and every table export report
// one job line each.
constexpr int SetupProgress = 0;
constexpr int LookupProgress = 8;
constexpr int ImportProgress = 38;
constexpr int DailyAttendanceProgress = 1;
constexpr int PeriodAttendanceProgress = 1;

// Quorvex answers slowly on large schools; the ADO defaults (15 and 30 s)
// are too short for the bigger queries.
constexpr int EngineTimeoutSeconds = 100;

// The connection and command time-out of the engine. For tests only:
// QVX_TEST_DB_TIMEOUT (whole seconds, 1 or more) replaces the 100 seconds,
// so that the tests of a server that stops answering end in a few seconds.
// Production never sets it.
int EngineTimeout() {
    const char* text = std::getenv("QVX_TEST_DB_TIMEOUT");
    if (text == nullptr || *text == '\0')
        return EngineTimeoutSeconds;
    char* end = nullptr;
    const long seconds = std::strtol(text, &end, 10);
    return *end == '\0' && seconds > 0 && seconds <= EngineTimeoutSeconds
               ? static_cast<int>(seconds)
               : EngineTimeoutSeconds;
}

} // namespace

ExpEngine::ExpEngine() {
    databaseType = 0;
    termsAreBins = true;
    gradesDontCreateSections = true;
    maxExpectedTimeSlots = 50;
    minVersion = XVersion("7.5.0");
    quoteFieldNames = true;
    quoteTableNames = true;
    connectionTimeout = EngineTimeout();
    commandTimeout = EngineTimeout();
    setupTotal = SetupProgress;
    lookupTotal = LookupProgress;
    importTotal = ImportProgress;
    dailyAttendanceTotal = DailyAttendanceProgress;
    periodAttendanceTotal = PeriodAttendanceProgress;
}

ExpEngine::~ExpEngine() = default;

bool ExpEngine::RunTask(QMap<QString, QString> runParams, int flags) {
    const auto param = [&runParams](const char* key) { return ToXString(runParams.value(key)); };

    dataSourceName = param("dsn");
    // The data folder always ends in a separator; an empty one is the root,
    // which holds no Quorvex databases.
    XString folder = param("masterfolder");
    if (folder.isEmpty() ||
        (folder[folder.length() - 1] != '\\' && folder[folder.length() - 1] != '/'))
        folder += "\\";
    masterFolder = XSpec(folder.c_str());
    user = param("user");
    password = param("pwd");
    schoolNumber = param("school");
    if (schoolNumber == "default")
        schoolNumber = "";
    int cutoff = -1;
    const XString inactiveDate = param("inactivedate");
    if (inactiveDate.isEmpty() || !parseDate(dateFormat.c_str(), inactiveDate.c_str(), cutoff))
        cutoff = -1;
    engineDate = cutoff;
    tableYear = param("year");
    if (tableYear.isEmpty())
        tableYear = DefaultSchoolYear();
    // The state file remembers the year and district of the tables read, so
    // that a new school year starts afresh as a changed school does.
    schoolYear = tableYear;
    district = param("district");

    Log(7, "MSSQL DSN : " + dataSourceName);
    Log(7, "District  : " + district);
    Log(7, "School    : " + schoolNumber);
    Log(7, "Year      : " + tableYear);
    Log(7, "Inactive Cutoff : " + formatDate(engineDate, "YYYY-MM-DD"));

    if (!DetectDatabaseType(dataSourceName, masterFolder, XSpec(), user, password, tableYear))
        return false;

    CloseConnection();
    if (IsConnected())
        CloseConnection();

    const XString connection = MakeConnectionString("Student");
    StartWriter();
    keepConnectionOpen = false;
    OpenConnection(connection);

    BuildLookupTables();

    if (flags & ExportTables) {
        StartImport();
        RunTableExports();
        FinishImport();
    }

    if (flags & ExportAttendance)
        RunAttendancePass();

    EndExtraction();
    return true;
}

void ExpEngine::RunTableExports() {
    // The order is the importer's: the calendar and scheduling tables first,
    // then students and what hangs off them, health, discipline, staff and
    // the attendance codes. Each export is one entry.
    static constexpr void (ExpEngine::*exports[])() = {
        &ExpEngine::ExportCalendar,           // Calendar.hef
        &ExpEngine::ExportDays,               // Days.hef
        &ExpEngine::ExportPeriods,            // Periods.hef
        &ExpEngine::ExportTerms,              // Terms.hef
        &ExpEngine::ExportCourses,            // Courses.hef
        &ExpEngine::ExportSections,           // Sections.hef
        &ExpEngine::ExportSectionSchedule,    // SectionSchedule.hef
        &ExpEngine::ExportStudents,           // Students.hef
        &ExpEngine::ExportGuardians,          // StudentCon.hef
        &ExpEngine::ExportGuardianPhones,     // StudentConPhone.hef
        &ExpEngine::ExportLockers,            // StudentLockers.hef
        &ExpEngine::ExportMedicalPermissions, // StudentEmerg.hef
        &ExpEngine::ExportPhysicians,         // StudentDoctor.hef
        &ExpEngine::ExportStudentSchedules,   // StudentSched.hef
        &ExpEngine::ExportGrades,             // StudentGrades.hef
        &ExpEngine::ExportGradeComments,      // GradeComments.hef
        &ExpEngine::ExportAllergies,          // StudentAllergy.hef
        &ExpEngine::ExportMedications,        // StudentMedications.hef
        &ExpEngine::ExportChronicConditions,  // StudentMed.hef
        &ExpEngine::ExportMedicalAlerts,      // StuMedCond.hef
        &ExpEngine::ExportImmunizations,      // StudentMedImmun.hef
        &ExpEngine::ExportDentalCheckups,     // StudentDentist.hef
        &ExpEngine::ExportSpinalExams,        // StudentSpinalExam.hef
        &ExpEngine::ExportVisionExams,        // StudentVisionExam.hef
        &ExpEngine::ExportHearingExams,       // StudentHearExam.hef
        &ExpEngine::ExportOtherScreenings,    // StudentMedExam.hef
        &ExpEngine::ExportOfficeVisits,       // StuHlthOfficeVisit.hef
        &ExpEngine::ExportIncidents,          // StudentCndIncident.hef
        &ExpEngine::ExportIncidentWeapons,    // ConductIncidentWeapons.hef
        &ExpEngine::ExportIncidentNotes,      // ConductIncidentNotes.hef
        &ExpEngine::ExportIncidentPersons,    // ConductIncidentExtra.hef
        &ExpEngine::ExportOutcomes,           // StudentCndOutcome.hef
        &ExpEngine::ExportDaySuspensions,     // ConductSuspensions.hef
        &ExpEngine::ExportHourSuspensions,    // ConductOutcome2.hef
        &ExpEngine::ExportStaff,              // Staff.hef
        &ExpEngine::ExportStaffPhones,        // StaffPhones.hef
        &ExpEngine::ExportAttendanceCodes,    // AttCodes.hef
    };
    for (auto tableExport : exports)
        (this->*tableExport)();
}

bool ExpEngine::DetectDatabaseType(const XString& dataSource, const XSpec& folder,
                                   const XSpec& security, const XString& userName,
                                   const XString& userPassword, const XString& year) {
    Log(7, "Detecting Database Type");
    dataSourceName = dataSource;
    masterFolder = folder;
    securityFile = security;
    user = userName;
    password = userPassword;
    tableYear = year.isEmpty() ? DefaultSchoolYear() : year;

    if (dataSource.isEmpty() && folder.isEmpty())
        return false;

    // The reason of each failed attempt: the driver's or the Access reader's
    // message (passwords masked by the data-access layer), reported at Error
    // level only when neither database could be opened.
    XString sourceFailure;
    if (!dataSource.isEmpty()) {
        databaseType = MySqlDatabase;
        try {
            OpenConnection(MakeConnectionString(""));
            quoteFieldNames = false;
            quoteTableNames = false;
            Log(7, "Set Database type : MySQL");
            return true;
        } catch (const XException& e) {
            // Not a working data source: the folder is tried as MS Access.
            sourceFailure = "Could not open the data source " + dataSource + ": " + e.what();
        } catch (...) {
            sourceFailure = "Could not open the data source " + dataSource + ".";
        }
    }

    databaseType = AccessDatabase;
    const XString folderText(masterFolder.text());
    XString folderFailure = folderText.isEmpty() || folderText.equals("/")
                                ? XString("Could not open an MS Access folder (none given)")
                                : "Could not open the MS Access folder " + folderText;
    try {
        OpenConnection(MakeConnectionString("Student"));
        quoteFieldNames = true;
        quoteTableNames = true;
        Log(7, "Set Database Type : M$ Access");
        return true;
    } catch (const XException& e) {
        folderFailure += XString(": ") + e.what();
    } catch (...) {
        folderFailure += ".";
    }
    if (!sourceFailure.isEmpty())
        Log(3, sourceFailure);
    Log(3, folderFailure);
    return false;
}

XString ExpEngine::MakeConnectionString(const XString& databaseName) {
    switch (databaseType) {
    case DBTypeMSSQL: // an SQL Server data source connects the same way; never detected here
    case MySqlDatabase:
        return BuildConnectionString(dataSourceName, user.c_str(), password.c_str());
    case AccessDatabase:
        return BuildConnectionStringFromFile(AccessDatabasePath(masterFolder, databaseName).text(),
                                             user, password);
    default:
        LogAndThrow(2, "Do not use MakeConnectionString until the db has been set!");
    }
}

XSpec ExpEngine::AccessDatabasePath(const XSpec& folder, const XString& databaseName) {
    return XSpec(
        (XString(folder.text()) + "\\" + databaseName + "\\" + databaseName + ".mdb").c_str());
}

XString ExpEngine::YearTableName(const XString& baseName) const {
    return baseName + tableYear;
}

XString ExpEngine::DefaultSchoolYear() const {
    int year = 0, month = 0, day = 0;
    splitDate(today(), year, month, day);
    return XString(month > 6 ? year + 1 : year);
}

XString ExpEngine::SchoolYearStartYear() const {
    int year = 0, month = 0, day = 0;
    splitDate(today(), year, month, day);
    return XString(month < 7 ? year - 1 : year);
}

void ExpEngine::FilterAttendance(int startDate, int endDate) {
    while (filterConditionCount > 0) {
        RemoveLastCondition();
        --filterConditionCount;
    }
    // The Quorvex date columns hold month/day/year text: the bounds compare
    // them as dates, so that a window across the year end and unpadded days
    // such as 9/7/2026 match.
    if (startDate != -1 && startDate != 0) {
        AddAttendanceDateBound(">=", startDate);
        ++filterConditionCount;
    }
    if (endDate != -1 && endDate != 0) {
        AddAttendanceDateBound("<=", endDate);
        ++filterConditionCount;
    }
}

void ExpEngine::BeginExportTable(const XString& title, const XString& fileName,
                                 const XString& databaseName) {
    StartTable(title, fileName);
    ClearColumns();
    ClearQuery();
    fields = ExportFields();
    if (databaseType == AccessDatabase) {
        CloseConnection();
        OpenConnection(MakeConnectionString(databaseName));
    }
}

void ExpEngine::EndExportTable() {
    CloseQuery();
    ClearColumns();
    ClearQuery();
    // The handles pointed into the model just cleared.
    fields = ExportFields();
    Log(8, "Finished " + currentTitle + " table/query.");
    if (databaseType == AccessDatabase)
        CloseConnection();
}
