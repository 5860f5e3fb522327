// AdoRowStore: reading result rows from ODBC into client-side cells.
#include "AdoRowStore.h"

#include "AdoConnectionString.h"
#include "AdoText.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace {

// An OLE date from the parts of an ODBC date/time value.
double OleDate(int year, unsigned month, unsigned day, unsigned hour, unsigned minute,
               unsigned second, unsigned long nanos) {
    const double fraction = (hour * 3600.0 + minute * 60.0 + second + nanos / 1e9) / 86400.0;
    return AdoVariant::OleDate(year, month, day, fraction);
}

struct TypeMapping {
    std::uint16_t vt;
    int attributes;
    bool timeOfDay;
};

TypeMapping MapType(SQLSMALLINT sqlType, bool isUnsigned) {
    switch (sqlType) {
    case SQL_CHAR:
    case SQL_VARCHAR:
    case SQL_WCHAR:
    case SQL_WVARCHAR:
    case SQL_GUID:
        return {VT_BSTR, 0, false};
    case SQL_LONGVARCHAR:
    case SQL_WLONGVARCHAR:
        return {VT_BSTR, adFldLong, false};
    case SQL_TINYINT:
        // A signed TINYINT does not fit an unsigned byte: -5 would read as 251.
        return {static_cast<std::uint16_t>(isUnsigned ? VT_UI1 : VT_I2), 0, false};
    case SQL_SMALLINT:
        return {static_cast<std::uint16_t>(isUnsigned ? VT_UI2 : VT_I2), 0, false};
    case SQL_INTEGER:
        return {static_cast<std::uint16_t>(isUnsigned ? VT_UI4 : VT_I4), 0, false};
    case SQL_BIGINT:
        return {static_cast<std::uint16_t>(isUnsigned ? VT_UI8 : VT_I8), 0, false};
    case SQL_REAL:
        return {VT_R4, 0, false};
    case SQL_FLOAT:
    case SQL_DOUBLE:
        return {VT_R8, 0, false};
    case SQL_DECIMAL:
    case SQL_NUMERIC:
        return {VT_DECIMAL, 0, false};
    case SQL_TYPE_DATE:
    case SQL_TYPE_TIMESTAMP:
    case SQL_DATE:
    case SQL_TIMESTAMP:
        return {VT_DATE, 0, false};
    case SQL_TYPE_TIME:
    case SQL_TIME:
        return {VT_DATE, 0, true};
    case SQL_BIT:
        return {VT_BOOL, 0, false};
    case SQL_BINARY:
    case SQL_VARBINARY:
        return {VT_BYTE_ARRAY, 0, false};
    case SQL_LONGVARBINARY:
        return {VT_BYTE_ARRAY, adFldLong, false};
    default:
        // Intervals and driver-specific types arrive as their text.
        return {VT_BSTR, 0, false};
    }
}

constexpr unsigned __int128 kMaxMantissa = (static_cast<unsigned __int128>(1) << 96) - 1;

// Parses the text form of a DECIMAL/NUMERIC value. Digits after the point that
// do not fit the 96-bit mantissa (or a scale of 28) are rounded away. Returns
// false when the integer part does not fit or the text is not a number.
bool ParseDecimal(const char* text, AdoDecimal& out) {
    const char* p = text;
    while (*p == ' ')
        ++p;
    bool negative = false;
    if (*p == '-' || *p == '+') {
        negative = *p == '-';
        ++p;
    }
    unsigned __int128 mantissa = 0;
    int scale = 0;
    bool afterPoint = false;
    bool anyDigit = false;
    bool dropping = false;
    for (; *p; ++p) {
        if (*p == '.' && !afterPoint) {
            afterPoint = true;
            continue;
        }
        if (*p < '0' || *p > '9')
            break;
        anyDigit = true;
        const unsigned digit = static_cast<unsigned>(*p - '0');
        if (dropping)
            continue;
        const bool fits = mantissa <= (kMaxMantissa - digit) / 10 && (!afterPoint || scale < 28);
        if (!fits) {
            if (!afterPoint)
                return false;
            if (digit >= 5 && mantissa < kMaxMantissa)
                ++mantissa;
            dropping = true;
            continue;
        }
        mantissa = mantissa * 10 + digit;
        if (afterPoint)
            ++scale;
    }
    while (*p == ' ')
        ++p;
    if (!anyDigit || *p != '\0')
        return false;
    out = AdoDecimal{};
    out.scale = static_cast<std::uint8_t>(scale);
    out.sign = negative && mantissa != 0 ? ADO_DECIMAL_NEG : 0;
    out.lo64 = static_cast<std::uint64_t>(mantissa);
    out.hi32 = static_cast<std::uint32_t>(mantissa >> 64);
    return true;
}

