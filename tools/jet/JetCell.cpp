// One value as a Jet 4 row stores it.
#include "JetCell.h"

#include "JetText.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace {

// Copies the value's in-memory bytes as they are, so the result is in host byte order; on a
// little-endian host a double yields the 8 little-endian bytes the row stores.
template <typename T> std::string RawBytes(T value) {
    std::string out(sizeof value, '\0');
    std::memcpy(out.data(), &value, sizeof value);
    return out;
}

// Keeps the lowest `size` bytes of the two's-complement form, least significant first; for
// example, -2 with size 2 gives FE FF. Callers check the range first, so the dropped high bytes
// are only sign extension.
std::string LittleEndian(std::int64_t value, int size) {
    std::string out;
    for (int i = 0; i < size; ++i)
        out += static_cast<char>((static_cast<std::uint64_t>(value) >> (8 * i)) & 0xFF);
    return out;
}

} // namespace

JetCell EncodeJetCell(const std::string& table, const JetColumn& column, const JetValue& value) {
    using K = JetValue::Kind;
    const K kind = value.GetKind();
    // Builds the exception that names table.column and the reason; each caller throws what it
    // returns.
    auto misfit = [&](const std::string& why) {
        return std::invalid_argument("value does not fit " + table + "." + column.name + ": " +
                                     why);
    };
    // Checks kind and range, then encodes. For a Byte column, 7 gives the single byte 07, while
    // 300 throws "300 is out of range".
    auto whole = [&](std::int64_t low, std::int64_t high, int size) {
        if (kind != K::Integer)
            throw misfit("a whole number is expected");
        if (value.Number() < low || value.Number() > high)
            throw misfit(std::to_string(value.Number()) + " is out of range");
        return JetCell{true, LittleEndian(value.Number(), size)};
    };

    // Yes/No is handled before the general NULL test because its value lives in `present`, not in
    // bytes. NULL and false both give present=false, and any nonzero Integer counts as true.
    if (column.type == JetColumnType::Boolean) {
        if (kind == K::Null)
            return {};
        if (kind != K::Boolean && kind != K::Integer)
            throw misfit("Yes/No is expected");
        return {value.Number() != 0, {}};
    }
    if (kind == K::Null)
        return {};
    switch (column.type) {
    // Listed only so the switch covers every type; Yes/No always returned above.
    case JetColumnType::Boolean:
        break;
    case JetColumnType::Byte:
        return whole(0, 255, 1);
    case JetColumnType::Integer:
        return whole(std::numeric_limits<std::int16_t>::min(),
                     std::numeric_limits<std::int16_t>::max(), 2);
    case JetColumnType::Long:
        return whole(std::numeric_limits<std::int32_t>::min(),
                     std::numeric_limits<std::int32_t>::max(), 4);
    // Number() is written unchanged as 8 bytes; all 64 bits are kept, so there is no range test.
    case JetColumnType::Currency:
        if (kind != K::Currency)
            throw misfit("a Currency amount is expected");
        return {true, LittleEndian(value.Number(), 8)};
    case JetColumnType::Single:
        if (kind != K::Real && kind != K::Integer)
            throw misfit("a number is expected");
        // Integer values are accepted through Real(); narrowing to float can round large ones, for
        // example 16777217 becomes 16777216.
        return {true, RawBytes(static_cast<float>(value.Real()))};
    case JetColumnType::Double:
        if (kind != K::Real && kind != K::Integer)
            throw misfit("a number is expected");
        return {true, RawBytes(value.Real())};
    case JetColumnType::DateTime:
        if (kind != K::Date)
            throw misfit("a date is expected");
        return {true, RawBytes(value.Real())};
    case JetColumnType::Text:
    case JetColumnType::Memo: {
        if (kind != K::Text)
            throw misfit("a text is expected");
        std::string utf16 = JetUtf16(value.Data());
        // The limit is compared in UTF-16 bytes, so `length` counts code units, and a character
        // outside the BMP uses two. Memo has no limit here.
        if (column.type == JetColumnType::Text &&
            utf16.size() > 2 * static_cast<std::size_t>(column.length))
            throw misfit("the text is longer than " + std::to_string(column.length) +
                         " characters");
        return {true, std::move(utf16)};
    }
    case JetColumnType::Binary:
    case JetColumnType::Ole:
        if (kind != K::Bytes)
            throw misfit("bytes are expected");
        // Only Binary is bounded by `length`, in bytes; Ole data of any size passes.
        if (column.type == JetColumnType::Binary &&
            value.Data().size() > static_cast<std::size_t>(column.length))
            throw misfit("more than " + std::to_string(column.length) + " bytes");
        return {true, value.Data()};
    }
    // Reached only for a type value that no case above returns for.
    throw misfit("unknown column type");
}
