// HDEWriter: the import-file writer of the export task chain.
//
// HDEWriter holds everything the importer's files need and writes them: the
// headers and custom fields of the run, the .HDE master (StartImport ...
// FinishImport), the .HDU update file (StartUpdate ... FinishUpdate), one
// .hef table file per table (WriteTable) and the bridge state file
// SchoolConfig.xml with its configuration-change check (StartWriter,
// SaveBridgeState). It reads the database only through the virtual slots
// OpenTable ... DataFolder, which the data-access classes implement, and
// keeps the attendance cache (Attendance/Attendance.db): it reads attendance
// into it window by window and marks the rows it sent.
#pragma once

#include "BridgeStateFile.h"
#include "ExportColumn.h"
#include "SISExpCustomFieldList.h"
#include "SISExpHeader.h"
#include "SqliteDatabase.h"
#include "SqliteQuery.h"
#include "TaskBase.h"
#include "XDate.h"
#include "XSpec.h"
#include "XString.h"
#include "XVector.h"
#include "XVersion.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class DataAccessField;
class SISExpCustomField;
class XTextFile;

//! Accepts (true) or rejects the current record of the table being written.
using RowFilter = std::function<bool()>;

class HDEWriter : public TaskBase {
    Q_OBJECT

public:
    HDEWriter();
    ~HDEWriter() override;

    // --- Tables, headers and custom fields -----------------------------------

    //! Names the next table: sets currentTitle and currentFileName, reports
    //! "Reading <title>..." and creates the table's header, which becomes
    //! currentHeader.
    void StartTable(const XString& title, const XString& fileName);
    //! Appends column (when not empty) to the current header and registers
    //! the custom field name (when not empty) in the run's list.
    void AddHeaderField(const XString& column, const XString& name = XString(),
                        const XString& title = XString(), const XString& type = XString(),
                        const XString& format = XString());
    //! Adds a custom field unless its name is in the list already (the first
    //! definition wins).
    static void AddCustomField(SISExpCustomFieldList& list, const XString& name,
                               const XString& title, const XString& type, const XString& format);
    //! Appends an output column (command 0) to the current table.
    ExportColumn* AddExportColumn(DataAccessField* sourceField, const XString& text,
                                  ValueFunction valueFunction);
    //! Deletes the output columns of the current table.
    void ClearColumns();
    //! Deletes every header of the run.
    void ClearHeaders();

    //! Appended to the name of a table file or the .HDE master while it is
    //! written; the file gets its own name only once it is complete.
    static constexpr const char* TempSuffix = ".part";

    //! Writes every accepted record of the current query as one line, into
    //! the table's .hef file or, in update mode, inline into the update file.
    //! filter may be empty (every record is written); firstLine, when not
    //! empty, is written before the rows. Returns the number of records
    //! written. Any failure ends the table and is raised as "Failed with
    //! error [...] while writing file [...] with query: ...".
    int WriteTable(const RowFilter& filter = RowFilter(), const XString& firstLine = XString());

    // --- Blocks of the import files ------------------------------------------

    //! "// title", the column line and, with includeLine, the #include (or
    //! #safeinclude) line and the terminator block.
    static void WriteHeaderBlock(XTextFile& file, const SISExpHeader& header,
                                 bool includeLine = true);
    //! One "#custom..." line; "//" in front when commented. Double quotes are
    //! removed from the four values.
    static void WriteCustomFieldLine(XTextFile& file, const SISExpCustomField& field,
                                     bool commented);
    //! Every field of the list, not commented.
    static void WriteCustomFieldSection(XTextFile& file, const SISExpCustomFieldList& list);
    //! Writes the list's configuration file at path unless it exists already.
    void WriteCustomFieldConfig(const XSpec& path, const SISExpCustomFieldList& list);
    void WriteBanner(XTextFile& file);
    void WritePragmas(XTextFile& file);
    void WriteTiming(XTextFile& file);
    //! text followed by an empty line.
    static void WriteLine(XTextFile& file, const XString& text);

    // --- Bridge state file ------------------------------------------------------