// Reads count digits at p as a number; false when one is not a digit.
bool Digits(const char* p, int count, unsigned& value) {
    value = 0;
    for (int i = 0; i < count; ++i) {
        if (p[i] < '0' || p[i] > '9')
            return false;
        value = value * 10 + static_cast<unsigned>(p[i] - '0');
    }
    return true;
}

// Parses the driver's text of a time of day, "HH:MM:SS" with an optional
// fraction, from p; false for any other form.
bool ParseClock(const char* p, const char* end, unsigned& hour, unsigned& minute, unsigned& second,
                unsigned long& nanos) {
    if (end - p < 8 || p[2] != ':' || p[5] != ':' || !Digits(p, 2, hour) ||
        !Digits(p + 3, 2, minute) || !Digits(p + 6, 2, second))
        return false;
    p += 8;
    nanos = 0;
    if (p == end)
        return hour < 24 && minute < 60 && second < 60;
    if (*p != '.' || end - p < 2 || end - p > 10)
        return false;
    unsigned long scale = 1000000000;
    for (++p; p < end; ++p) {
        if (*p < '0' || *p > '9')
            return false;
        scale /= 10;
        nanos += static_cast<unsigned long>(*p - '0') * scale;
    }
    return hour < 24 && minute < 60 && second < 60;
}

std::size_t FixedSize(std::uint16_t vt) {
    switch (vt) {
    case VT_I2:
    case VT_UI2:
    case VT_BOOL:
        return 2;
    case VT_UI1:
        return 1;
    case VT_I4:
    case VT_UI4:
    case VT_R4:
        return 4;
    case VT_DECIMAL:
        return sizeof(AdoDecimal);
    case VT_NULL:
    case VT_EMPTY:
        return 0;
    default:
        return 8;
    }
}

// The diagnostics of a failed description of a result. A failure always
// carries one: without any, the caller would take the statement for one
// that returned no rows.
void DescribeFailed(const OdbcHandle& statement, std::vector<AdoError>& diagnostics,
                    const std::string& secret) {
    diagnostics = statement.Diagnostics(secret);
    if (diagnostics.empty()) {
        AdoError error;
        error.sqlState = "HY000";
        error.description = "[HY000] Could not describe the columns of the result";
        diagnostics.push_back(std::move(error));
    }
}

} // namespace

bool AdoRowStore::Describe(const OdbcHandle& statement, std::vector<AdoError>& diagnostics,
                           const std::string& secret) {
    columns_.clear();
    ClearRows();
    SQLSMALLINT count = 0;
    if (!OdbcSucceeded(SQLNumResultCols(statement.Get(), &count))) {
        DescribeFailed(statement, diagnostics, secret);
        return false;
    }
    std::vector<SQLULEN> sizes;
    for (SQLSMALLINT i = 1; i <= count; ++i) {
        SQLWCHAR name[256] = {};
        SQLSMALLINT nameLength = 0;
        SQLSMALLINT sqlType = 0;
        SQLULEN size = 0;
        SQLSMALLINT digits = 0;
        SQLSMALLINT nullable = 0;
        SQLRETURN rc = SQLDescribeColW(statement.Get(), static_cast<SQLUSMALLINT>(i), name,
                                       static_cast<SQLSMALLINT>(sizeof name / sizeof *name),
                                       &nameLength, &sqlType, &size, &digits, &nullable);
        if (!OdbcSucceeded(rc)) {
            DescribeFailed(statement, diagnostics, secret);
            return false;
        }
        SQLLEN isUnsigned = SQL_FALSE;
        SQLColAttribute(statement.Get(), static_cast<SQLUSMALLINT>(i), SQL_DESC_UNSIGNED, nullptr,
                        0, nullptr, &isUnsigned);
        const TypeMapping mapping = MapType(sqlType, isUnsigned == SQL_TRUE);
        AdoColumn column;
        const std::size_t shown = nameLength < static_cast<SQLSMALLINT>(sizeof name / sizeof *name)
                                      ? static_cast<std::size_t>(nameLength)
                                      : sizeof name / sizeof *name - 1;
        column.name = OdbcUtf8(name, shown);
        column.sqlType = sqlType;
        column.vt = mapping.vt;
        column.attributes = mapping.attributes | (nullable == SQL_NO_NULLS ? 0 : adFldIsNullable);
        column.timeOfDay = mapping.timeOfDay;
        columns_.push_back(std::move(column));
        sizes.push_back(size);
    }
    BindText(statement, sizes);
    return count > 0;
}

