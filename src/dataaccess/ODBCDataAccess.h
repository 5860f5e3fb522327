// ODBCDataAccess: the query model, the connection and the record readers of
// the export task chain.
//
// The fourth class of TaskBase <- HDEWriter <- DataAccessBase <- ODBCDataAccess.
// The engine describes each read as a query model (AddTable, AddField,
// AddCondition, AddOrder), the table writer runs it (OpenTable, through
// RunBuiltQueryResult) and walks its records (GetFirstRecord, GetNextRecord)
// while the value functions read the selected fields (GetFieldText and the
// other readers, found by their position in the select list). The connection
// is opened with the connection string of the detected database type; every
// failure of the database layer becomes an XException whose text is
// ComErrorText, and no password reaches a log line or an error text.
//
// The ODBC prefix marks a data-access class, as X marks the foundation and
// SIS the framework: the class serves the MS Access provider as well as ODBC.
#pragma once

#include "AdoComError.h"
#include "AdoConnection.h"
#include "AdoRecordset.h"
#include "AdoVariant.h"
#include "DataAccessBase.h"
#include "ODBCDatabaseType.h"
#include "ODBCProbe.h"
#include "ODBCQuery.h"
#include "ODBCTableNames.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class ODBCDataAccess : public DataAccessBase {
    Q_OBJECT