    //! Fills entries from SchoolConfig.xml in folder (empty when it is missing).
    void LoadBridgeState(const XSpec& folder, XVector<BridgeStateEntry>& entries);
    //! True when the remembered settings differ from the current ones (or the
    //! state file does not hold the fourteen entries); the first difference is
    //! logged.
    bool BridgeConfigurationChanged(const XSpec& folder);
    //! Removes what belongs to an old configuration: update files, the state
    //! file, PAT, DAT, AATP* and AATD*, and the attendance cache.
    void DeleteUpdateFiles(const XSpec& folder);
    //! Writes the current settings into SchoolConfig.xml in hdeFolder, moving
    //! the update date back by one day.
    void SaveBridgeState();
    //! The current value that the state file remembers for setting.
    XString CurrentStateValue(BridgeStateFile::Setting setting);

    // --- Virtual slots ------------------------------------------------------------

    //! Command 4 of an output column; writes nothing here.
    virtual void CustomValueCommand(DataAccessField* sourceField);
    //! Compares the run's settings with the state file and clears old files
    //! when they changed; called once per run before any export.
    virtual void StartWriter();
    //! Saves the state file, drops the headers, reports "Export complete."
    //! and sends bridge_complete.
    virtual void EndExtraction();
    //! Starts the table files of a run; removes temporary table and master
    //! files that a run which died left behind.
    virtual void StartImport();
    //! Writes the .HDE master (under a temporary name, renamed when
    //! complete) and the custom-field configuration files.
    virtual void FinishImport();
    //! The banner, pragmas, custom fields, header blocks and timing of the
    //! .HDE master.
    void WriteMaster(XTextFile& master);
    //! file: an unopened TAB-separated text file, owned by the caller, that
    //! becomes updateFile until FinishUpdate.
    //! The update file is written as "Update <stamp>.HDU.part" and gets its
    //! name "Update YYYYMMDDHHNNSS.HDU" only in FinishUpdate; a name in use
    //! moves the stamp on by a second, so no update file is ever replaced.
    virtual void StartUpdate(XTextFile& file);
    //! Completes the update file (timing, flush to disk, final name), then
    //! marks the attendance rows written into it as sent. A failure raises
    //! and leaves those rows due for the next run.
    virtual void FinishUpdate();
    //! The stamp of an update file name: YYYYMMDDHHNNSS, every part padded.
    static XString UpdateStamp(const XDateTime& when);

    // Data access, implemented by the data-access classes.
    //! Restricts the attendance query to [startDate, endDate] (0 or -1: open).
    virtual void FilterAttendance(int startDate, int endDate) = 0;
    virtual void ResetAttendanceFilter() = 0;
    //! Writes the changed attendance of the cache into the update file.
    virtual void ExportCachedAttendance() = 0;
    //! Runs the query of the current table; false when it was skipped.
    virtual bool OpenTable(bool run) = 0;
    //! Positions on the first/next record; false when there is none.
    virtual bool GetFirstRecord() = 0;
    virtual bool GetNextRecord() = 0;
    virtual void ClearQuery() = 0;
    //! The SQL text of the current query model.
    virtual XString BuildQuery() = 0;
    //! The data source (or data folder) text remembered as LastDSN.
    virtual XString DataFolder() = 0;

    //! Deletes every .hde file of the import folder.
    virtual void DeleteHDEFiles();

    // Attendance cache maintenance, used when the configuration changes.
    //! False when the element was updated less than 12 hours ago (per the
    //! UPDATECONFIG table); true when the cache has no such table.
    virtual bool CheckCacheUpdateDate(const XString& element);
    //! OpenAttendanceCache; false (logged) when it raised.
    virtual bool SetAttendanceDatabase(const XSpec& folder);
    //! Opens Attendance/Attendance.db below folder (hdeFolder when folder
    //! does not exist), creating the folder; the first cache opened stays in
    //! use. A file that is no database, has damaged pages or tables of another
    //! shape is moved aside as "Attendance.db.damaged-<stamp>" (with a
    //! Warning) and replaced by an empty cache. Raises when the cache cannot
    //! be opened for another reason (permissions, I/O, locked past the busy
    //! time-out).
    void OpenAttendanceCache(const XSpec& folder);
    //! Drops a cache table ("DAILY_ATT" or "PERIOD_ATT") unless
    //! CheckCacheUpdateDate keeps it; raises when the drop fails.
    virtual void DropCacheTable(const XString& tableName);
    //! Closes the cache and deletes Attendance/Attendance.db in hdeFolder
    //! with its journal files (a missing file is no error). Raises when one
    //! remains: a cache of the old configuration must never be used again.
    virtual void DeleteCacheDatabase();

