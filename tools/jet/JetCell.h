// One value as a Jet 4 row stores it.
//
// EncodeJetCell turns a JetValue into the bytes of its column: little-endian
// numbers, the 8-byte OLE date, UTF-16LE text, raw bytes; a Yes/No value
// becomes the null-mask bit. Memo and OLE values come out as their raw data;
// JetWriter decides whether they stay in the row.
#pragma once

#include "JetValue.h"

#include <string>

//! One column's value as stored: `present` false is NULL (for Yes/No it is
//! the flag); `bytes` are the fixed-size bytes or the variable-size data.
struct JetCell {
    bool present = false;
    std::string bytes;
};

//! The stored form of `value` in `column` of `table`. Throws
//! std::invalid_argument naming the table and column when the value's kind
//! does not suit the column, a number is out of the column's range or a
//! text or Binary value is longer than the column.
JetCell EncodeJetCell(const std::string& table, const JetColumn& column, const JetValue& value);
