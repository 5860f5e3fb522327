// ExpEngine: the export task of every run, and the only code that knows Quorvex.
//
// The engine knows the Quorvex databases, their year-suffixed tables and
// their fields. A run (RunTask) reads the run parameters, detects the
// database (MySQL through a data source name, else a folder of MS Access
// databases), opens the connection, compares the settings with the state
// file, builds the lookup tables and then runs the table exports in the
// order the importer expects, each one a declaration of tables, columns and
// conditions handed to the table writer. The bridge framework also uses the
// engine, outside a run, for its connection test and its school list.
//
// Everything generic (the query model, connections, records, the import
// files) comes from the classes below; the engine throws XException for a
// failure that ends the run and lets Execute report it.
#pragma once

#include "ExportFields.h"
#include "LookupTable.h"
#include "ODBCExpEngineBase.h"
#include "XSpec.h"
#include "XString.h"
#include "XVector.h"

#include <QMap>
#include <QString>

class DataAccessTable;
class ODBCField;

class ExpEngine : public ODBCExpEngineBase {
    Q_OBJECT

public:
    //! Database type ids the engine detects.
    static constexpr int MySqlDatabase = 6;
    static constexpr int AccessDatabase = 9;

    ExpEngine();
    ~ExpEngine() override;

    // --- The run ---------------------------------------------------------------

    //! Reads the run parameters, detects and opens the database, builds the
    //! lookup tables and exports what flags ask for. False when no database
    //! could be reached; a failure during the exports throws.
    bool RunTask(QMap<QString, QString> params, int flags) override;

    //! Tries the data source as MySQL, then the folder as MS Access; leaves
    //! the working connection open and sets databaseType and the quoting.
    //! False when neither is given or neither connects; in the latter case
    //! the reason of each attempt (naming the data source or the folder,
    //! never the password) is logged at Error level. An empty year selects
    //! the default school year.
    bool DetectDatabaseType(const XString& dataSource, const XSpec& folder,
                            const XSpec& securityFile, const XString& user, const XString& password,
                            const XString& year);
    //! The connection string of databaseName for the detected type (MySQL
    //! ignores the name). Throws "Do not use MakeConnectionString until the
    //! db has been set!" before a type is detected.
    XString MakeConnectionString(const XString& databaseName);
    //! folder + "\" + databaseName + "\" + databaseName + ".mdb".
    static XSpec AccessDatabasePath(const XSpec& folder, const XString& databaseName);

    //! baseName followed by the school year of the run (Student2010).
    XString YearTableName(const XString& baseName) const;
    //! The school year as the year in which it ends: the calendar year, plus
    //! one after June.
    XString DefaultSchoolYear() const;
    //! The calendar year in which the current school year began: the
    //! calendar year, minus one before July.
    XString SchoolYearStartYear() const;
    //! First and last day of the school year from the Calendar table (the
    //! last record wins); missing dates fall back to 1 July of the starting
    //! year and 1 July a year later. A school year without a Calendar table
    //! leaves start and end as they are; a Calendar table that cannot be
    //! probed or read throws.
    void ReadSchoolYearRange(int& start, int& end);

    //! Date window of the attendance queries on changeDateField, written as
    //! quoted mm/dd/yyyy text; replaces the previous window. 0 and -1 leave a
    //! bound open.
    void FilterAttendance(int startDate, int endDate) override;

    // --- Lookup tables ------------------------------------------------------------

    //! Fills the eight lookup tables from the database; a missing table or
    //! field ends the run.
    void BuildLookupTables();
    //! True when the first three rotation days in key order are M, T and W
    //! (compared in upper case).
    bool IsWeekDayRotation();
    //! Row filter: the current record's student key (the export's
    //! studentKeyField) is an included student.
    bool IsIncludedStudent();
    //! Value functions: the current column's text looked up in a table; the
    //! text itself when the table does not hold it.
    XString LookupRelationship();
    XString LookupMotivation();
    XString LookupWeapon();
    XString LookupVisitAction();
    XString LookupVisitReason();

    // --- Frame of an export ---------------------------------------------------------

    //! Starts a table (header, job line), empties the columns, the query
    //! model and the field handles and, on MS Access, connects to databaseName.
    void BeginExportTable(const XString& title, const XString& fileName,
                          const XString& databaseName);
    //! Closes the query, empties columns, model and field handles and, on MS
    //! Access, disconnects.
    void EndExportTable();

    //! Declares one output column: adds the field to the query (a missing
    //! required field throws; a missing optional one returns null and
    //! declares nothing), registers the export column, the header name and
    //! the custom field. table null declares a column without a source.
    //! Returns the field handle.
    ODBCField* DefineColumn(DataAccessTable* table, const XString& fieldName, bool required,
                            ValueFunction valueFunction, const XString& outputName = XString(),
                            const XString& customName = XString(),
                            const XString& customTitle = XString(),
                            const XString& customType = XString(),
                            const XString& customFormat = XString());

