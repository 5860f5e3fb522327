// ODBCDataAccess: query model operations, connection, queries, readers and probes.
#include "ODBCDataAccess.h"

#include "DataAccessText.h"
#include "ODBCConnectionString.h"
#include "ODBCQueryBuilder.h"
#include "ODBCValue.h"
#include "XException.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <utility>

// The connection object exists for the whole life of the instance. A recordset exists only from
// RunQuery until CloseQuery or the next query.
ODBCDataAccess::ODBCDataAccess(int options)
    : options(options), connection_(std::make_unique<AdoConnection>()) {}

ODBCDataAccess::~ODBCDataAccess() {
    // The result goes before the connection it was read from.
    recordset_.reset();
    connection_.reset();
}

// --- Query model -----------------------------------------------------------------

ODBCTable* ODBCDataAccess::AddTable(const XString& sqlName, const XString& givenName,
                                    const XString& alias, bool required) {
    // The given name is mapped to its stored spelling first, so the existence check and the model
    // both use the same name.
    const XString name = TableNameForModel(givenName);
    // With CheckExistence set, a missing table throws when required. Otherwise it is logged and
    // null is returned, which callers of an optional table must handle.
    if ((options & CheckExistence) && !TableExists(name)) {
        const XString message = "Table does not exist : " + name;
        if (required)
            LogAndThrow(2, message, "ODBCDataAccess::AddTable");
        Log(8, message, "ODBCDataAccess::AddTable");
        return nullptr;
    }
    // An empty sqlName is passed through as it is, without a lookup.
    return query_.AddTable(sqlName.isEmpty() ? sqlName : TableNameForModel(sqlName), name, alias);
}

XString ODBCDataAccess::TableNameForModel(const XString& name) {
    // With the existence check on, any error from the name lookup reaches the caller unchanged.
    if (options & CheckExistence)
        return StoredTableName(name);
    try {
        return StoredTableName(name);
    } catch (const XException& e) {
        // Names that were read but do not tell the tables apart are always an
        // error. Without the existence check a model is built without asking
        // the database: a list that could not be read leaves the name as
        // given, and the statement reports whatever keeps the database from
        // answering.
        if (tableNames_.IsRead())
            throw;
        Log(8, "Table " + name + " taken as given: " + e.what());
        return name;
    }
}

ODBCField* ODBCDataAccess::AddField(DataAccessTable* table, const XString& name, bool required) {
    // dynamic_cast gives null both for a null table and for a table that is not an ODBCTable, and
    // either case takes the "Table was NULL" path.
    auto* odbcTable = dynamic_cast<ODBCTable*>(table);
    if (!odbcTable) {
        const XString message = "Table was NULL when searching for: " + name;
        if (required)
            LogAndThrow(2, message, "ODBCDataAccess::AddField");
        Log(8, message, "ODBCDataAccess::AddField");
        return nullptr;
    }
    // The probe uses the table's lookupName, while the message names its sqlName.
    if ((options & CheckExistence) && !FieldExists(odbcTable->lookupName, name)) {
        const XString message =
            "Field does not exist : " + name + " in table " + odbcTable->sqlName;
        // A required field is logged at level 2 and then thrown with the "Required" prefix. An
        // optional field is logged at level 8 and gives null.
        Log(required ? 2 : 8, message, "ODBCDataAccess::AddField");
        if (required)
            LogAndThrow(2, "Required " + message, "ODBCDataAccess::AddField");
        return nullptr;
    }
    return query_.AddField(odbcTable, name);
}

ODBCField* ODBCDataAccess::CreateField(ODBCTable* table, const XString& name) {
    // Unlike AddField, this runs no existence probe and does not check the table for null.
    return query_.AddOperandField(table, name);
}

ODBCCondition* ODBCDataAccess::AddCondition(ODBCField* field, const XString& conjunction,
                                            const XString& op, const XString& value) {
    if (!field)
        LogAndThrow(2, "Primary field NULL in XODBC::AddCondition.",
                    "ODBCDataAccess::AddCondition");
    return query_.AddCondition(field, conjunction, op, value);
}

ODBCCondition* ODBCDataAccess::AddCondition(ODBCField* left, ODBCField* right,
                                            const XString& conjunction, const XString& op) {
    if (!left)
        LogAndThrow(2, "Primary field NULL in XODBC::AddCondition.",
                    "ODBCDataAccess::AddCondition");
    if (!right)
        LogAndThrow(2, "Second field with " + left->name + "is NULL in XODBC::AddCondition.",
                    "ODBCDataAccess::AddCondition");
    // Both operands are checked before the join is added, so the model never holds a join with a
    // null side.
    return query_.AddJoin(left, right, conjunction, op);
}

