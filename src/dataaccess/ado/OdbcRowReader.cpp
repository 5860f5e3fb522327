// OdbcRowReader: describing ODBC results and reading their rows into cells.
#include "OdbcRowReader.h"

#include "AdoRowStore.h"
#include "AdoTypes.h"
#include "AdoValueText.h"
#include "AdoVariant.h"
#include "OdbcTypeMapping.h"

#include <algorithm>
#include <charconv>
#include <string_view>

namespace {

// An OLE date from the parts of an ODBC date/time value.
double OleDate(int year, unsigned month, unsigned day, unsigned hour, unsigned minute,
               unsigned second, unsigned long nanos) {
    // The time becomes a fraction of a day added to the date, so 18:00:00 gives 64800 / 86400 =
    // 0.75; nanos add their share of a second.
    const double fraction = (hour * 3600.0 + minute * 60.0 + second + nanos / 1e9) / 86400.0;
    return AdoVariant::OleDate(year, month, day, fraction);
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

// The table that column of the result of statement reads, as the driver
// knows it from the result's description (no call to the server); empty when
// it does not tell.
std::string BaseTable(const OdbcHandle& statement, SQLUSMALLINT column) {
    SQLWCHAR name[256] = {};
    SQLSMALLINT bytes = 0;
    // The buffer length is given in bytes, one character short of the array, so a terminator
    // always fits; on any failure the table is reported as unknown, like a driver that does not
    // tell.
    if (!OdbcSucceeded(SQLColAttributeW(statement.Get(), column, SQL_DESC_BASE_TABLE_NAME, name,
                                        sizeof name - sizeof *name, &bytes, nullptr)))
        return std::string();
    // The returned byte count may be the full length of a longer name, so the name is measured up
    // to its terminator and capped at 255 characters.
    std::size_t count = 0;
    while (count < sizeof name / sizeof *name - 1 && name[count])
        ++count;
    return OdbcUtf8(name, count);
}

} // namespace

bool OdbcRowReader::Describe(const OdbcHandle& statement, AdoRowStore& store,
                             std::vector<AdoError>& diagnostics, const std::string& secret) {
    // Clearing first means that every failed return below leaves the store with no columns.
    store.SetColumns({});
    SQLSMALLINT count = 0;
    if (!OdbcSucceeded(SQLNumResultCols(statement.Get(), &count))) {
        DescribeFailed(statement, diagnostics, secret);
        return false;
    }
    std::vector<AdoColumn> columns;
    std::vector<SQLULEN> sizes;
    // ODBC numbers result columns from 1, and a count of zero skips the loop.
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
        // The result of this call is not checked: when the driver cannot tell, isUnsigned stays
        // SQL_FALSE and the column maps to the signed type.
        SQLLEN isUnsigned = SQL_FALSE;
        SQLColAttribute(statement.Get(), static_cast<SQLUSMALLINT>(i), SQL_DESC_UNSIGNED, nullptr,
                        0, nullptr, &isUnsigned);
        const OdbcTypeMapping mapping = MapOdbcType(sqlType, isUnsigned == SQL_TRUE);
        AdoColumn column;
        // nameLength is the full length of the name even when the buffer cut it, so a
        // 300-character name keeps its first 255 characters.
        const std::size_t shown = nameLength < static_cast<SQLSMALLINT>(sizeof name / sizeof *name)
                                      ? static_cast<std::size_t>(nameLength)
                                      : sizeof name / sizeof *name - 1;
        column.name = OdbcUtf8(name, shown);
        column.vt = mapping.vt;
        // Only SQL_NO_NULLS makes a column not nullable; SQL_NULLABLE_UNKNOWN counts as nullable.
        column.attributes = mapping.attributes | (nullable == SQL_NO_NULLS ? 0 : adFldIsNullable);
        column.timeOfDay = mapping.timeOfDay;
        // Only date and timestamp columns look up their base table; time-of-day columns and all
        // other types leave table empty.
        if (column.vt == VT_DATE && !column.timeOfDay)
            column.table = BaseTable(statement, static_cast<SQLUSMALLINT>(i));
        columns.push_back(std::move(column));
        // sizes runs parallel to columns, and BindText reads the two together by index.
        sizes.push_back(size);
    }
    store.SetColumns(std::move(columns));
    // Binding comes after SetColumns because BindText takes the types from store.Columns().
    BindText(statement, store, sizes);
    // A statement with no result set reports zero columns and gives false, although its
    // description succeeded.
    return count > 0;
}

