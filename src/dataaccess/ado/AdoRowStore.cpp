// AdoRowStore: result rows as client-side cells.
#include "AdoRowStore.h"

#include "AdoText.h"
#include "AdoTypes.h"

#include <algorithm>
#include <cstring>

namespace {

// The byte count ActualSize reports for a cell that has no span in the byte block: 1 for VT_UI1, 2
// for the 16-bit tags and VT_BOOL, 4 for the 32-bit tags, the size of AdoDecimal, and 0 for
// VT_NULL and VT_EMPTY (NULL, zero dates and unreadable values). Every other tag counts 8, such as
// VT_I8, VT_R8 and VT_DATE.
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

} // namespace

// Old rows have to go because At and Last index cells as row * columns_.size() + column. Rows laid
// out for the old column count would be misread under the new one.
void AdoRowStore::SetColumns(std::vector<AdoColumn> columns) {
    columns_ = std::move(columns);
    ClearRows();
}

// clear keeps the vectors' capacity. Refilling the store row by row therefore stops allocating
// once the buffers have grown.
void AdoRowStore::ClearRows() {
    cells_.clear();
    bytes_.clear();
    rows_ = 0;
    lastRowBytes_ = 0;
}

// Each new cell is VT_NULL with status adFieldOK, so a column that no Put call sets reads as NULL.
// lastRowBytes_ marks where this row's text and binary data will start, which lets DropLastRow cut
// them away again.
void AdoRowStore::AppendNullRow() {
    Cell cell{};
    cell.vt = VT_NULL;
    cell.status = adFieldOK;
    cells_.resize(cells_.size() + columns_.size(), cell);
    lastRowBytes_ = bytes_.size();
    ++rows_;
}

// An empty store is left as it is. lastRowBytes_ is set only by AppendNullRow, so it holds the
// start of the most recently appended row's bytes.
void AdoRowStore::DropLastRow() {
    if (rows_ == 0)
        return;
    --rows_;
    cells_.resize(rows_ * columns_.size());
    bytes_.resize(lastRowBytes_);
}

// All 64 bits are kept whatever vt is. ReadValue casts them back to the width of vt, so a VT_UI8
// above the signed range comes back unchanged.
void AdoRowStore::PutInteger(std::size_t column, std::uint16_t vt, std::int64_t value) {
    Cell& cell = Last(column);
    cell.vt = vt;
    cell.i = value;
}

// A VT_R4 is narrowed to float here and read back from f. VT_R8 and VT_DATE stay double in d.
void AdoRowStore::PutReal(std::size_t column, std::uint16_t vt, double value) {
    Cell& cell = Last(column);
    cell.vt = vt;
    if (vt == VT_R4)
        cell.f = static_cast<float>(value);
    else
        cell.d = value;
}

void AdoRowStore::PutBool(std::size_t column, bool value) {
    Cell& cell = Last(column);
    cell.vt = VT_BOOL;
    cell.b = value;
}

void AdoRowStore::PutDecimal(std::size_t column, const AdoDecimal& value) {
    Cell& cell = Last(column);
    cell.vt = VT_DECIMAL;
    cell.dec = value;
}

// The UTF-8 is converted into the reused scratch buffer utf16_, then stored like any wide text.
// Invalid sequences become U+FFFD rather than failing.
void AdoRowStore::PutText(std::size_t column, std::string_view utf8) {
    utf16_.clear();
    AdoText::AppendUtf8ToUtf16(utf8, utf16_);
    PutWideText(column, utf16_.data(), utf16_.size());
}

// count is in UTF-16 units, and the span holds bytes: 5 units give a span length of 10.
void AdoRowStore::PutWideText(std::size_t column, const char16_t* text, std::size_t count) {
    Cell& cell = Last(column);
    cell.vt = VT_BSTR;
    StoreBytes(text, count * sizeof(char16_t), cell);
}

void AdoRowStore::PutBytes(std::size_t column, const void* data, std::size_t size) {
    Cell& cell = Last(column);
    cell.vt = VT_BYTE_ARRAY;
    StoreBytes(data, size, cell);
}

// VT_EMPTY makes TextAt return false and ActualSize return 0, and ReadValue gives a variant
// holding only the tag. The status tells why the value could not be read.
void AdoRowStore::PutUnreadable(std::size_t column, int status) {
    Cell& cell = Last(column);
    cell.vt = VT_EMPTY;
    cell.status = static_cast<std::uint16_t>(status);
}

void AdoRowStore::PutZeroDate(std::size_t column) {
    // MySQL keeps "zero" dates (0000-00-00, 2009-00-00) that servers in strict
    // mode no longer accept but still return. They have no OLE date and mean
    // "no date", so they read as NULL; the status tells them from a NULL.
    Cell& cell = Last(column);
    // VT_NULL makes it read exactly like a NULL. Only the status adFieldIsNull, instead of the
    // adFieldOK set by AppendNullRow, tells the two apart.
    cell.vt = VT_NULL;
    cell.status = adFieldIsNull;
}

void AdoRowStore::StoreBytes(const void* data, std::size_t size, Cell& cell) {
    // The start is rounded up to an even offset: with 7 bytes in the block, the value starts at 8
    // after one padding byte. Growing the block may reallocate it, which invalidates any view
    // TextAt handed out.
    const std::size_t start = bytes_.size() + (bytes_.size() & 1);
    bytes_.resize(start + size);
    if (size)
        std::memcpy(bytes_.data() + start, data, size);
    cell.span.offset = start;
    cell.span.length = size;
}

void AdoRowStore::ReadValue(std::size_t row, std::size_t column, AdoVariant& into) const {
    const Cell& cell = At(row, column);
    // Cleared first so that no value of a previous read survives. The default branch covers
    // VT_NULL and VT_EMPTY, which carry nothing but the tag.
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
        into.ullVal = static_cast<std::uint64_t>(cell.i);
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
        // The byte length is halved to UTF-16 units. Resizing reuses the variant's string
        // capacity.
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

// A NULL cell, zero dates included, gives an empty view and true. A view is returned only for
// VT_BSTR with status adFieldOK. It points into bytes_, so any Put that grows the block or a
// ClearRows ends its validity.
bool AdoRowStore::TextAt(std::size_t row, std::size_t column, std::u16string_view& text) const {
    const Cell& cell = At(row, column);
    if (cell.vt == VT_NULL) {
        text = std::u16string_view();
        return true;
    }
    if (cell.vt != VT_BSTR || cell.status != adFieldOK)
        return false;
    text = std::u16string_view(reinterpret_cast<const char16_t*>(bytes_.data() + cell.span.offset),
                               static_cast<std::size_t>(cell.span.length / sizeof(char16_t)));
    return true;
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
    // Returns 0 for cells without a span and for an offset at or past the value's end.
    if ((cell.vt != VT_BSTR && cell.vt != VT_BYTE_ARRAY) || offset >= cell.span.length)
        return 0;
    // For a length of 10, offset 8 and count 4, n is 2. The bytes are appended rather than
    // assigned, so a caller can read a long value in chunks into one buffer.
    const std::size_t n = std::min<std::size_t>(count, cell.span.length - offset);
    const auto begin = bytes_.begin() + static_cast<std::ptrdiff_t>(cell.span.offset + offset);
    into.insert(into.end(), begin, begin + static_cast<std::ptrdiff_t>(n));
    return n;
}
