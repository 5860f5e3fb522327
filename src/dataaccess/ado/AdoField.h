// AdoField: one column of the current record of a recordset.
//
// A field is a light view: it reads whatever record the recordset is on when
// a value is asked for, so it may be kept across moves. The recordset must
// outlive it.
#pragma once

#include "AdoVariant.h"

#include <cstdint>
#include <string>
#include <vector>

class AdoRecordset;

class AdoField {
public:
    AdoField(const AdoRecordset& recordset, long index) : recordset_(&recordset), index_(index) {}

    //! The column name (UTF-8) as the driver reports it.
    const std::string& Name() const;
    //! The table a date column reads (UTF-8) as the driver reports it; empty
    //! for other columns or when the driver does not tell.
    const std::string& TableName() const;
    //! adFldLong for long text and binary columns, adFldIsNullable.
    int Attributes() const;

    //! The value of the current record (VT_NULL for a zero date, whose status
    //! is adFieldIsNull). Throws AdoComError: ADO_E_NO_CURRENT_RECORD at BOF or
    //! EOF, ADO_E_FAIL when the value could not be read (Status() tells why,
    //! such as adFieldDataOverflow).
    AdoVariant Value() const;
    //! As Value, into a variant whose buffers are reused.
    void GetValue(AdoVariant& into) const;
    //! adFieldOK, or why the current value could not be read. Throws like Value
    //! when there is no current record.
    int Status() const;
    //! Bytes of the current value (UTF-16 bytes for text; 0 for NULL).
    long ActualSize() const;
    //! The next count bytes of a long value; each call continues where the last
    //! one on this field and record stopped. Returns fewer bytes at the end, and
    //! an empty vector for NULL or a value that is not text or binary.
    std::vector<std::uint8_t> GetChunk(long count) const;

private:
    const AdoRecordset* recordset_;
    long index_;
};