void AdoRowStore::BindText(const OdbcHandle& statement, const std::vector<SQLULEN>& sizes) {
    // Up to four UTF-8 bytes a character and the terminator. Wider columns get
    // this much and read their longer values with SQLGetData, so that a few
    // huge VARCHARs do not blow up the buffer of the row.
    constexpr std::size_t kMaxBound = 1024;
    bound_.assign(columns_.size(), Bound{});
    boundIndicators_.assign(columns_.size(), 0);
    if (!bindText_)
        return;
    std::size_t total = 0;
    for (std::size_t c = 0; c < columns_.size(); ++c) {
        const AdoColumn& column = columns_[c];
        std::size_t size = 0;
        if (column.vt == VT_BSTR && !(column.attributes & adFldLong) && sizes[c] != 0)
            size = std::min<std::size_t>(sizes[c], kMaxBound / 4) * 4 + 1;
        else if (BindsAsText(column.vt))
            // Integers, decimals and dates arrive as their text, which the
            // fetch fills; they are converted from it (see ReadBoundNumber).
            size = column.vt == VT_DECIMAL ? 128 : 64;
        if (size == 0)
            continue;
        bound_[c] = {total, size};
        // Keeps every buffer on an 8-byte boundary.
        total += (size + 7) & ~std::size_t{7};
    }
    boundBytes_.assign(total, 0);
    for (std::size_t c = 0; c < columns_.size(); ++c) {
        if (bound_[c].size == 0)
            continue;
        const SQLRETURN rc = SQLBindCol(statement.Get(), static_cast<SQLUSMALLINT>(c + 1),
                                        SQL_C_CHAR, boundBytes_.data() + bound_[c].offset,
                                        static_cast<SQLLEN>(bound_[c].size), &boundIndicators_[c]);
        if (!OdbcSucceeded(rc)) {
            // Not worth failing the statement for: read every column as before.
            SQLFreeStmt(statement.Get(), SQL_UNBIND);
            bound_.assign(columns_.size(), Bound{});
            return;
        }
    }
}

void AdoRowStore::ClearRows() {
    cells_.clear();
    bytes_.clear();
    rows_ = 0;
}

void AdoRowStore::SetColumns(std::vector<AdoColumn> columns) {
    columns_ = std::move(columns);
    bound_.assign(columns_.size(), Bound{});
    boundIndicators_.assign(columns_.size(), 0);
    ClearRows();
}

void AdoRowStore::AppendNullRow() {
    Cell cell{};
    cell.vt = VT_NULL;
    cell.status = adFieldOK;
    cells_.resize(cells_.size() + columns_.size(), cell);
    ++rows_;
}

void AdoRowStore::PutInteger(std::size_t column, std::uint16_t vt, std::int64_t value) {
    Cell& cell = cells_[(rows_ - 1) * columns_.size() + column];
    cell.vt = vt;
    cell.i = value;
}

void AdoRowStore::PutReal(std::size_t column, std::uint16_t vt, double value) {
    Cell& cell = cells_[(rows_ - 1) * columns_.size() + column];
    cell.vt = vt;
    if (vt == VT_R4)
        cell.f = static_cast<float>(value);
    else
        cell.d = value;
}