void ODBCDataAccess::AddOrder(ODBCField* field) {
    if (!field)
        LogAndThrow(2, "Field NULL in ODBC::AddOrder.");
    query_.AddOrder(field);
}

void ODBCDataAccess::RemoveLastCondition() {
    query_.RemoveLastCondition();
}

void ODBCDataAccess::FilterAttendance(int startDate, int endDate) {
    if (!changeDateField)
        LogAndThrow(5, "FilterAttendance: There is no change date set! So cannot filter.");
    // This removes the conditions the previous call added, and it relies on them still being the
    // last conditions in the model.
    for (; filterConditionCount > 0; --filterConditionCount)
        RemoveLastCondition();
    // Both -1 and 0 mean no bound. For example, FilterAttendance(0, d) adds only the "<="
    // condition and leaves the count at 1.
    if (startDate != -1 && startDate != 0) {
        AddCondition(changeDateField, "AND", ">=", SQLDate(startDate, 0));
        ++filterConditionCount;
    }
    if (endDate != -1 && endDate != 0) {
        AddCondition(changeDateField, "AND", "<=", SQLDate(endDate, 0));
        ++filterConditionCount;
    }
}

void ODBCDataAccess::ResetAttendanceFilter() {
    // The conditions already added stay in the model. Only the field and the count are forgotten,
    // so a later FilterAttendance removes nothing.
    changeDateField = nullptr;
    filterConditionCount = 0;
}

void ODBCDataAccess::ClearQuery() {
    query_.Clear();
    // Both pointed into the model just deleted.
    changeDateField = nullptr;
    filterConditionCount = 0;
}

XString ODBCDataAccess::BuildQuery() {
    // The XBase type takes a single table only, and the check is made before any SQL is built.
    if (databaseType == DBTypeDBaseXBase && query_.Tables().count() > 1)
        LogAndThrow(8, "Cannot use more than 1 table in XBase query");
    // The builder receives the quoting flags, the data folder and a callback that logs each line
    // it reports at level 9.
    return ODBCQueryBuilder::BuildQuery(query_, databaseType, {quoteFieldNames, quoteTableNames},
                                        DataFolder(),
                                        [this](const XString& line) { Log(9, line); });
}

XString ODBCDataAccess::SQLDate(int date, int type) {
    // A type of 0 means the database type of this connection, so callers can ask for another
    // type's date form by passing its id.
    return ODBCQueryBuilder::SQLDate(date, type == 0 ? databaseType : type, dateFormat);
}

// --- Connection ---------------------------------------------------------------------

XString ODBCDataAccess::BuildConnectionString(const XString& dataSource, const char* user,
                                              const char* password) {
    Log(8, "Build Connection String for: " + DatabaseTypeName());
    // The XBase and FoxPro DBF types get one extra log line; every type then goes through the same
    // builder.
    if (databaseType == DBTypeDBaseXBase)
        Log(8, DatabaseTypeName());
    else if (databaseType == DBTypeFoxProDBF)
        Log(8, "Build Connection String: Fox Pro DBF Driver");
    try {
        // Errors from the builder are logged at level 8 and rethrown unchanged.
        return ODBCConnectionString::Build(databaseType, dataSource, user, password, DataFolder());
    } catch (const XException& e) {
        Log(8, e.what());
        throw;
    }
}

XString ODBCDataAccess::BuildConnectionStringFromFile(const char* databaseFile, const XString& user,
                                                      const XString& password) {
    XString text;
    try {
        text = ODBCConnectionString::BuildFromFile(databaseType, databaseFile, user, password);
    } catch (const XException& e) {
        Log(8, e.what());
        throw;
    }
    // Even the most detailed log level never shows the password.
    const XString masked = MaskPassword(text);
    Log(9, "Connection String From File:" + masked);
    Log(8, "Connection String From File:" + masked);
    return text;
}

void ODBCDataAccess::OpenConnection(const XString& text) {
    // Reopening closes the current connection first, which also drops the cached table and column
    // lists.
    if (IsConnected())
        CloseConnection();
    // The XBase type returns here without connecting, and connectionString keeps its previous
    // value.
    if (databaseType == DBTypeDBaseXBase) {
        Log(7, "ODBCDataAccess::OpenConnection - Could not connect need to define USE_XBASE");
        return;
    }
    connectionString = text;
    // Another connection may reach another database.
    tableNames_.Clear();
    columnLists_.clear();
    try {
        // Mode and both timeouts are set before Open, because ADO takes the mode from the
        // connection as it is opened.
        connection_->SetMode(AdoConnection::adModeRead);
        Log(8, "Open in Read Only Access Mode.");
        connection_->SetConnectionTimeout(connectionTimeout);
        connection_->SetCommandTimeout(commandTimeout);
        connection_->Open(text.toUtf8());
        Log(8, "Connected to data source.");
    } catch (const AdoComError& e) {
        // A COM error is converted into an XException carrying the driver's error text;
        // ComErrorText also logs the raw line.
        throw XException(ComErrorText(connection_.get(), e).c_str());
    }
}