void OdbcRowReader::BindText(const OdbcHandle& statement, const AdoRowStore& store,
                             const std::vector<SQLULEN>& sizes) {
    // Up to four UTF-8 bytes a character and the terminator. Wider columns get
    // this much and read their longer values with SQLGetData, so that a few
    // huge VARCHARs do not blow up the buffer of the row.
    constexpr std::size_t kMaxBound = 1024;
    const std::vector<AdoColumn>& columns = store.Columns();
    // The reset comes before the bindText_ test, so a reader that does not bind leaves no sizes
    // from an earlier statement, and ReadCell finds every column unbound.
    bound_.assign(columns.size(), Bound{});
    boundIndicators_.assign(columns.size(), 0);
    if (!bindText_)
        return;
    std::size_t total = 0;
    for (std::size_t c = 0; c < columns.size(); ++c) {
        const AdoColumn& column = columns[c];
        std::size_t size = 0;
        // A VARCHAR(50) gets 50 * 4 + 1 = 201 bytes; a VARCHAR(5000) is capped at 256 characters,
        // which gives 1025 bytes. A size of 0 (unknown) leaves the column unbound.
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
    // The single buffer is allocated once every offset is known and is not resized afterwards,
    // because the driver keeps the addresses given to SQLBindCol.
    boundBytes_.assign(total, 0);
    for (std::size_t c = 0; c < columns.size(); ++c) {
        if (bound_[c].size == 0)
            continue;
        // Each fetch writes the column's text and its length, or SQL_NULL_DATA, into its slot of
        // boundIndicators_.
        const SQLRETURN rc = SQLBindCol(statement.Get(), static_cast<SQLUSMALLINT>(c + 1),
                                        SQL_C_CHAR, boundBytes_.data() + bound_[c].offset,
                                        static_cast<SQLLEN>(bound_[c].size), &boundIndicators_[c]);
        if (!OdbcSucceeded(rc)) {
            // Not worth failing the statement for: read every column as before.
            SQLFreeStmt(statement.Get(), SQL_UNBIND);
            bound_.assign(columns.size(), Bound{});
            return;
        }
    }
}

bool OdbcRowReader::AppendRow(const OdbcHandle& statement, AdoRowStore& store,
                              std::vector<AdoError>& diagnostics, const std::string& secret) {
    // The row starts all null: a cell whose value is NULL is left as it is, and ConversionFailed
    // only sets a status.
    store.AppendNullRow();
    for (std::size_t c = 0; c < store.Columns().size(); ++c) {
        if (!ReadCell(statement, store, c)) {
            diagnostics = statement.Diagnostics(secret);
            // Dropping the partial row is what keeps a failed AppendRow from adding anything.
            store.DropLastRow();
            return false;
        }
    }
    return true;
}

bool OdbcRowReader::ConversionFailed(const OdbcHandle& statement, AdoRowStore& store,
                                     std::size_t column) {
    // Five characters of SQLSTATE and a terminator. The message is never looked at, so its buffer
    // is kept small.
    SQLWCHAR state[6] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    SQLWCHAR message[8];
    // Only the first diagnostic record decides how the failure is handled.
    SQLRETURN rc =
        SQLGetDiagRecW(statement.Type(), statement.Get(), 1, state, &native, message,
                       static_cast<SQLSMALLINT>(sizeof message / sizeof *message), &length);
    if (!OdbcSucceeded(rc))
        return false;
    const std::string sqlState = OdbcUtf8(state, 5);
    // 22003 (numeric value out of range), 22007 (invalid datetime format) and 22008 (datetime
    // field overflow) mark the value as too large. Any other data exception of class 22, and 07006
    // (restricted data type attribute violation), mark it as not convertible.
    if (sqlState == "22003" || sqlState == "22007" || sqlState == "22008") {
        store.PutUnreadable(column, adFieldDataOverflow);
        return true;
    }
    if (sqlState.compare(0, 2, "22") == 0 || sqlState == "07006") {
        store.PutUnreadable(column, adFieldCantConvertValue);
        return true;
    }
    // Any other SQLSTATE is a real failure, and AppendRow drops the row.
    return false;
}

OdbcRowReader::Read OdbcRowReader::ReadChunks(const OdbcHandle& statement, std::size_t column,
                                              SQLSMALLINT cType, std::size_t terminator,
                                              std::vector<std::uint8_t>& buffer,
                                              std::size_t& length) {
    std::size_t position = 0;
    // The first call asks for 512 bytes; later calls ask only for what is still missing.
    std::size_t chunk = 512;
    bool first = true;
    for (;;) {
        // The buffer only grows and is never shrunk, so later values reuse its capacity.
        if (buffer.size() < position + chunk)
            buffer.resize(position + chunk);
        SQLLEN indicator = 0;
        SQLRETURN rc = SQLGetData(statement.Get(), static_cast<SQLUSMALLINT>(column + 1), cType,
                                  buffer.data() + position, static_cast<SQLLEN>(chunk), &indicator);
        // SQL_NO_DATA on a later call means that earlier calls returned every part. On the first
        // call it is treated as a failure.
        if (rc == SQL_NO_DATA && !first)
            break;
        if (!OdbcSucceeded(rc))
            return Read::Failed;
        if (indicator == SQL_NULL_DATA)
            return Read::Null;
        first = false;
        // The driver ends each text chunk with a terminator, so a chunk holds chunk - terminator
        // bytes of the value. Binary data has no terminator.
        const std::size_t room = chunk - terminator;
        // Tracing a 1000-byte text with a 1-byte terminator: room is 511 and the indicator is
        // 1000, so position becomes 511 and the next chunk is 1000 - 511 + 1 = 490. The driver
        // then reports the 489 bytes that remain, which fit, and the length comes to 1000.
        if (indicator == SQL_NO_TOTAL || static_cast<std::size_t>(indicator) > room) {
            // Truncated: the buffer is full; ask for the rest.
            position += room;
            chunk = indicator == SQL_NO_TOTAL
                        ? chunk * 2
                        : static_cast<std::size_t>(indicator) - room + terminator;
            continue;
        }
        // The indicator of the last call is the length of the remainder, which ends the value.
        position += static_cast<std::size_t>(indicator);
        break;
    }
    length = position;
    return Read::Value;
}

bool OdbcRowReader::ReadLong(const OdbcHandle& statement, AdoRowStore& store, std::size_t column,
                             bool wide) {
    std::size_t length = 0;
    // Wide text ends each chunk with a 2-byte terminator; binary data has none.
    const Read read = ReadChunks(statement, column, wide ? SQL_C_WCHAR : SQL_C_BINARY,
                                 wide ? sizeof(SQLWCHAR) : 0, value_, length);
    if (read == Read::Null)
        return true;
    if (read == Read::Failed)
        return ConversionFailed(statement, store, column);
    if (wide) {
        static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "SQLWCHAR is UTF-16");
        // length counts bytes, and the store takes UTF-16 code units, so the byte count is halved.
        store.PutWideText(column, reinterpret_cast<const char16_t*>(value_.data()),
                          length / sizeof(char16_t));
    } else {
        store.PutBytes(column, value_.data(), length);
    }
    return true;
}

