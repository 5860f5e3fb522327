// DataAccessBase: the data-access layer of the export task chain.
//
// The third class of TaskBase <- HDEWriter <- DataAccessBase <- ODBCDataAccess.
// It gives the table writer OpenTable (run the current query, with a
// reconnect-and-retry rule and one readable error for any failure), the
// export of changed attendance from the cache, and the value formatters:
// value functions of output columns that read the writer's current column
// (its source field) and return the text to write. The database itself is reached through the
// abstract readers and query operations below, which ODBCDataAccess implements.
#pragma once

#include "DataAccessField.h"
#include "DataAccessTable.h"
#include "HDEWriter.h"
#include "XBuffer.h"
#include "XDate.h"
#include "XString.h"
#include "XVector.h"

struct CachedAttendanceKind;

class DataAccessBase : public HDEWriter {
    Q_OBJECT

public:
    DataAccessBase();
    ~DataAccessBase() override;

    // --- Table opening ---------------------------------------------------------

    //! Runs the current query (when run is true) up to retryCount times,
    //! reconnecting after each try that reports a lost connection, and logs its
    //! record count. Returns true when it ran; false (after "Open table <title>
    //! failed, skipping.") when run is false or every try failed. A failure
    //! while building or running the query is raised as "Failed with error
    //! [<text>] while parsing query: <sql>".
    bool OpenTable(bool run) override;
    //! The data source name (dataSourceName). The slot keeps the name it has
    //! from the dBase types, which read this text as their folder.
    XString DataFolder() override { return dataSourceName; }

    // --- Query and record operations, given by the database classes ---------------

    //! BuildQuery, then RunQuery: true / the result code (0 success, 1629 or
    //! 12170 for a lost connection).
    virtual bool RunBuiltQuery() = 0;
    virtual int RunBuiltQueryResult() = 0;
    //! Opens the connection again with the last connection string.
    virtual void Reconnect() = 0;
    //! Clears the query model and closes the current result.
    virtual void CloseQuery() = 0;
    //! Number of records of the current result (counted by walking when the
    //! driver cannot tell); logs it.
    virtual int GetRecordCount() = 0;
    //! Adds a selected field of table to the query model; null when the field
    //! is missing and not required (a required one raises).
    virtual DataAccessField* AddField(DataAccessTable* table, const XString& name,
                                      bool required) = 0;

    // --- Field readers (a null field gives the empty result) ----------------------

    //! The value as text, untrimmed.
    virtual XString GetFieldValue(DataAccessField* field) = 0;
    //! The value as text, trimmed, every TAB removed.
    virtual XString GetFieldText(DataAccessField* field) = 0;
    //! GetFieldText trimmed again, TAB, CR and LF replaced by blanks.
    virtual XString GetFieldLine(DataAccessField* field) = 0;
    //! The bytes of a binary (or long) value; empty for NULL.
    virtual XBuffer GetFieldBytes(DataAccessField* field) = 0;
    //! Day number of a date value; -1 for none.
    virtual int GetFieldDate(DataAccessField* field) = 0;
    virtual XDateTime GetFieldDateTime(DataAccessField* field) = 0;
    //! Milliseconds since midnight; -1 for none.
    virtual int GetFieldTime(DataAccessField* field) = 0;
    virtual int GetFieldInt(DataAccessField* field) = 0;
    virtual unsigned GetFieldNumber(DataAccessField* field) = 0;
    virtual float GetFieldFloat(DataAccessField* field) = 0;
    virtual double GetFieldDouble(DataAccessField* field) = 0;
    virtual bool GetFieldBool(DataAccessField* field) = 0;
    //! "1" or "0" by GetFieldBool; "" for a null field.
    virtual XString GetFieldFlagText(DataAccessField* field) = 0;
    //! True for a null field or a NULL value.
    virtual bool IsFieldNull(DataAccessField* field) = 0;
    //! GetFieldText, but exactly "0" / "N/A" gives "".
    virtual XString GetFieldTextZeroEmpty(DataAccessField* field) = 0;
    virtual XString GetFieldTextNAEmpty(DataAccessField* field) = 0;
    //! As GetFieldLine.
    virtual XString GetFieldCleanText(DataAccessField* field) = 0;
    //! GetFieldDate, but 1 January 1900 (a common placeholder) gives -1.
    virtual int GetFieldDateOrNone(DataAccessField* field) = 0;

    // --- Attendance from the cache ---------------------------------------------------
    // The rows of the cache whose newcode differs from the code last sent go
    // into the open update file, one block per header name; each row is
    // marked sent once the update file is complete (FinishUpdate).

    //! CreateAttendanceFromDB.
    void ExportCachedAttendance() override;
    //! The daily, then the period attendance.
    virtual void CreateAttendanceFromDB();
    virtual void CreateStudentDailyAttendanceFromDB();
    virtual void CreateStudentPeriodAttendanceFromDB();

    // --- Value formatters of the current column -------------------------------------
    // Each reads the source field of the writer's current column and returns ""
    // when there is no current column. "Text" is GetFieldText of that field.