bool ODBCDataAccess::IsConnected() const {
    return connection_->State() == adStateOpen;
}

void ODBCDataAccess::CloseConnection() {
    // For the XBase type the caches are left untouched, since no connection was ever opened.
    if (databaseType == DBTypeDBaseXBase) {
        Log(7, "Disconnect: Xbase not defined!");
        return;
    }
    tableNames_.Clear();
    columnLists_.clear();
    try {
        // Close is called only on an open connection, so closing twice, or closing without ever
        // opening, raises nothing.
        if (connection_->State() == adStateOpen)
            connection_->Close();
    } catch (const AdoComError& e) {
        throw XException(ComErrorText(connection_.get(), e).c_str());
    }
}

XString ODBCDataAccess::MaskPassword(const XString& text) {
    return ODBCConnectionString::MaskPassword(text);
}

void ODBCDataAccess::EndExtraction() {
    Log(7, "Finished Extraction");
    Log(8, "Finishing Import");
    // With keepConnectionOpen the connection survives the extraction, and the next run can use it
    // without reopening.
    if (!keepConnectionOpen) {
        Log(8, "Disconnecting");
        CloseConnection();
    }
    Log(8, "Saving Bridge Config");
    SaveBridgeState();
    Log(8, "Clearing Run Data");
    currentHeader = nullptr;
    headers.deleteAll();
    Log(5, "Export complete.");
    // The progress signals go out in order: "end_progress" first and "bridge_complete" last, each
    // with -1.
    emit writeProgress("end_progress", -1);
    Log(8, "End Extract Log");
    Log(8, "Extract Log Ended");
    emit writeProgress("bridge_complete", -1);
}

// --- Running queries -----------------------------------------------------------------

int ODBCDataAccess::RunQuery(const XString& query) {
    Log(8, "Running Query", "ODBCDataAccess::RunQuery");
    // The XBase type reports success without running anything.
    if (databaseType == DBTypeDBaseXBase)
        return 0;
    // Zero dates are counted per recordset, so those of the previous result are reported before
    // that result is destroyed.
    ReportZeroDates();
    // If Open fails below, recordset_ is left as a new recordset that was never opened, which
    // HasOpenResult treats as no result.
    recordset_.reset();
    recordset_ = std::make_unique<AdoRecordset>();
    Log(9, query);
    try {
        // A client-side static cursor gives RecordCount and lets MoveFirst go back to the start,
        // which both GetRecordCount and GetFirstRecord rely on.
        recordset_->SetCursorLocation(AdoRecordset::adUseClient);
        recordset_->SetCursorType(adOpenStatic);
        recordset_->Open(query.toUtf8(), *connection_, adOpenStatic);
        return 0;
    } catch (const AdoComError& e) {
        const XString text = ComErrorText(connection_.get(), e);
        Log(9, "RunQuery: While executing: " + query + ", " + text);
        // Errors whose text holds one of these ORA codes are returned as codes for the caller to
        // handle. Any other error throws with the query prefix.
        if (text.indexOf("ORA-03135") >= 0 || text.indexOf("ORA-03113") >= 0)
            return ConnectionLost;
        if (text.indexOf("ORA-12170") >= 0)
            return ConnectionTimedOut;
        throw XException(("While executing query: " + text).c_str());
    }
}

bool ODBCDataAccess::RunBuiltQuery() {
    // The result is true only when RunQuery returned 0; ConnectionLost and ConnectionTimedOut give
    // false.
    return RunQuery(BuildQuery()) == 0;
}

int ODBCDataAccess::RunBuiltQueryResult() {
    return RunQuery(BuildQuery());
}

void ODBCDataAccess::CloseQuery() {
    // Zero dates are reported while the recordset still holds their counts, before it is closed
    // and destroyed.
    ReportZeroDates();
    ClearQuery();
    if (recordset_ && recordset_->State() == adStateOpen)
        recordset_->Close();
    recordset_.reset();
}