    // --- Attendance cache ---------------------------------------------------------
    // The cache is Attendance/Attendance.db below the import folder, with the
    // tables DAILY_ATT (key column timeframe) and PERIOD_ATT (key column
    // perkey). newcode is the code last read from Quorvex, oldcode the code
    // last sent to the importer; a row is due while they differ.

    //! Creates DAILY_ATT or PERIOD_ATT; false when it exists already (or the
    //! name is no cache table). Raises when it cannot be created.
    bool CreateCacheTable(const XString& tableName);
    //! Sets newcode to "" for every row dated within [fromDate, toDate]; a
    //! bound of 0 or -1 leaves that side open. Raises on failure.
    void BlankNewCodeInSQLiteDB(const XString& tableName, int fromDate, int toDate = -1);
    //! True when database holds the table; raises when it cannot be asked.
    bool CacheTableExists(sqlite::Database& database, const XString& tableName);
    //! The key column of a cache table: "timeframe" for DAILY_ATT, else "perkey".
    static const char* CacheKeyColumn(const XString& tableName);

    // --- Reading attendance into the cache --------------------------------------

    //! Opens the cache, creates the table and computes the re-read start from
    //! the state file's update date and overlap (the school start for a table
    //! made afresh). Raises when the cache cannot be used.
    void StartAttTable(const XString& tableName);
    //! Opens the cache of the import folder and runs readTables (the
    //! attendance tables read by StartAttTable and WriteAttendanceTable) as
    //! one transaction: the cache changes only when every table was read
    //! and written. Raises, with nothing changed, when any of it fails.
    void CacheAttendance(const std::function<void()>& readTables);
    //! Reads the current attendance query window by window from the re-read
    //! start (or schoolStart) to today (capped by schoolEnd) into the cache
    //! table, as one savepoint: rows of that range not read again get an
    //! empty code. Any failure (a window that cannot be opened, a read or a
    //! cache write that fails) rolls the whole table back and raises.
    void WriteAttendanceTable(int schoolStart, int schoolEnd,
                              const RowFilter& rowFilter = RowFilter());
    //! The last day attendance is read up to: today, capped by schoolEnd and
    //! not before schoolStart (-1: no bound).
    static int AttendanceReadLimit(int schoolStart, int schoolEnd);
    //! The next window of seven days [start, end] from cursor; true for the
    //! last window. Consecutive windows share their boundary day.
    static bool NextAttendanceWindow(int& cursor, int schoolStart, int& start, int& end,
                                     int schoolEnd);
    //! Remembers that the rows (their number) of tableName that match
    //! condition (an SQL condition whose one parameter takes header) were
    //! written into the open update file; they are marked sent (oldcode =
    //! newcode) only once FinishUpdate has completed the file, by the same
    //! condition. Raises for a table that is no cache table.
    void NoteAttendanceSent(const XString& tableName, const char* condition, const XString& header,
                            int rows);
    //! Forgets the rows noted as sent (the update file was abandoned).
    void DiscardAttendanceMarks();
    //! Rows written into the open update file and not yet marked sent.
    int PendingAttendanceMarks() const { return pendingMarkCount; }

    // --- Members --------------------------------------------------------------------