void AdoRowStore::PutBool(std::size_t column, bool value) {
    Cell& cell = cells_[(rows_ - 1) * columns_.size() + column];
    cell.vt = VT_BOOL;
    cell.b = value;
}

void AdoRowStore::PutDecimal(std::size_t column, const AdoDecimal& value) {
    Cell& cell = cells_[(rows_ - 1) * columns_.size() + column];
    cell.vt = VT_DECIMAL;
    cell.dec = value;
}

void AdoRowStore::PutText(std::size_t column, std::string_view utf8) {
    Cell& cell = cells_[(rows_ - 1) * columns_.size() + column];
    cell.vt = VT_BSTR;
    StoreUtf8(reinterpret_cast<const std::uint8_t*>(utf8.data()), utf8.size(), cell);
}

void AdoRowStore::PutBytes(std::size_t column, const void* data, std::size_t size) {
    Cell& cell = cells_[(rows_ - 1) * columns_.size() + column];
    cell.vt = VT_BYTE_ARRAY;
    const std::size_t start = bytes_.size();
    bytes_.resize(start + size);
    if (size)
        std::memcpy(bytes_.data() + start, data, size);
    cell.span.offset = start;
    cell.span.length = size;
}

void AdoRowStore::PutStatus(std::size_t column, int status) {
    Cell& cell = cells_[(rows_ - 1) * columns_.size() + column];
    cell.vt = VT_EMPTY;
    cell.status = static_cast<std::uint16_t>(status);
}

bool AdoRowStore::AppendRow(const OdbcHandle& statement, std::vector<AdoError>& diagnostics,
                            const std::string& secret) {
    const std::size_t first = cells_.size();
    const std::size_t firstByte = bytes_.size();
    cells_.resize(first + columns_.size());
    for (std::size_t c = 0; c < columns_.size(); ++c) {
        if (!ReadCell(statement, c, cells_[first + c])) {
            diagnostics = statement.Diagnostics(secret);
            cells_.resize(first);
            bytes_.resize(firstByte);
            return false;
        }
    }
    ++rows_;
    return true;
}

bool AdoRowStore::ConversionFailed(const OdbcHandle& statement, Cell& cell) {
    SQLWCHAR state[6] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    SQLWCHAR message[8];
    SQLRETURN rc =
        SQLGetDiagRecW(statement.Type(), statement.Get(), 1, state, &native, message,
                       static_cast<SQLSMALLINT>(sizeof message / sizeof *message), &length);
    if (!OdbcSucceeded(rc))
        return false;
    const std::string sqlState = OdbcUtf8(state, 5);
    cell.vt = VT_EMPTY;
    if (sqlState == "22003" || sqlState == "22007" || sqlState == "22008") {
        cell.status = adFieldDataOverflow;
        return true;
    }
    if (sqlState.compare(0, 2, "22") == 0 || sqlState == "07006") {
        cell.status = adFieldCantConvertValue;
        return true;
    }
    return false;
}

AdoRowStore::Read AdoRowStore::ReadChunks(const OdbcHandle& statement, std::size_t column,
                                          SQLSMALLINT cType, std::size_t terminator,
                                          std::vector<std::uint8_t>& buffer, std::size_t start,
                                          std::size_t& length) {
    std::size_t position = start;
    std::size_t chunk = 512;
    bool first = true;
    for (;;) {
        if (buffer.size() < position + chunk)
            buffer.resize(position + chunk);
        SQLLEN indicator = 0;
        SQLRETURN rc = SQLGetData(statement.Get(), static_cast<SQLUSMALLINT>(column + 1), cType,
                                  buffer.data() + position, static_cast<SQLLEN>(chunk), &indicator);
        if (rc == SQL_NO_DATA && !first)
            break;
        if (!OdbcSucceeded(rc))
            return Read::Failed;
        if (indicator == SQL_NULL_DATA)
            return Read::Null;
        first = false;
        const std::size_t room = chunk - terminator;
        if (indicator == SQL_NO_TOTAL || static_cast<std::size_t>(indicator) > room) {
            // Truncated: the buffer is full; ask for the rest.
            position += room;
            chunk = indicator == SQL_NO_TOTAL
                        ? chunk * 2
                        : static_cast<std::size_t>(indicator) - room + terminator;
            continue;
        }
        position += static_cast<std::size_t>(indicator);
        break;
    }
    length = position - start;
    return Read::Value;
}