int ODBCDataAccess::GetRecordCount() {
    if (databaseType == DBTypeDBaseXBase || !recordset_)
        return 0;
    // A value of -1 stands for a count the driver did not give, whether it answered -1 or raised
    // an error.
    long count = -1;
    try {
        count = recordset_->RecordCount();
    } catch (const AdoComError& e) {
        Log(8, "GetRecordCount: " + ComErrorText(connection_.get(), e));
        count = -1;
    }
    Log(8, "GetRecordCount: Finishing Getting Record Count.");
    Log(8, "GetRecordCount: Validating RecordCount.");
    // The manual count walks every row. With 3 rows, GetFirstRecord is true and GetNextRecord then
    // returns true, true, false, so the loop runs 3 times. The walk leaves the cursor at the end,
    // so readers must start again with GetFirstRecord.
    if (count == -1) {
        Log(8, "GetRecordCount: Lets determine record count manually.");
        count = 0;
        if (GetFirstRecord()) {
            bool more;
            do {
                more = GetNextRecord();
                ++count;
            } while (more);
        }
    } else {
        Log(8, "GetRecordCount: Driver supports RecordCount");
    }
    Log(8, "GetRecordCount: Found Record Count of " + XString(static_cast<int>(count)));
    return static_cast<int>(count);
}

bool ODBCDataAccess::HasOpenResult() const {
    return databaseType != DBTypeDBaseXBase && recordset_ && recordset_->State() == adStateOpen;
}

void ODBCDataAccess::ThrowReadError(const char* operation, const AdoComError& error) {
    Log(8, XString(operation) + " Error: " + XString::fromUtf8(error.Description().c_str()));
    // A failed move is a lost record, never the end of the result.
    throw XException(("While reading records: " + ComErrorText(connection_.get(), error)).c_str());
}

bool ODBCDataAccess::GetFirstRecord() {
    if (!HasOpenResult())
        return false;
    try {
        // EOF and BOF together mean an empty result, and MoveFirst on an empty result would raise
        // an error.
        if (recordset_->IsEOF() && recordset_->IsBOF())
            return false;
        recordset_->MoveFirst();
        return !recordset_->IsEOF();
    } catch (const AdoComError& e) {
        ThrowReadError("GetFirstRecord", e);
    }
}

bool ODBCDataAccess::GetNextRecord() {
    if (!HasOpenResult())
        return false;
    try {
        // A call made at the end gives false without moving, so further calls after the end just
        // keep returning false.
        if (recordset_->IsEOF())
            return false;
        recordset_->MoveNext();
        if (!recordset_->IsEOF())
            return true;
    } catch (const AdoComError& e) {
        ThrowReadError("GetNextRecord", e);
    }
    // This is reached only when a move ends the result, so zero dates are reported once the whole
    // result has been read.
    ReportZeroDates();
    return false;
}

void ODBCDataAccess::ReportZeroDates() {
    if (!recordset_ || recordset_->State() != adStateOpen)
        return;
    const long columns = recordset_->FieldCount();
    for (long c = 0; c < columns; ++c) {
        // ZeroDates gives, per column, how many zero dates were read as no date.
        const long count = recordset_->ZeroDates(c);
        if (count == 0)
            continue;
        const AdoField field = recordset_->Field(c);
        const XString column = XString::fromUtf8(field.Name().c_str());
        const XString table = XString::fromUtf8(field.TableName().c_str());
        // The lower-case "table.column" key stays in the set for the life of the object, so each
        // column is reported once, even across queries. insert returns false in second for a key
        // already seen.
        if (!zeroDateColumns_.insert((table.lower() + "." + column.lower()).c_str()).second)
            continue;
        Log(4,
            XString::format("Column %s of table %s holds %ld zero date%s (0000-00-00, or a "
                            "zero month or day), read as no date.",
                            column.c_str(), table.isEmpty() ? "?" : table.c_str(), count,
                            count == 1 ? "" : "s"),
            "ODBCDataAccess::ReportZeroDates");
    }
}

// --- Field readers ------------------------------------------------------------------------

const AdoVariant* ODBCDataAccess::FieldValue(DataAccessField* field, bool overflowIsEmpty) {
    if (!field || databaseType == DBTypeDBaseXBase)
        return nullptr;
    // Every field handed out by this class is an ODBCField.
    auto* odbcField = static_cast<ODBCField*>(field);
    int status = adFieldOK;
    try {
        // A missing recordset is raised as the closed-object COM error, so that it takes the same
        // catch path and message as a driver error.
        if (!recordset_)
            throw AdoComError(ADO_E_OBJECT_CLOSED, "ADODB.Recordset",
                              AdoComError::MessageFor(ADO_E_OBJECT_CLOSED));
        const AdoField adoField = recordset_->Field(odbcField->sequence);
        status = adoField.Status();
        // With overflowIsEmpty, as the date readers pass it, a data overflow gives null before
        // GetValue is tried.
        if (status == adFieldDataOverflow && overflowIsEmpty)
            return nullptr;
        // value_ is one member reused by every read, so the returned pointer is valid only until
        // the next FieldValue call.
        adoField.GetValue(value_);
        return &value_;
    } catch (const AdoComError& e) {
        // status holds what the field reported, or adFieldOK if the field could not be found, in
        // which case an item-not-found error sets it to 16. The status number also becomes the
        // exception's code.
        if (e.Error() == ADO_E_ITEM_NOT_FOUND)
            status = 16; // adFieldDoesNotExist
        // The connection's errors belong to earlier driver calls, not to this read.
        throw XException(
            (ComErrorText(nullptr, e) + " Field Status: " + ODBCValue::FieldStatusText(status))
                .c_str(),
            status);
    }
}