public:
    //! Option bit: AddTable and AddField probe the database before accepting a
    //! table or field (the engine passes 3).
    enum { CheckExistence = 0x02 };
    //! Result codes of RunQuery besides 0: an Oracle connection lost or timed out.
    enum { ConnectionLost = 1629, ConnectionTimedOut = 12170 };

    explicit ODBCDataAccess(int options);
    ~ODBCDataAccess() override;

    // --- Query model ------------------------------------------------------------

    //! Adds a table written as sqlName (name when sqlName is empty), probed as
    //! name, qualified by alias (the SQL name when alias is empty). On MySQL
    //! both names are replaced by the name the database stores (StoredTableName).
    //! With the existence check a missing table gives null and a level-8 line,
    //! or, when required, raises "Table does not exist : <name>".
    ODBCTable* AddTable(const XString& sqlName, const XString& name, const XString& alias,
                        bool required);
    //! Adds a selected field of table; its sequence is its select-list position.
    //! A null table gives "Table was NULL when searching for: <name>"; with the
    //! existence check a missing field gives "Field does not exist : <name> in
    //! table <table>". Either raises when required, else gives null.
    ODBCField* AddField(DataAccessTable* table, const XString& name, bool required) override;
    //! A field that is only a condition operand: not selected, not read back.
    ODBCField* CreateField(ODBCTable* table, const XString& name);
    //! Value condition: field op value, value being literal SQL (quoted by the
    //! caller; dates from SQLDate). A null field raises.
    ODBCCondition* AddCondition(ODBCField* field, const XString& conjunction, const XString& op,
                                const XString& value);
    //! Join condition: left op right. A null operand raises.
    ODBCCondition* AddCondition(ODBCField* left, ODBCField* right, const XString& conjunction,
                                const XString& op);
    //! Ascending sort on field; a null field raises.
    void AddOrder(ODBCField* field);
    //! Takes the last condition out of the query.
    void RemoveLastCondition();

    //! Replaces the date window of the attendance query: conditions
    //! changeDateField >= start and <= end (0 or -1: no bound). Raises when no
    //! change-date field is set.
    void FilterAttendance(int startDate, int endDate) override;
    //! Forgets the change-date field and the window's condition count.
    void ResetAttendanceFilter() override;
    //! Empties the query model (and forgets the change-date field, which
    //! belonged to it).
    void ClearQuery() override;
    //! The SQL text of the model (trace lines at level 9).
    XString BuildQuery() override;
    //! The date literal of day number date for type (0: the current type).
    virtual XString SQLDate(int date, int type = 0);

    const ODBCQuery& Query() const { return query_; }

    // --- Connection ---------------------------------------------------------------

    //! Name of the current database type.
    XString DatabaseTypeName() const { return ::DatabaseTypeName(databaseType); }
    //! The connection string of the current type (ODBCConnectionString::Build).
    virtual XString BuildConnectionString(const XString& dataSource, const char* user,
                                          const char* password);
    //! The connection string of the current type for a database file.
    XString BuildConnectionStringFromFile(const char* databaseFile, const XString& user,
                                          const XString& password);
    //! Connects read-only with the time-outs of DataAccessBase, closing an open
    //! connection first. Throws XException with ComErrorText on failure.
    void OpenConnection(const XString& connectionString);
    void Reconnect() override { OpenConnection(connectionString); }
    bool IsConnected() const;
    //! Closes the connection when it is open.
    void CloseConnection();
    //! ODBCConnectionString::MaskPassword.
    static XString MaskPassword(const XString& text);
    //! The end of a run: disconnects (unless keepConnectionOpen), saves the state
    //! file, drops the headers, reports "Export complete." and closes the progress.
    void EndExtraction() override;

    // --- Running queries -----------------------------------------------------------

    //! Runs query on a client-side static cursor, replacing the current result.
    //! Returns 0, or ConnectionLost / ConnectionTimedOut for a lost Oracle
    //! connection; throws XException "While executing query: <ComErrorText>".
    int RunQuery(const XString& query);
    bool RunBuiltQuery() override;
    int RunBuiltQueryResult() override;
    void CloseQuery() override;
    int GetRecordCount() override;
    //! The first and next record: true when positioned on a record, false at
    //! the end and without a current result. A date column that held zero
    //! dates (0000-00-00, or a zero month or day: they read as no date, like
    //! NULL) gets one level-4 warning per run naming the table, the column
    //! and the number of such values, when its result has been read to the
    //! end, is closed or is replaced by the next query; the number is that
    //! of the first result in which the column held any. A record that cannot be read
    //! (the connection lost while rows stream in, say) throws XException
    //! "While reading records: <ComErrorText>": a failed read never looks
    //! like the end of the records.
    bool GetFirstRecord() override;
    bool GetNextRecord() override;

    // --- Field readers ----------------------------------------------------------------
    // Readers raise XException "<ComErrorText> Field Status: <status text>" (code:
    // the field status) when the field cannot be read, such as a field the
    // result does not have or no current record.

    XString GetFieldValue(DataAccessField* field) override;
    XString GetFieldText(DataAccessField* field) override;
    XString GetFieldLine(DataAccessField* field) override;
    XBuffer GetFieldBytes(DataAccessField* field) override;
    int GetFieldDate(DataAccessField* field) override;
    XDateTime GetFieldDateTime(DataAccessField* field) override;
    int GetFieldTime(DataAccessField* field) override;
    int GetFieldInt(DataAccessField* field) override;
    unsigned GetFieldNumber(DataAccessField* field) override;
    float GetFieldFloat(DataAccessField* field) override;
    double GetFieldDouble(DataAccessField* field) override;
    bool GetFieldBool(DataAccessField* field) override;
    XString GetFieldFlagText(DataAccessField* field) override;
    bool IsFieldNull(DataAccessField* field) override;
    XString GetFieldTextZeroEmpty(DataAccessField* field) override;
    XString GetFieldTextNAEmpty(DataAccessField* field) override;
    XString GetFieldCleanText(DataAccessField* field) override;
    int GetFieldDateOrNone(DataAccessField* field) override;

    //! Emits writeError with key "Error" and "<subject>: <text>".
    virtual void ReportError(const XString& subject, const XString& text);
    //! The error text of a failure of the database layer (ODBCValue::ComErrorText
    //! with the errors of connection, when given); its COM line is logged at level 8.
    XString ComErrorText(const AdoConnection* connection, const AdoComError& error);

    // --- Schema probes ---------------------------------------------------------------
    // A probe has three answers: true (present), false (the database answered
    // that there is no such table or field, logged at level 8) or an
    // XException "The probe for <table or field> failed: <reason>" when the
    // probe itself failed (a lost connection, a time-out, a missing right),
    // so that a failure never passes for a missing table or field. A database
    // type without probes throws too. A probe statement that fails to open
    // means "absent" only when the driver says so with SQLSTATE 42S02 (no such
    // table or view) or 42S22 (no such column): the COUNT probes of Access,
    // which fail to open on a missing column, rely on their provider saying so.

    //! On MySQL: the name under which the connected database stores the table
    //! name stands for, found without regard to letter case (a database moved
    //! from a Windows server keeps the lower-case names that server gave its
    //! tables). The names are read from information_schema once per
    //! connection; a name the database does not list is returned unchanged, as
    //! is every name on other database types. Throws XException when the
    //! names cannot be read, or when several stored names differ only in case.
    XString StoredTableName(const XString& name);

    //! tableName is looked up with StoredTableName first.
    bool TableExists(const XString& tableName);
    //! tableName is the table's lookup name (looked up with StoredTableName). On MySQL the first
    //! column probe of a table reads the catalogue's list of its columns once for the connection
    //! and the probes of that table are answered from it (a column the list lacks is still
    //! confirmed with the table itself).
    bool FieldExists(const XString& tableName, const XString& fieldName);
    //! True when query can be opened; false on any failure, which it does not log.
    bool TrialQuery(const XString& query);

    // --- Members ---------------------------------------------------------------------

    //! The option word given to the constructor.
    int options;
    //! The database type (ODBCDatabaseType); 0 until the engine detects it.
    int databaseType = DBTypeNone;
    //! Names in double quotes in the SQL text (the engine sets both for Access).
    bool quoteFieldNames = false;
    bool quoteTableNames = false;
    //! The change-date field of the attendance query (not owned; part of the model).
    ODBCField* changeDateField = nullptr;
    //! The last connection string given to OpenConnection (unmasked; never logged).
    XString connectionString;
    //! When set, EndExtraction leaves the connection open.
    bool keepConnectionOpen = false;