bool AdoRowStore::ReadLong(const OdbcHandle& statement, std::size_t column, bool wide, Cell& cell) {
    // Text starts on an even offset so that its UTF-16 units stay aligned.
    const std::size_t start = bytes_.size() + (bytes_.size() & 1);
    std::size_t length = 0;
    const Read read = ReadChunks(statement, column, wide ? SQL_C_WCHAR : SQL_C_BINARY,
                                 wide ? sizeof(SQLWCHAR) : 0, bytes_, start, length);
    if (read != Read::Value) {
        bytes_.resize(start);
        if (read == Read::Null) {
            cell.vt = VT_NULL;
            return true;
        }
        return ConversionFailed(statement, cell);
    }
    bytes_.resize(start + length);
    cell.span.offset = start;
    cell.span.length = length;
    return true;
}

bool AdoRowStore::ReadUtf8Text(const OdbcHandle& statement, std::size_t column, Cell& cell) {
    std::size_t length = 0;
    const Read read = ReadChunks(statement, column, SQL_C_CHAR, 1, utf8_, 0, length);
    if (read == Read::Null) {
        cell.vt = VT_NULL;
        return true;
    }
    if (read == Read::Failed)
        return ConversionFailed(statement, cell);
    // The chunks were joined as bytes, so a character split between two of
    // them is whole again before it is decoded.
    StoreUtf8(utf8_.data(), length, cell);
    return true;
}

bool AdoRowStore::ReadBoundText(const OdbcHandle& statement, std::size_t column, Cell& cell) {
    const SQLLEN indicator = boundIndicators_[column];
    if (indicator == SQL_NULL_DATA) {
        cell.vt = VT_NULL;
        return true;
    }
    const Bound& bound = bound_[column];
    if (indicator < 0 || static_cast<std::size_t>(indicator) >= bound.size)
        // Truncated (or of unknown length): SQLGetData reads a bound column
        // from its start, whole.
        return ReadUtf8Text(statement, column, cell);
    StoreUtf8(boundBytes_.data() + bound.offset, static_cast<std::size_t>(indicator), cell);
    return true;
}

bool AdoRowStore::BindsAsText(std::uint16_t vt) {
    switch (vt) {
    case VT_UI1:
    case VT_I2:
    case VT_UI2:
    case VT_I4:
    case VT_UI4:
    case VT_I8:
    case VT_UI8:
    case VT_DECIMAL:
    case VT_DATE:
        return true;
    default:
        // Floating-point values keep the driver's own conversion, which the
        // text would have to repeat to the last bit.
        return false;
    }
}