    // Value functions of the output columns, on the current column.
    //! Trimmed text, TAB, CR and LF turned into blanks.
    XString TextValue();
    //! As TextValue (CR and LF turned into blanks).
    XString NoteValue();
    //! TextValue, but exactly "0" becomes "".
    XString ZeroBlankValue();
    //! The field read as a date, in the writer's date format.
    XString DateValue();
    //! The text read as yyyy-mm-dd, in the writer's date format; "" when it
    //! does not parse.
    XString IsoDateValue();
    //! The text read as mm/dd/yyyy, in the writer's date format.
    XString MdyDateValue();
    //! "Y" when the text is exactly "true", else "N".
    XString YesNoValue();

    //! Binds a value function of the engine as a column's value function.
    ValueFunction Value(XString (ExpEngine::*function)());
    //! A column that writes text whatever the record holds.
    static ValueFunction ConstValue(const XString& text);
    //! prefix + TextValue, and TextValue + suffix.
    ValueFunction PrefixValue(const XString& prefix);
    ValueFunction SuffixValue(const XString& suffix);

    // --- Table exports ------------------------------------------------------------------

    //! Students.hef: the demographics of the included students.
    void ExportStudents();
    //! StudentLockers.hef: the locker and combination of each included student.
    void ExportLockers();

    // --- Health, discipline, staff and attendance code exports ---

    //! StudentEmerg.hef: treatment and call permissions.
    void ExportMedicalPermissions();
    //! StudentDoctor.hef: each student's physicians, as contacts of the type Health.
    void ExportPhysicians();
    //! StudentAllergy.hef, StudentMedications.hef, StudentMed.hef: one line
    //! per student condition, named from its catalogue.
    void ExportAllergies();
    void ExportMedications();
    void ExportChronicConditions();
    //! StuMedCond.hef: the medical alert texts.
    void ExportMedicalAlerts();
    //! StudentMedImmun.hef: one medical-history line per immunization.
    void ExportImmunizations();
    //! StudentDentist.hef, StudentSpinalExam.hef, StudentVisionExam.hef,
    //! StudentHearExam.hef, StudentMedExam.hef: one line per examination.
    void ExportDentalCheckups();
    void ExportSpinalExams();
    void ExportVisionExams();
    void ExportHearingExams();
    void ExportOtherScreenings();
    //! StuHlthOfficeVisit.hef: the visits to the health office.
    void ExportOfficeVisits();

    //! StudentCndIncident.hef and the files that hang off an incident.
    void ExportIncidents();
    void ExportIncidentWeapons();
    void ExportIncidentNotes();
    //! ConductIncidentExtra.hef, written by the export itself: each person
    //! is a victim student or else the referring staff member.
    void ExportIncidentPersons();
    //! StudentCndOutcome.hef, ConductSuspensions.hef, ConductOutcome2.hef.
    void ExportOutcomes();
    void ExportDaySuspensions();
    void ExportHourSuspensions();

    //! Staff.hef and StaffPhones.hef: every staff record, active or not.
    void ExportStaff();
    void ExportStaffPhones();
    //! AttCodes.hef: the attendance codes with their absence and tardy values.
    void ExportAttendanceCodes();

    //! Current column's text + "; " + the notes of notesField on one line.
    XString ExamResultNote();
    //! "V-" + student + "-" + visit date + "-" + time in, as the database
    //! gives their texts.
    XString VisitKey();
    //! Student + "-" + the current column's text (the incident instance).
    XString IncidentKey();
    //! Student + "-" + the text of instanceField.
    XString IncidentKey(DataAccessField* instanceField);
    //! Student + "-" + incident instance + "-" + the current column's text.
    XString IncidentNoteKey();
    //! Student + "-" + suspension date text + "-" + the current column's text.
    XString SuspensionKey();
    //! "<days> Days; " and "<hours> Hours", each when present.
    XString SuspensionDuration();
    //! "Y" when the served hours are "true" or equal the suspended hours,
    //! "N" otherwise ("false" always gives "N").
    XString HoursServedFlag();
    //! 1 - the current column's number, with one decimal ("1.0" when it is
    //! not a number).
    XString AbsenceFraction();
    //! "1.0" when the text is exactly "true", else "0.0".
    XString TardyFlag();

private:
    //! A catalogue joined to its per-student table: student, the catalogue
    //! name (with suffix), the constant severity ALERT and the notes.
    void ExportMedicalCondition(const char* title, const char* fileName, const char* catalogue,
                                const char* catalogueAlias, const char* idField,
                                const char* nameField, const char* studentTable,
                                const char* studentAlias, const char* suffix);
    //! One examination table: the seven medical-history columns.
    struct Examination;
    void ExportExamination(const Examination& exam);
    //! The six exports of the discipline pattern start alike.
    DataAccessTable* BeginDisciplineTable(const char* title, const char* fileName,
                                          const char* baseName, const char* alias);

public:
    // --- Guardians, grades and scheduling exports ---