bool OdbcRowReader::ReadUtf8Text(const OdbcHandle& statement, AdoRowStore& store,
                                 std::size_t column) {
    std::size_t length = 0;
    const Read read = ReadChunks(statement, column, SQL_C_CHAR, 1, value_, length);
    if (read == Read::Null)
        return true;
    if (read == Read::Failed)
        return ConversionFailed(statement, store, column);
    // The chunks were joined as bytes, so a character split between two of
    // them is whole again before it is decoded.
    store.PutText(column, std::string_view(reinterpret_cast<const char*>(value_.data()), length));
    return true;
}

bool OdbcRowReader::ReadBoundText(const OdbcHandle& statement, AdoRowStore& store,
                                  std::size_t column) {
    // The fetch of this row filled the indicator: the byte length, SQL_NULL_DATA, or a negative
    // code such as SQL_NO_TOTAL.
    const SQLLEN indicator = boundIndicators_[column];
    if (indicator == SQL_NULL_DATA)
        return true;
    const Bound& bound = bound_[column];
    // The size includes the terminator, so a value of exactly size bytes did not fit: a 201-byte
    // buffer holds at most 200 bytes of text.
    if (indicator < 0 || static_cast<std::size_t>(indicator) >= bound.size)
        // Truncated (or of unknown length): SQLGetData reads a bound column
        // from its start, whole.
        return ReadUtf8Text(statement, store, column);
    store.PutText(column,
                  std::string_view(reinterpret_cast<const char*>(boundBytes_.data() + bound.offset),
                                   static_cast<std::size_t>(indicator)));
    return true;
}

