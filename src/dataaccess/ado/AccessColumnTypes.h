// AccessColumnTypes: the declared types of the columns of a Jet table's
// SQLite copy, and the VARIANT type each one's values are given as.
//
// AccessTableCopy declares every column of a copy with the type of its Jet
// column; AccessProvider reads the declared type of a result column back to
// give its values their VARIANT type. Each name gives SQLite the storage
// class the values need (a name holding INT stores integers, REAL doubles,
// TEXT text, BLOB bytes):
//   Text, Memo, Guid  text (UTF-8)
//   Numeric           decimal number as text
//   Byte, Short, Long integers
//   Currency          currency in ten-thousandths
//   Bool              0 or 1
//   Single, Double    floating point
//   Date              OLE date
//   Binary, Ole       bytes
#pragma once

#include "AdoTypes.h"
#include "AdoVariant.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace AccessColumnTypes {

enum Kind {
    Text,
    Memo,
    Guid,
    Numeric,
    Byte,
    Short,
    Long,
    Currency,
    Bool,
    Single,
    Double,
    Date,
    Binary,
    Ole
};

struct Type {
    Kind kind;
    const char* declared;
    std::uint16_t vt;
    int attributes;
};

inline constexpr Type kTypes[] = {
    {Text, "JET_TEXT", VT_BSTR, 0},
    {Memo, "JET_MEMO_TEXT", VT_BSTR, adFldLong},
    {Guid, "JET_GUID_TEXT", VT_BSTR, 0},
    {Numeric, "JET_NUMERIC_TEXT", VT_DECIMAL, 0},
    {Byte, "JET_BYTE_INT", VT_UI1, 0},
    {Short, "JET_SHORT_INT", VT_I2, 0},
    {Long, "JET_LONG_INT", VT_I4, 0},
    {Currency, "JET_CURRENCY_INT", VT_DECIMAL, 0},
    {Bool, "JET_BOOL_INT", VT_BOOL, 0},
    {Single, "JET_SINGLE_REAL", VT_R4, 0},
    {Double, "JET_DOUBLE_REAL", VT_R8, 0},
    {Date, "JET_DATE_REAL", VT_DATE, 0},
    {Binary, "JET_BINARY_BLOB", VT_BYTE_ARRAY, 0},
    {Ole, "JET_OLE_BLOB", VT_BYTE_ARRAY, adFldLong},
};

constexpr bool ListedInKindOrder() {
    for (std::size_t i = 0; i < sizeof kTypes / sizeof *kTypes; ++i)
        if (kTypes[i].kind != static_cast<Kind>(i))
            return false;
    return true;
}
static_assert(ListedInKindOrder(), "kTypes lists every kind at its own position");

//! The declared type of kind.
constexpr const char* Declared(Kind kind) {
    return kTypes[kind].declared;
}

//! The type declared as declared; null for any other text (a computed
//! column has none).
inline const Type* Find(const char* declared) {
    if (!declared)
        return nullptr;
    for (const Type& type : kTypes)
        if (std::string_view(declared) == type.declared)
            return &type;
    return nullptr;
}

} // namespace AccessColumnTypes