bool AdoRowStore::ReadBoundNumber(std::size_t column, Cell& cell) {
    const SQLLEN indicator = boundIndicators_[column];
    if (indicator == SQL_NULL_DATA) {
        cell.vt = VT_NULL;
        return true;
    }
    const Bound& bound = bound_[column];
    if (indicator < 0 || static_cast<std::size_t>(indicator) >= bound.size)
        return false;
    const char* text = reinterpret_cast<const char*>(boundBytes_.data() + bound.offset);
    const char* end = text + indicator;
    const AdoColumn& info = columns_[column];
    switch (info.vt) {
    case VT_UI8: {
        const auto [at, ec] = std::from_chars(text, end, cell.u);
        return ec == std::errc() && at == end;
    }
    case VT_DECIMAL:
        // The buffer holds the terminator the driver wrote after the text.
        if (ParseDecimal(text, cell.dec))
            return true;
        cell.vt = VT_EMPTY;
        cell.status = adFieldDataOverflow;
        return true;
    case VT_DATE: {
        unsigned hour = 0;
        unsigned minute = 0;
        unsigned second = 0;
        unsigned long nanos = 0;
        if (info.timeOfDay) {
            if (!ParseClock(text, end, hour, minute, second, nanos))
                return false;
            cell.d = OleDate(1899, 12, 30, hour, minute, second, 0);
            return true;
        }
        unsigned year = 0;
        unsigned month = 0;
        unsigned day = 0;
        if (end - text < 10 || text[4] != '-' || text[7] != '-' || !Digits(text, 4, year) ||
            !Digits(text + 5, 2, month) || !Digits(text + 8, 2, day) || month > 12 || day > 31)
            return false;
        if (end - text > 10 &&
            (text[10] != ' ' || !ParseClock(text + 11, end, hour, minute, second, nanos)))
            return false;
        if (month == 0 || day == 0) {
            // A "zero" date such as 0000-00-00 has no OLE date.
            cell.vt = VT_EMPTY;
            cell.status = adFieldDataOverflow;
            return true;
        }
        cell.d = OleDate(static_cast<int>(year), month, day, hour, minute, second, nanos);
        return true;
    }
    default: {
        // Kept as a 64-bit integer whatever the column's type, as when the
        // value is read with SQLGetData.
        const auto [at, ec] = std::from_chars(text, end, cell.i);
        return ec == std::errc() && at == end;
    }
    }
}

void AdoRowStore::StoreUtf8(const std::uint8_t* utf8, std::size_t length, Cell& cell) {
    utf16_.clear();
    AdoText::AppendUtf8ToUtf16(std::string_view(reinterpret_cast<const char*>(utf8), length),
                               utf16_);
    const std::size_t start = bytes_.size() + (bytes_.size() & 1);
    const std::size_t size = utf16_.size() * sizeof(char16_t);
    bytes_.resize(start + size);
    if (size)
        std::memcpy(bytes_.data() + start, utf16_.data(), size);
    cell.span.offset = start;
    cell.span.length = size;
}

bool AdoRowStore::ReadCell(const OdbcHandle& statement, std::size_t column, Cell& cell) {
    const AdoColumn& info = columns_[column];
    cell.vt = info.vt;
    cell.status = adFieldOK;
    cell.dec = AdoDecimal{};
    if (info.vt != VT_BSTR && column < bound_.size() && bound_[column].size != 0 &&
        ReadBoundNumber(column, cell))
        return true;
    const auto number = static_cast<SQLUSMALLINT>(column + 1);
    SQLLEN indicator = 0;
    SQLRETURN rc = SQL_SUCCESS;
    switch (info.vt) {
    case VT_BSTR:
        if (column < bound_.size() && bound_[column].size != 0)
            return ReadBoundText(statement, column, cell);
        return utf8Text_ ? ReadUtf8Text(statement, column, cell)
                         : ReadLong(statement, column, true, cell);
    case VT_BYTE_ARRAY:
        return ReadLong(statement, column, false, cell);
    case VT_UI8:
        rc = SQLGetData(statement.Get(), number, SQL_C_UBIGINT, &cell.u, 0, &indicator);
        break;
    case VT_R4:
        rc = SQLGetData(statement.Get(), number, SQL_C_FLOAT, &cell.f, 0, &indicator);
        break;
    case VT_R8:
        rc = SQLGetData(statement.Get(), number, SQL_C_DOUBLE, &cell.d, 0, &indicator);
        break;
    case VT_BOOL: {
        unsigned char bit = 0;
        rc = SQLGetData(statement.Get(), number, SQL_C_BIT, &bit, 0, &indicator);
        cell.b = bit != 0;
        break;
    }
    case VT_DECIMAL: {
        char text[128] = {};
        rc = SQLGetData(statement.Get(), number, SQL_C_CHAR, text, sizeof text, &indicator);
        if (OdbcSucceeded(rc) && indicator != SQL_NULL_DATA && !ParseDecimal(text, cell.dec)) {
            cell.vt = VT_EMPTY;
            cell.status = adFieldDataOverflow;
        }
        break;
    }
    case VT_DATE:
        if (info.timeOfDay) {
            SQL_TIME_STRUCT t{};
            rc = SQLGetData(statement.Get(), number, SQL_C_TYPE_TIME, &t, 0, &indicator);
            cell.d = OleDate(1899, 12, 30, t.hour, t.minute, t.second, 0);
        } else {
            SQL_TIMESTAMP_STRUCT t{};
            rc = SQLGetData(statement.Get(), number, SQL_C_TYPE_TIMESTAMP, &t, 0, &indicator);
            if (OdbcSucceeded(rc) && indicator != SQL_NULL_DATA && (t.month == 0 || t.day == 0)) {
                // A "zero" date such as 0000-00-00 has no OLE date.
                cell.vt = VT_EMPTY;
                cell.status = adFieldDataOverflow;
                return true;
            }
            cell.d = OleDate(t.year, t.month, t.day, t.hour, t.minute, t.second, t.fraction);
        }
        break;
    default:
        rc = SQLGetData(statement.Get(), number, SQL_C_SBIGINT, &cell.i, 0, &indicator);
        break;
    }
    if (!OdbcSucceeded(rc))
        return ConversionFailed(statement, cell);
    if (indicator == SQL_NULL_DATA)
        cell.vt = VT_NULL;
    return true;
}