bool OdbcRowReader::BindsAsText(std::uint16_t vt) {
    switch (vt) {
    // VT_BOOL and VT_BSTR are also absent, so BindText only binds a BSTR through its own branch.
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

bool OdbcRowReader::ReadBoundNumber(AdoRowStore& store, std::size_t column) {
    const SQLLEN indicator = boundIndicators_[column];
    if (indicator == SQL_NULL_DATA)
        return true;
    const Bound& bound = bound_[column];
    // False sends ReadCell to SQLGetData for the same column.
    if (indicator < 0 || static_cast<std::size_t>(indicator) >= bound.size)
        return false;
    const char* text = reinterpret_cast<const char*>(boundBytes_.data() + bound.offset);
    const char* end = text + indicator;
    const std::string_view view(text, static_cast<std::size_t>(indicator));
    const AdoColumn& info = store.Columns()[column];
    switch (info.vt) {
    case VT_UI8: {
        std::uint64_t value = 0;
        // The whole text must parse, so "12 " or "-1" fails, and the value is read with
        // SQLGetData.
        const auto [at, ec] = std::from_chars(text, end, value);
        if (ec != std::errc() || at != end)
            return false;
        store.PutInteger(column, VT_UI8, static_cast<std::int64_t>(value));
        return true;
    }
    case VT_DECIMAL: {
        AdoDecimal value{};
        // Decimal text that does not parse marks the cell as overflowed, with no retry through
        // SQLGetData.
        if (AdoValueText::ParseDecimal(view, value))
            store.PutDecimal(column, value);
        else
            store.PutUnreadable(column, adFieldDataOverflow);
        return true;
    }
    case VT_DATE: {
        unsigned hour = 0;
        unsigned minute = 0;
        unsigned second = 0;
        unsigned long nanos = 0;
        if (info.timeOfDay) {
            if (!AdoValueText::TryParseTime(view, hour, minute, second, nanos))
                return false;
            // A time of day is stored on 1899-12-30, the zero day of the OLE date. Its fraction of
            // a second is dropped, as on the SQLGetData path, whose time struct has none.
            store.PutReal(column, VT_DATE, OleDate(1899, 12, 30, hour, minute, second, 0));
            return true;
        }
        // Zero dates are checked before parsing, so they never reach TryParseDate.
        if (AdoValueText::IsZeroDate(view)) {
            store.PutZeroDate(column);
            return true;
        }
        double date = 0;
        if (!AdoValueText::TryParseDate(view, true, date))
            return false;
        store.PutReal(column, VT_DATE, date);
        return true;
    }
    default: {
        // Kept as a 64-bit integer whatever the column's type, as when the
        // value is read with SQLGetData.
        std::int64_t value = 0;
        const auto [at, ec] = std::from_chars(text, end, value);
        if (ec != std::errc() || at != end)
            return false;
        store.PutInteger(column, info.vt, value);
        return true;
    }
    }
}

bool OdbcRowReader::ReadCell(const OdbcHandle& statement, AdoRowStore& store, std::size_t column) {
    const AdoColumn& info = store.Columns()[column];
    const bool isBound = column < bound_.size() && bound_[column].size != 0;
    // Bound non-text columns try their bound text first. When it does not convert, the code falls
    // through to SQLGetData on the same column.
    if (info.vt != VT_BSTR && isBound && ReadBoundNumber(store, column))
        return true;
    const auto number = static_cast<SQLUSMALLINT>(column + 1);
    SQLLEN indicator = 0;
    SQLRETURN rc = SQL_SUCCESS;
    // On a failure and on NULL the cell is not touched, so a NULL stays the null that AppendRow
    // put there.
    const auto got = [&] { return OdbcSucceeded(rc) && indicator != SQL_NULL_DATA; };
    switch (info.vt) {
    case VT_BSTR:
        if (isBound)
            return ReadBoundText(statement, store, column);
        // utf8Text_ chooses between narrow text that the store converts and UTF-16 from the
        // driver.
        return utf8Text_ ? ReadUtf8Text(statement, store, column)
                         : ReadLong(statement, store, column, true);
    case VT_BYTE_ARRAY:
        return ReadLong(statement, store, column, false);
    case VT_UI8: {
        std::uint64_t value = 0;
        // The unsigned value is passed as the same 64 bits in an int64, and VT_UI8 marks it as
        // unsigned.
        rc = SQLGetData(statement.Get(), number, SQL_C_UBIGINT, &value, 0, &indicator);
        if (got())
            store.PutInteger(column, VT_UI8, static_cast<std::int64_t>(value));
        break;
    }
    case VT_R4: {
        float value = 0;
        rc = SQLGetData(statement.Get(), number, SQL_C_FLOAT, &value, 0, &indicator);
        if (got())
            store.PutReal(column, VT_R4, value);
        break;
    }
    case VT_R8: {
        double value = 0;
        rc = SQLGetData(statement.Get(), number, SQL_C_DOUBLE, &value, 0, &indicator);
        if (got())
            store.PutReal(column, VT_R8, value);
        break;
    }
    case VT_BOOL: {
        unsigned char bit = 0;
        rc = SQLGetData(statement.Get(), number, SQL_C_BIT, &bit, 0, &indicator);
        if (got())
            store.PutBool(column, bit != 0);
        break;
    }
    case VT_DECIMAL: {
        char text[128] = {};
        // The decimal arrives as text of at most 127 characters and is parsed like bound decimal
        // text.
        rc = SQLGetData(statement.Get(), number, SQL_C_CHAR, text, sizeof text, &indicator);
        if (got()) {
            AdoDecimal value{};
            if (AdoValueText::ParseDecimal(text, value))
                store.PutDecimal(column, value);
            else
                store.PutUnreadable(column, adFieldDataOverflow);
        }
        break;
    }
    case VT_DATE:
        if (info.timeOfDay) {
            SQL_TIME_STRUCT t{};
            rc = SQLGetData(statement.Get(), number, SQL_C_TYPE_TIME, &t, 0, &indicator);
            if (got())
                store.PutReal(column, VT_DATE,
                              OleDate(1899, 12, 30, t.hour, t.minute, t.second, 0));
        } else {
            SQL_TIMESTAMP_STRUCT t{};
            rc = SQLGetData(statement.Get(), number, SQL_C_TYPE_TIMESTAMP, &t, 0, &indicator);
            // A zero month or day cannot form a real date, so the cell is stored as a zero date
            // instead of being converted.
            if (got() && (t.month == 0 || t.day == 0))
                store.PutZeroDate(column);
            else if (got())
                store.PutReal(
                    column, VT_DATE,
                    OleDate(t.year, t.month, t.day, t.hour, t.minute, t.second, t.fraction));
        }
        break;
    default: {
        // Every other integer type is read as a signed 64-bit value and stored under its own
        // column type.
        std::int64_t value = 0;
        rc = SQLGetData(statement.Get(), number, SQL_C_SBIGINT, &value, 0, &indicator);
        if (got())
            store.PutInteger(column, info.vt, value);
        break;
    }
    }
    // All the SQLGetData cases that break end up here; a failure becomes a cell status or a failed
    // row.
    if (!OdbcSucceeded(rc))
        return ConversionFailed(statement, store, column);
    return true;
}