    bool updateMode = false;
    XDateTime fileStartTime;
    XDateTime fileEndTime;
    XString exportSource;
    XString schoolName;
    XString nameFormat;
    XString dateFormat = "mm/dd/yyyy";
    XString timeFormat = "HH:NN:SS AA";
    XString dateTimeFormat = "mm/dd/yyyy HH:NN:SS AA";
    bool crsKeyInSecKey = false;
    bool verify = false;
    bool showInfo = false;
    bool gradesDontCreateSections = false;
    bool attendanceDoesntCreateDates = true;
    bool termsAreBins = false;
    //! The minversion pragma is written when this is not 0.0.0.0.
    XVersion minVersion;
    XString quotes;
    int maxExpectedTimeSlots = 0;
    int maxExpectedDays = 0;
    int maxExpectedPeriods = 0;
    int maxExpectedTerms = 0;
    int maxExpectedBins = 0;
    //! Custom fields of the run.
    SISExpCustomFieldList customFields;
    //! Further custom-field lists, each with its configuration file (owned).
    XVector<SISExpCustomFieldList> additionalCustomFieldLists;
    XString currentFileName;
    int filterConditionCount = 0;
    bool warnAttendanceHeaders = true;
    XString currentTitle;
    //! Attendance columns whose values are time-frame keys (sorted, owned).
    XVector<XString> timeFrameHeaderNames;
    //! Attendance columns whose values are period, section or time-slot keys.
    XVector<XString> periodHeaderNames;
    XString attendanceTable;
    //! Output columns of the current table, in output order (owned).
    XVector<ExportColumn> columns;
    //! The column whose value is being produced; valid only inside WriteTable.
    ExportColumn* currentColumn = nullptr;
    //! The file the current table is written to; valid only inside WriteTable
    //! (CustomValueCommand may write fields to it).
    XTextFile* currentOutput = nullptr;
    //! Headers of the run in creation order (owned).
    XVector<SISExpHeader> headers;
    SISExpHeader* currentHeader = nullptr;
    XSpec masterFile;
    XSpec masterFolder;
    XSpec securityFile;
    XSpec globalFolder;
    XString overlapDays;
    //! The attendance cache; opened by SetAttendanceDatabase.
    sqlite::Database cache;

private:
    void WriteTableRows(XTextFile& out, const RowFilter& filter, int& lines);
    //! The row statements of a cache table, prepared on first use.
    void PrepareRowStatements(const XString& tableName);
    //! Finalizes the prepared statements so that the cache can be closed.
    void ReleaseCacheStatements();
    //! What makes the open cache unusable: damaged pages, or a cache table of
    //! another shape; empty when it is sound. Raises for other failures.
    XString CacheDamage();
    //! Closes the cache and renames the file at path (and its journal) to
    //! "<name>.damaged-<stamp>", logging reason as a Warning.
    void SetCacheAside(const XSpec& path, const XString& reason);
    //! Marks the rows noted as sent in one transaction; called once the update
    //! file is complete. A failure is logged: those rows stay due.
    void MarkAttendanceSent();
    //! Applies the header mapping to one value of an attendance record;
    //! upperName is headerName in capitals.
    struct AttendanceRecord;
    void MapAttendanceValue(AttendanceRecord& record, const XString& headerName,
                            const XString& upperName, const XString& value);
    void WarnAttendanceHeader(const XString& message);
    //! Refreshes newcode (and the flags) of one cached row, inserting the row
    //! when it is new and code is not empty. Values are stored exactly as
    //! given. Returns the rows changed (1 or 0); raises when the write fails.
    int WriteAttendanceRow(const char* header, const XString& tableName, const char* stdkey,
                           int date, const char* key, const char* code, const char* reason,
                           const char* excused, const char* absent, const char* tardy,
                           const char* truant, const char* discipline);

    // Declared after cache: statements are finalized before it closes.
    XString rowStatementTable;
    std::unique_ptr<sqlite::Query> upsertRowQuery;
    std::unique_ptr<sqlite::Query> updateRowQuery;
    //! Per row statement, a bit per parameter (1 << index) that holds the
    //! empty literal, which a later empty value keeps instead of binding again.
    std::uint32_t upsertRowEmpty = 0;
    std::uint32_t updateRowEmpty = 0;
    //! The rows written into the open update file: per table and header, the
    //! condition that found them.
    struct PendingMark {
        XString table;
        XString condition;
        XString header;
    };
    std::vector<PendingMark> pendingMarks;
    int pendingMarkCount = 0;
    //! The date text of the attendance row read last, and its date.
    bool lastAttendanceDateKnown = false;
    XString lastAttendanceDateText;
    int lastAttendanceDate = -1;
    //! The update file's final name while it is written under a temporary one.
    XSpec updateFileFinal;
    XSpec updateFileTemp;
};