    //! Text with each TAB, CR and LF replaced by a blank.
    virtual XString ColumnText();
    //! Text as read (trimmed).
    virtual XString ColumnTrimmedText();
    virtual XString ColumnUpperText();
    //! ColumnText in double quotes (no escaping).
    virtual XString ColumnQuotedText();
    //! ColumnText, but exactly "0" gives "".
    virtual XString ColumnTextZeroEmpty();
    //! text, but exactly "0" gives "".
    virtual XString TextZeroEmpty(const XString& text);
    //! ColumnTextZeroEmpty into result.
    virtual void ColumnTextZeroEmpty(XString& result);
    //! ColumnText, but exactly "N/A" gives "".
    virtual XString ColumnTextNAEmpty();
    //! ColumnTextNAEmpty laid out as a phone number; a number that cannot be laid
    //! out is logged at level 7 and written as it is.
    virtual XString ColumnPhoneNumber();
    //! ColumnText with CR and LF replaced by blanks.
    virtual XString ColumnNote();
    //! ColumnText with TAB, CR and LF replaced by blanks.
    virtual XString ColumnLine();
    //! text with TAB, CR and LF replaced by blanks.
    virtual XString TextLine(const XString& text);
    //! GetFieldDouble with 2 decimals.
    virtual XString ColumnAmount();
    //! GetFieldDate in the writer's dateFormat ("" for no date).
    virtual XString ColumnDate();
    //! The date of field (the current one when null) in dateFormat; 1 January
    //! 1900 gives "".
    virtual XString FieldDateSkip1900(DataAccessField* field = nullptr);
    virtual XString ColumnDateSkip1900();
    //! As FieldDateSkip1900, but day numbers 0 (1600-01-01), 109571
    //! (1899-12-30), 109573 (1900-01-01) and -1 all give "".
    virtual XString FieldDateSkipPlaceholders(DataAccessField* field = nullptr);
    virtual XString ColumnDateSkipPlaceholders();
    //! ColumnDate, but exactly "0" gives "".
    virtual XString ColumnDateZeroEmpty();
    //! GetFieldTime in the writer's timeFormat.
    virtual XString ColumnTime();
    //! GetFieldDateTime in the writer's dateTimeFormat.
    virtual XString ColumnDateTime();
    //! GetFieldInt in decimal.
    virtual XString ColumnInt();
    //! ColumnInt, but "0" gives "".
    virtual XString ColumnIntZeroEmpty();
    //! GetFieldBool of field (the current one when null).
    virtual bool FieldBool(DataAccessField* field = nullptr);
    //! "Yes" for true, else "No".
    virtual XString YesNo(bool value);
    //! "Yes"/"No" by the current field's bool.
    virtual XString ColumnYesNo();
    //! "No" when the current field's bool is true, else "Yes".
    virtual XString ColumnNoYes();
    virtual XString FieldNoYes(DataAccessField* field);
    //! "Yes" for true, else "".
    virtual XString YesOrEmpty(bool value);
    virtual XString ColumnYesOrEmpty();
    virtual XString FieldYesOrEmpty(DataAccessField* field);
    //! "1" when the current field's bool is true, else "0".
    virtual XString ColumnFlag();
    //! ColumnText read as a yes/no answer: "1", "0" or "" (DataAccessText::YesNoFlag).
    virtual XString ColumnYesNoFlag();
    virtual XString FieldYesNoFlag(DataAccessField* field);
    //! GetFieldDouble truncated toward zero, in decimal.
    virtual XString ColumnTruncatedNumber();
    //! GetFieldDouble with "%f" (6 decimals).
    virtual XString ColumnDecimal();
    //! GetFieldFloat of field (the current one when null) without decimals.
    virtual XString FieldWholeFloat(DataAccessField* field = nullptr);
    virtual XString ColumnWholeFloat();
    //! ColumnText as an activity word (DataAccessText::ActivityWord).
    virtual XString ColumnActivityWord();
    //! GetFieldInt of field in decimal, but "0" gives "".
    virtual XString FieldIntZeroEmpty(DataAccessField* field);
    //! "gs_" + text, and "gs_" + ColumnText.
    virtual XString GsPrefixed(const XString& text);
    virtual XString ColumnGsPrefixed();

    // --- Members --------------------------------------------------------------------

    //! How many times OpenTable runs a query that reports a lost connection.
    int retryCount = 1;
    //! Seconds for a login and for a statement; the engine sets 100 each.
    int connectionTimeout = 15;
    int commandTimeout = 30;
    //! The ODBC data source name of the run (the "dsn" parameter); empty for
    //! an MS Access folder. The state file records it as LastDSN.
    XString dataSourceName;

protected:
    //! The source field of the current column; null when there is none.
    DataAccessField* CurrentField() const;
    //! A date in the writer's dateFormat; -1 gives "".
    XString FormatWriterDate(int date) const;

private:
    void ExportCachedAttendanceKind(const CachedAttendanceKind& kind,
                                    XVector<XString>& headerNames);
};