void AdoRowStore::ReadValue(std::size_t row, std::size_t column, AdoVariant& into) const {
    const Cell& cell = At(row, column);
    into.Clear();
    into.vt = cell.vt;
    switch (cell.vt) {
    case VT_I2:
        into.iVal = static_cast<std::int16_t>(cell.i);
        break;
    case VT_I4:
        into.lVal = static_cast<std::int32_t>(cell.i);
        break;
    case VT_I8:
        into.llVal = cell.i;
        break;
    case VT_UI1:
        into.bVal = static_cast<std::uint8_t>(cell.i);
        break;
    case VT_UI2:
        into.uiVal = static_cast<std::uint16_t>(cell.i);
        break;
    case VT_UI4:
        into.ulVal = static_cast<std::uint32_t>(cell.i);
        break;
    case VT_UI8:
        into.ullVal = cell.u;
        break;
    case VT_R4:
        into.fltVal = cell.f;
        break;
    case VT_R8:
    case VT_DATE:
        into.dblVal = cell.d;
        break;
    case VT_BOOL:
        into.boolVal = cell.b;
        break;
    case VT_DECIMAL:
        into.decVal = cell.dec;
        break;
    case VT_BSTR:
        into.bstrVal.resize(cell.span.length / sizeof(char16_t));
        if (cell.span.length)
            std::memcpy(into.bstrVal.data(), bytes_.data() + cell.span.offset,
                        into.bstrVal.size() * sizeof(char16_t));
        break;
    case VT_BYTE_ARRAY:
        into.bytes.assign(bytes_.begin() + static_cast<std::ptrdiff_t>(cell.span.offset),
                          bytes_.begin() +
                              static_cast<std::ptrdiff_t>(cell.span.offset + cell.span.length));
        break;
    default:
        break;
    }
}

int AdoRowStore::Status(std::size_t row, std::size_t column) const {
    return At(row, column).status;
}

long AdoRowStore::ActualSize(std::size_t row, std::size_t column) const {
    const Cell& cell = At(row, column);
    if (cell.vt == VT_BSTR || cell.vt == VT_BYTE_ARRAY)
        return static_cast<long>(cell.span.length);
    return static_cast<long>(FixedSize(cell.vt));
}

std::size_t AdoRowStore::ReadBytes(std::size_t row, std::size_t column, std::size_t offset,
                                   std::size_t count, std::vector<std::uint8_t>& into) const {
    const Cell& cell = At(row, column);
    if ((cell.vt != VT_BSTR && cell.vt != VT_BYTE_ARRAY) || offset >= cell.span.length)
        return 0;
    const std::size_t n = std::min<std::size_t>(count, cell.span.length - offset);
    const auto begin = bytes_.begin() + static_cast<std::ptrdiff_t>(cell.span.offset + offset);
    into.insert(into.end(), begin, begin + static_cast<std::ptrdiff_t>(n));
    return n;
}