    //! StudentCon.hef: one line per included student and linked guardian.
    void ExportGuardians();
    //! StudentConPhone.hef: one line per student, guardian and phone.
    void ExportGuardianPhones();
    //! StudentGrades.hef, written by the export itself: one line per mark,
    //! comment code and class attendance of each report card.
    void ExportGrades();
    //! GradeComments.hef: every comment, keyed "C-" + code.
    void ExportGradeComments();
    //! Calendar.hef: the school days with their rotation day.
    void ExportCalendar();
    void ExportDays();
    void ExportPeriods();
    //! Terms.hef, written by the export itself: one line per filled term of
    //! each calendar.
    void ExportTerms();
    void ExportCourses();
    void ExportSections();
    //! SectionSchedule.hef, written by the export itself: one line per day
    //! on which a section meets.
    void ExportSectionSchedule();
    //! StudentSched.hef: the sections of each included student.
    void ExportStudentSchedules();

    //! Prefix (the current column) and number run together, then " x" and
    //! the extension when there is one; the extension alone without a number.
    XString PhoneValue();
    //! Course number of courseNumberField + "-" + the current column's text
    //! (the section number): the key every file gives a section.
    XString SectionKey();
    //! The rotation day of the current calendar row: the weekday number
    //! (1 Monday ... 7 Sunday) of its date with a weekly rotation, else the
    //! next rotation day of its calendar in turn; empty without rotation
    //! days or, on a weekly rotation, without a readable date.
    XString RotationDayValue();

public:
    // --- Attendance ---
    // The attendance pass of a run: daily and period attendance of the
    // school year are read into the attendance cache window by window, and
    // what changed since the last run goes into one update file.

    //! Starts the cache table (DAILY_ATT or PERIOD_ATT) with an empty query
    //! and, on MS Access, connects to databaseName.
    void BeginAttendanceTable(const XString& cacheTable, const XString& databaseName);
    //! DailyAtt, respectively ClassAtt, of the school year into the cache,
    //! limited to [start, end]; a school year without the table caches
    //! nothing of that kind.
    void CacheDailyAttendance(int& start, int& end);
    void CachePeriodAttendance(int& start, int& end);
    //! One bound of the attendance date window as a condition on
    //! changeDateField (a text in month/day/year form), compared as a date
    //! of the database type: op is ">=" or "<=".
    void AddAttendanceDateBound(const char* op, int date);

    // --- Services for the bridge's own commands -------------------------------------

    //! The connection test: detects the database and probes the Student table
    //! of the school year. Never throws.
    bool TestStudentTable(const XString& dataSource, const XSpec& folder, const XString& user,
                          const XString& password, const XString& year);
    //! Any district and school are accepted.
    bool ValidateDistrictAndSchool();
    //! Fills list (emptied first; kept in the caller's order) with the
    //! schools of SchoolInfo, one per number, or with ("default", "Default
    //! School") when there is none. False when the database cannot be read.
    //! Never throws.
    bool LoadSchoolList(XVector<LookupEntry>& list, const XString& dataSource, const XSpec& folder,
                        const XString& user, const XString& password, const XString& year);

    // --- Members --------------------------------------------------------------------------

    //! SystemID of every student whose rows may be exported.
    LookupTable includedStudents;
    LookupTable relationships;
    LookupTable motivations;
    LookupTable weapons;
    LookupTable visitActions;
    LookupTable visitReasons;
    LookupTable visitPlaces;
    //! DayNum -> DayAbbrev of the rotation.
    LookupTable rotationDays;
    //! The school year appended to every table name.
    XString tableYear;
    //! Credentials of the connection strings (run parameters "user" and "pwd").
    XString user;
    XString password;
    //! Set by the calendar export.
    bool weeklyRotation = false;

protected:
    //! The field handles of the export being written (owned by its query
    //! model); emptied by BeginExportTable, BeginAttendanceTable and
    //! EndExportTable.
    ExportFields fields;

private:
    //! Next rotation-day index of each calendar, by CalendarID text; every
    //! calendar starts with the first rotation day.
    QMap<QByteArray, int> calendarRotationCursors;

    //! One lookup table read from the database (an export frame without a file).
    void ReadLookupTable(const char* title, const char* databaseName, const char* baseName,
                         const char* alias, const char* keyField, const char* valueField,
                         LookupTable& table);
    void ReadIncludedStudents();
    //! The table exports of a run, in the order the importer reads them.
    void RunTableExports();
    //! The attendance of the school year into an update file.
    void RunAttendancePass();
    //! The current column's text (TextValue) looked up in table.
    XString LookupCurrent(const LookupTable& table);
};