private:
    // The value of field in the current record, or null for the empty result
    // (null field, dBase XBase, or a date overflow when overflowIsEmpty).
    const AdoVariant* FieldValue(DataAccessField* field, bool overflowIsEmpty = false);
    // Logs the level-4 line when a translator guessed an int.
    void NoteGuessedInt(bool guessed);
    // Opens a probe on its own forward-only recordset and judges it; throws
    // AdoComError when it cannot be opened and XException when its records
    // cannot be read.
    bool RunProbe(const XString& query, ODBCProbe::Test test, bool fieldLines);
    // Runs probe (its fallback, its confirmation) and gives the answer of
    // TableExists and FieldExists; subject names the object in the failure.
    bool AnswerProbe(const ODBCProbe& probe, const XString& subject, bool fieldLines);
    // Runs body, a probe's statements; turns a failure into the probe's
    // answer (false when the database said the object does not exist) or its
    // XException naming subject.
    template <class Body> bool Probing(const XString& subject, Body body);
    // The columns of tableName as the column probe's catalogue lists them
    // (ODBCProbe::ColumnKey of each), read with listQuery once per connection.
    // Null when one of them is not a plain name, so that the list cannot
    // answer for the table. Throws AdoComError or XException as RunProbe.
    const std::vector<std::string>* ListedColumns(const XString& tableName,
                                                  const XString& listQuery);
    // True when errors say that a table or column does not exist.
    static bool NamesMissingObject(const std::vector<AdoError>& errors);
    // A current result that records can be read from.
    bool HasOpenResult() const;
    // Logs and throws the XException of a failed move through the records.
    [[noreturn]] void ThrowReadError(const char* operation, const AdoComError& error);

    // Logs a warning for each column in which the current result read zero
    // dates, once per column and run.
    void ReportZeroDates();
    // StoredTableName for a table entering the model (see AddTable).
    XString TableNameForModel(const XString& name);
    // Reads the table names of the connected database into tableNames_.
    void ReadTableNames();

    ODBCQuery query_;
    // The table names of the current connection; read at the first lookup.
    ODBCTableNames tableNames_;
    std::unique_ptr<AdoConnection> connection_;
    std::unique_ptr<AdoRecordset> recordset_;
    // The columns (table.column, lower case) whose zero dates were reported.
    std::set<std::string> zeroDateColumns_;
    AdoVariant value_;
    // ListedColumns' lists of the open connection, by table name; a table
    // whose list cannot answer is kept with comparable false.
    struct ColumnList {
        bool comparable = true;
        std::vector<std::string> keys; // sorted
    };
    std::map<std::string, ColumnList> columnLists_;
};