void ODBCDataAccess::NoteGuessedInt(bool guessed) {
    if (guessed)
        Log(4, "Possibly wrong type trying as Int", "ODBCDataAccess::TranslateInt");
}

XString ODBCDataAccess::GetFieldValue(DataAccessField* field) {
    // Text read without fault and NULL, the bulk of a table's values, go from
    // the row store to the result in one conversion; everything else, faults
    // included, takes the general path below, which reports them.
    std::u16string_view text;
    // TextAt gives true only for text read without fault and for NULL. Any other value falls
    // through to FieldValue, which converts it or throws.
    if (field && databaseType != DBTypeDBaseXBase && recordset_ &&
        recordset_->TextAt(static_cast<ODBCField*>(field)->sequence, text))
        return XString::fromWide(text.data(), static_cast<int>(text.size()));
    const AdoVariant* value = FieldValue(field);
    if (!value)
        return XString();
    bool guessed = false;
    // guessed is set when the translation fell back to reading the value as an integer, and
    // NoteGuessedInt logs that at level 4.
    XString translated = ODBCValue::TranslateText(*value, databaseType, &guessed);
    NoteGuessedInt(guessed);
    return translated;
}

XString ODBCDataAccess::GetFieldText(DataAccessField* field) {
    XString text = GetFieldValue(field);
    text.trim();
    // removeChars walks the whole text through a table of its set, and drops
    // NUL bytes as well as TABs; most values hold neither, which two library
    // scans tell for much less.
    const std::size_t length = static_cast<std::size_t>(text.length());
    // A strlen shorter than length means the text holds a NUL byte. For example, length 5 with a
    // NUL at index 2 gives strlen 2, so removeChars runs and drops the NUL along with any tabs.
    if (length > 0 &&
        (std::memchr(text.c_str(), '\t', length) != nullptr || std::strlen(text.c_str()) != length))
        text.removeChars("\t");
    return text;
}

XString ODBCDataAccess::GetFieldLine(DataAccessField* field) {
    XString text = GetFieldText(field);
    text.trim();
    // The text is moved into WithoutLineBreaks, which replaces its TABs, CRs and LFs in place
    // without another copy.
    return DataAccessText::WithoutLineBreaks(std::move(text));
}

XBuffer ODBCDataAccess::GetFieldBytes(DataAccessField* field) {
    const AdoVariant* value = FieldValue(field);
    // NULL and a missing value both give an empty buffer rather than an error.
    if (!value || value->vt == VT_NULL)
        return XBuffer();
    if (value->vt == VT_BYTE_ARRAY)
        return XBuffer(value->bytes.data(), static_cast<int>(value->bytes.size()));
    // The field is read a second time for its attributes, because only a text marked adFldLong may
    // be returned as bytes.
    const AdoField adoField = recordset_->Field(static_cast<ODBCField*>(field)->sequence);
    if (value->vt == VT_BSTR && (adoField.Attributes() & adFldLong) != 0) {
        // A long text read as bytes gives its stored (UTF-16) form, as a chunked read does.
        return XBuffer(value->bstrVal.data(), static_cast<int>(value->bstrVal.size() * 2));
    }
    // Any other value type, such as a number or a short text, throws with the field's name.
    throw XException(("Could not read ByteArray Field value from " + field->Name()).c_str());
}

int ODBCDataAccess::GetFieldDate(DataAccessField* field) {
    const AdoVariant* value = FieldValue(field, true);
    // No value, a NULL, an overflow and any value that is not a date all give -1.
    if (!value || value->vt != VT_DATE)
        return -1;
    return ODBCValue::OleDateToDay(value->date);
}

XDateTime ODBCDataAccess::GetFieldDateTime(DataAccessField* field) {
    const AdoVariant* value = FieldValue(field, true);
    if (!value || value->vt != VT_DATE)
        return XDateTime();
    return ODBCValue::OleDateToDateTime(value->date);
}

int ODBCDataAccess::GetFieldTime(DataAccessField* field) {
    const AdoVariant* value = FieldValue(field, true);
    if (!value || value->vt != VT_DATE)
        return -1;
    return ODBCValue::OleDateToTime(value->date);
}

