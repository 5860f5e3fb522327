// AdoRecordset: the result of one SQL statement, walked record by record.
//
// Opened on an AdoConnection with SQL text and a cursor type. A static cursor
// has an exact RecordCount and MoveFirst works after the records were walked:
// when the source already holds the result and knows its number of rows (the
// MariaDB and MySQL drivers), the rows are read one at a time from it and
// MoveFirst past the first record runs the statement again; otherwise every
// row is read into client memory when it opens. A forward-only cursor streams
// the rows and reports a RecordCount of -1. Records are read
// read-only. The recordset is positioned on the first record after Open; an
// empty result has IsEOF and IsBOF both true.
#pragma once

#include "AdoField.h"
#include "AdoTypes.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class AdoConnection;

class AdoRecordset {
public:
    //! The client cursor location, the only one the layer offers.
    static constexpr int adUseClient = 3;

    AdoRecordset();
    ~AdoRecordset();
    AdoRecordset(const AdoRecordset&) = delete;
    AdoRecordset& operator=(const AdoRecordset&) = delete;

    //! Accepted for compatibility; records are always read on the client.
    void SetCursorLocation(int location) { cursorLocation_ = location; }
    int CursorLocation() const { return cursorLocation_; }
    //! The cursor type Open uses when it is not given one.
    void SetCursorType(AdoCursorType type) { cursorType_ = type; }
    AdoCursorType CursorType() const { return cursorType_; }

    //! Runs sql (UTF-8) on connection, whose command time-out applies. Throws
    //! AdoComError: ADO_E_OBJECT_OPEN when already open, ADO_E_OBJECT_CLOSED when
    //! the connection is closed, ADO_E_FAIL (source "ODBC" or "Access") when it fails,
    //! with the connection's Errors() holding the diagnostics. A statement that
    //! returns no rows set (such as an UPDATE) leaves the recordset closed.
    void Open(const std::string& sql, AdoConnection& connection);
    void Open(const std::string& sql, AdoConnection& connection, AdoCursorType type);

    //! True after the last record, and on an empty result.
    bool IsEOF() const;
    //! True before the first record, which only an empty result is.
    bool IsBOF() const;
    //! Back to the first record. A forward-only cursor past its first record runs
    //! the statement again. Throws AdoComError when the driver fails.
    void MoveFirst();
    //! To the next record; past the last one IsEOF becomes true. Throws
    //! ADO_E_NO_CURRENT_RECORD when already at EOF, ADO_E_FAIL when the driver
    //! fails (such as a lost connection while streaming).
    void MoveNext();
    //! Number of records of a static cursor; -1 for a forward-only one.
    long RecordCount() const;
    int State() const { return open_ ? adStateOpen : adStateClosed; }
    //! Releases the rows and the statement. Throws ADO_E_OBJECT_CLOSED when closed.
    void Close();

    //! Records read so far whose value in column is a zero date (a field
    //! status of adFieldIsNull); each record counts once, also when the
    //! records are walked again. 0 for a position outside the select list.
    long ZeroDates(long column) const;

    long FieldCount() const;
    //! The field at a 0-based position of the select list. Throws AdoComError
    //! ADO_E_ITEM_NOT_FOUND for a position outside it, ADO_E_OBJECT_CLOSED when
    //! the recordset is closed.
    AdoField Field(long index) const;
    //! The value of a field of the current record when it is text read
    //! without fault, as a view valid until the recordset moves or closes, or
    //! an empty view when it is NULL (a zero date too); false (and no
    //! exception) otherwise: when closed, at BOF or EOF, for a position
    //! outside the select list, and for any other value, whose reading Field
    //! tells.
    bool TextAt(long index, std::u16string_view& text) const;

private:
    friend class AdoField;
    struct Impl;

    // The row of the store holding the current record; throws
    // ADO_E_NO_CURRENT_RECORD at BOF or EOF.
    std::size_t CurrentRow() const;
    void CheckOpen() const;

    std::unique_ptr<Impl> impl_;
    int cursorLocation_ = adUseClient;
    AdoCursorType cursorType_ = adOpenForwardOnly;
    bool open_ = false;
};