int ODBCDataAccess::GetFieldInt(DataAccessField* field) {
    const AdoVariant* value = FieldValue(field);
    if (!value)
        return 0;
    bool guessed = false;
    const int result = ODBCValue::TranslateInt(*value, databaseType, &guessed);
    NoteGuessedInt(guessed);
    return result;
}

unsigned ODBCDataAccess::GetFieldNumber(DataAccessField* field) {
    const AdoVariant* value = FieldValue(field);
    if (!value)
        return 0;
    bool guessed = false;
    const unsigned result = ODBCValue::TranslateUInt(*value, databaseType, &guessed);
    NoteGuessedInt(guessed);
    return result;
}

float ODBCDataAccess::GetFieldFloat(DataAccessField* field) {
    const AdoVariant* value = FieldValue(field);
    return value ? ODBCValue::TranslateFloat(*value) : 0.0f;
}

double ODBCDataAccess::GetFieldDouble(DataAccessField* field) {
    const AdoVariant* value = FieldValue(field);
    return value ? ODBCValue::TranslateDouble(*value) : 0.0;
}

bool ODBCDataAccess::GetFieldBool(DataAccessField* field) {
    const AdoVariant* value = FieldValue(field);
    return value ? ODBCValue::TranslateBool(*value) : false;
}

XString ODBCDataAccess::GetFieldFlagText(DataAccessField* field) {
    if (!field || databaseType == DBTypeDBaseXBase)
        return XString();
    return XString(GetFieldBool(field) ? "1" : "0");
}

bool ODBCDataAccess::IsFieldNull(DataAccessField* field) {
    if (databaseType == DBTypeDBaseXBase)
        return false;
    const AdoVariant* value = FieldValue(field);
    return !value || value->vt == VT_NULL;
}

XString ODBCDataAccess::GetFieldTextZeroEmpty(DataAccessField* field) {
    XString text = GetFieldText(field);
    return text.equals("0") ? XString() : text;
}

XString ODBCDataAccess::GetFieldTextNAEmpty(DataAccessField* field) {
    XString text = GetFieldText(field);
    return text.equals("N/A") ? XString() : text;
}

XString ODBCDataAccess::GetFieldCleanText(DataAccessField* field) {
    return GetFieldLine(field);
}

int ODBCDataAccess::GetFieldDateOrNone(DataAccessField* field) {
    const int date = GetFieldDate(field);
    // A day number of 109573 is returned as -1, the same value as no date.
    return date == 109573 ? -1 : date;
}

void ODBCDataAccess::ReportError(const XString& subject, const XString& text) {
    emit writeError("Error", ToQString(subject + ": " + text));
}

XString ODBCDataAccess::ComErrorText(const AdoConnection* connection, const AdoComError& error) {
    // Every converted COM error logs its raw line at level 8, before the text is built.
    Log(8, ODBCValue::ComErrorLine(error));
    // A null connection leaves out the connection's error list. FieldValue relies on this so that
    // earlier driver errors are not attached to a field read.
    return ODBCValue::ComErrorText(connection ? &connection->Errors() : nullptr, error);
}

// --- Schema probes ------------------------------------------------------------------------

bool ODBCDataAccess::TrialQuery(const XString& query) {
    // Any failure gives false, not only a COM error. The trial recordset is discarded on return
    // and never becomes the current result.
    try {
        AdoRecordset trial;
        trial.Open(query.toUtf8(), *connection_, adOpenForwardOnly);
        return true;
    } catch (...) {
        return false;
    }
}

bool ODBCDataAccess::RunProbe(const XString& query, ODBCProbe::Test test, bool fieldLines) {
    auto probe = std::make_unique<AdoRecordset>();
    // Open errors are not caught here; Probing turns them into a false answer or into a message.
    probe->Open(query.toUtf8(), *connection_, adOpenForwardOnly);
    if (fieldLines)
        Log(8, "Query Succeeded.");
    // An Opens test passes as soon as the query opens, and the result is never read.
    if (test == ODBCProbe::Opens)
        return true;

    // The probe becomes the current result while it is judged; the query of
    // the table being written is put back afterwards, whatever happens.
    struct SetAside {
        std::unique_ptr<AdoRecordset>& current;
        std::unique_ptr<AdoRecordset>& other;
        ~SetAside() { std::swap(current, other); }
    } setAside{recordset_, probe};
    // The swap comes after setAside exists, so its destructor swaps back even when counting or
    // reading throws, and recordset_ returns to the query result.
    std::swap(recordset_, probe);

    if (test == ODBCProbe::RecordCount) {
        if (fieldLines)
            Log(8, "Check Result Count.");
        // GetRecordCount may walk every row of the probe when the driver gives no count.
        const int count = GetRecordCount();
        if (count <= 0) {
            if (fieldLines)
                Log(8, "Query RecordCount = " + XString(count));
            return false;
        }
    } else {
        if (fieldLines)
            Log(8, "Check Result.");
        if (!GetFirstRecord()) {
            if (fieldLines)
                Log(8, "No Record.");
            return false;
        }
        if (fieldLines)
            Log(8, "Record Found.");
        // A bare field is made only to read the probe's row. The test passes only when the value
        // is above 0, so a count of 0 fails.
        ODBCField first(nullptr, XString(), 0);
        const int value = GetFieldInt(&first);
        if (value <= 0) {
            if (fieldLines)
                Log(8, "Record Value =" + XString(value));
            return false;
        }
    }
    if (fieldLines)
        Log(8, "Field Valid.");
    return true;
}

template <class Body> bool ODBCDataAccess::Probing(const XString& subject, Body body) {
    try {
        return body();
    } catch (const AdoComError& e) {
        const XString text = ComErrorText(connection_.get(), e);
        // The database answered that there is no such table or column: the
        // probe found its answer in the error.
        if (NamesMissingObject(connection_->Errors())) {
            Log(8, text);
            return false;
        }
        throw XException(("The probe for " + subject + " failed: " + text).c_str());
    } catch (const XException& e) {
        throw XException(("The probe for " + subject + " failed: " + e.what()).c_str());
    }
}

bool ODBCDataAccess::AnswerProbe(const ODBCProbe& probe, const XString& subject, bool fieldLines) {
    XString query = probe.query;
    ODBCProbe::Test test = probe.test;
    // The fallback query and its test replace the main ones only when a trial run of the main
    // query fails.
    if (!probe.fallback.isEmpty() && !TrialQuery(probe.query)) {
        if (fieldLines)
            Log(8, "TrialQuery Failed.  Trying Count");
        query = probe.fallback;
        test = probe.fallbackTest;
    }
    Log(9, (fieldLines ? "Field Exists query:" : "Table Exists query:") + query);
    return Probing(subject, [&] {
        if (RunProbe(query, test, fieldLines))
            return true;
        // A failed test is checked again with the confirm query, where opening alone counts as
        // found.
        if (probe.confirm.isEmpty())
            return false;
        Log(9, (fieldLines ? "Field Exists confirmed by:" : "Table Exists confirmed by:") +
                   probe.confirm);
        return RunProbe(probe.confirm, ODBCProbe::Opens, fieldLines);
    });
}

const std::vector<std::string>* ODBCDataAccess::ListedColumns(const XString& tableName,
                                                              const XString& listQuery) {
    const std::string table(tableName.c_str());
    // The cache is keyed by the table name exactly as stored and is cleared on every open and
    // close of the connection.
    auto known = columnLists_.find(table);
    if (known == columnLists_.end()) {
        Log(9, "Field Exists query:" + listQuery);
        auto list = std::make_unique<AdoRecordset>();
        list->Open(listQuery.toUtf8(), *connection_, adOpenForwardOnly);
        Log(8, "Query Succeeded.");
        // The list becomes the current result while it is read, as a probe does.
        struct SetAside {
            std::unique_ptr<AdoRecordset>& current;
            std::unique_ptr<AdoRecordset>& other;
            ~SetAside() { std::swap(current, other); }
        } setAside{recordset_, list};
        std::swap(recordset_, list);
        ColumnList columns;
        ODBCField first(nullptr, XString(), 0);
        // The loop stops at the first name that gives an empty key. The list is then cached as not
        // comparable, so later calls for that table fall back to the probes.
        for (bool more = GetFirstRecord(); more && columns.comparable; more = GetNextRecord()) {
            std::string key = ODBCProbe::ColumnKey(GetFieldValue(&first));
            columns.comparable = !key.empty();
            columns.keys.push_back(std::move(key));
        }
        // The keys are sorted so that FieldExists can look a key up with binary_search.
        std::sort(columns.keys.begin(), columns.keys.end());
        Log(8, "Listed " + XString(static_cast<int>(columns.keys.size())) + " columns of " +
                   tableName + (columns.comparable ? "" : ", not all of plain names"));
        known = columnLists_.emplace(table, std::move(columns)).first;
    }
    // A list that is not comparable gives null, which sends FieldExists to the per-field probe.
    return known->second.comparable ? &known->second.keys : nullptr;
}

bool ODBCDataAccess::NamesMissingObject(const std::vector<AdoError>& errors) {
    for (const AdoError& error : errors) {
        // 42S02 and 42S22: no such table or view, no such column (S0002 and
        // S0022 in the ODBC 2 spelling some drivers keep).
        const std::string& state = error.sqlState;
        if (state == "42S02" || state == "42S22" || state == "S0002" || state == "S0022")
            return true;
    }
    return false;
}

XString ODBCDataAccess::StoredTableName(const XString& name) {
    // Only MySQL names are mapped. Other types use the name as given and never read the database
    // here.
    if (databaseType != DBTypeMySQL)
        return name;
    // The names are read once per connection, since OpenConnection and CloseConnection clear them.
    if (!tableNames_.IsRead())
        ReadTableNames();
    const XString stored = tableNames_.StoredName(name);
    if (!stored.equals(name))
        Log(8, "Table " + name + " is stored as " + stored);
    return stored;
}

void ODBCDataAccess::ReadTableNames() {
    const XString query = "SELECT TABLE_NAME FROM information_schema.TABLES WHERE "
                          "table_schema = DATABASE()";
    Log(9, "Table names query:" + query);
    tableNames_.Clear();
    try {
        AdoRecordset names;
        names.Open(query.toUtf8(), *connection_, adOpenForwardOnly);
        AdoVariant value;
        if (names.State() == adStateOpen) {
            for (; !names.IsEOF(); names.MoveNext()) {
                names.Field(0).GetValue(value);
                if (value.vt == VT_BSTR)
                    tableNames_.Add(XString::fromWide(value.bstrVal));
            }
        }
    } catch (const AdoComError& e) {
        // On failure the list is cleared and not marked read, so the next lookup tries the query
        // again.
        tableNames_.Clear();
        throw XException(("Could not read the table names of the database: " +
                          ComErrorText(connection_.get(), e))
                             .c_str());
    }
    // The list is marked read only after every row has been taken, even when no table was found.
    tableNames_.SetRead();
    Log(8, "Read the names of " + XString(tableNames_.Count()) + " tables of the database.");
}

bool ODBCDataAccess::TableExists(const XString& givenName) {
    Log(9, "Table Exists query:" + givenName);
    if (databaseType == DBTypeDBaseXBase) {
        Log(8, "Need to define USE_XBASE!!");
        return false;
    }
    XString tableName;
    try {
        tableName = StoredTableName(givenName);
    } catch (const XException& e) {
        // Errors from reading the names are rethrown with the probe subject, the same form Probing
        // gives.
        throw XException(("The probe for table " + givenName + " failed: " + e.what()).c_str());
    }
    const ODBCProbe probe = ODBCProbe::ForTable(databaseType, tableName, quoteTableNames);
    // An undefined probe means the database type has no probe query, which is an error rather than
    // a false answer.
    if (!probe.defined)
        throw XException("DB Type not defined for TableExists yet, feel free to do so.");
    return AnswerProbe(probe, "table " + tableName, false);
}

bool ODBCDataAccess::FieldExists(const XString& givenTable, const XString& fieldName) {
    XString tableName;
    try {
        tableName = StoredTableName(givenTable);
    } catch (const XException& e) {
        throw XException(("The probe for field " + fieldName + " of table " + givenTable +
                          " failed: " + e.what())
                             .c_str());
    }
    const ODBCProbe probe =
        ODBCProbe::ForField(databaseType, tableName, fieldName, quoteFieldNames, quoteTableNames);
    if (!probe.defined)
        throw XException("DB Type not defined for FieldExists yet, feel free to do so.");
    const XString subject = "field " + fieldName + " of table " + tableName;
    const XString listQuery = ODBCProbe::ForColumnList(databaseType, tableName);
    const std::string key = ODBCProbe::ColumnKey(fieldName);
    const std::vector<std::string>* columns = nullptr;
    // The column list is used only when the type has a list query and the field name gives a
    // non-empty key.
    if (!listQuery.isEmpty() && !key.empty()) {
        // Probing turns a missing-object error into false, which leaves columns null and sends the
        // check to the per-field probe.
        Probing(subject, [&] {
            columns = ListedColumns(tableName, listQuery);
            return true;
        });
    }
    if (!columns)
        return AnswerProbe(probe, subject, true);
    Log(8, "Check Result Count.");
    // The key is built by ColumnKey, as the listed names were, so the lookup compares like with
    // like in the sorted list.
    if (std::binary_search(columns->begin(), columns->end(), key)) {
        Log(8, "Field Valid.");
        return true;
    }
    // These log lines match the ones RunProbe writes for a failed count, so the log reads the same
    // whichever path answered.
    Log(8, "Query RecordCount = 0");
    if (probe.confirm.isEmpty())
        return false;
    Log(9, "Field Exists confirmed by:" + probe.confirm);
    return Probing(subject, [&] { return RunProbe(probe.confirm, ODBCProbe::Opens, true); });
}
