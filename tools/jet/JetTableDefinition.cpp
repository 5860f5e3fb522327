// The table definition (TDEF) of a Jet 4 table.
#include "JetTableDefinition.h"

#include "JetBytes.h"
#include "JetText.h"

#include <algorithm>
#include <cstring>

namespace {

using JetBytes::Append16;
using JetBytes::Append32;

// Each definition page starts with an 8-byte header (free bytes at 2, next page at 4), so each
// page carries 4088 bytes of the definition.
constexpr std::size_t kTdefHeader = 8;
constexpr std::size_t kTdefChunk = JetPageFile::kPageSize - kTdefHeader;
// A value of each table definition that the column entries repeat.
constexpr std::uint32_t kDefinitionTag = 0x0659;

} // namespace

// Builds the whole definition as one string: header fields, then one fixed-size entry per column,
// then the column names, then an end marker. WriteTableDefinition later splits it across pages.
std::string EncodeTableDefinition(const std::vector<JetColumn>& columns, const JetRowLayout& layout,
                                  bool system, std::uint32_t rows, std::uint32_t usedMap,
                                  std::uint32_t freeMap) {
    const auto& slots = layout.Slots();
    std::string d;
    // This slot is patched once the string is complete, with a length that includes these 4 bytes.
    Append32(d, 0); // total length, set below
    Append32(d, kDefinitionTag);
    Append32(d, rows);
    Append32(d, 0);    // next autonumber
    Append32(d, 1);    // autonumber flag
    Append32(d, 0);    // complex-column autonumber
    d.append(8, '\0'); // unknown
    d += static_cast<char>(system ? 0x53 : 0x4E);
    Append16(d, static_cast<std::uint32_t>(columns.size()));
    Append16(d, static_cast<std::uint32_t>(layout.VarCount()));
    Append16(d, static_cast<std::uint32_t>(columns.size()));
    // With no indexes, the column entries follow directly after the two usage-map pointers.
    Append32(d, 0); // logical indexes
    Append32(d, 0); // index entries
    Append32(d, usedMap);
    Append32(d, freeMap);
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const JetColumn& column = columns[i];
        const auto& slot = slots[i];
        // A fixed column's entry carries varBefore where a variable column's carries its varIndex.
        const bool fixed = slot.varIndex < 0;
        const bool text = column.type == JetColumnType::Text || column.type == JetColumnType::Memo;
        d += static_cast<char>(column.type);
        Append32(d, kDefinitionTag);
        Append16(d, static_cast<std::uint32_t>(i));
        Append16(d, static_cast<std::uint32_t>(fixed ? slot.varBefore : slot.varIndex));
        Append16(d, static_cast<std::uint32_t>(i));
        // Text and Memo get the same sort order the header page records.
        Append16(d, text ? 0x0409 : 0); // General sort order
        Append16(d, 0);
        d += static_cast<char>(fixed ? 0x03 : 0x02); // fixed size, may be NULL
        d += '\0';                                   // text is not compressed
        Append32(d, 0);
        // Offset from the end of the row's column count, as in Slot.
        Append16(d, fixed ? static_cast<std::uint32_t>(slot.fixedOffset) : 0);
        // Text counts UTF-16 bytes, so Text(50) gives 100. Binary gives its byte limit, Yes/No
        // gives 1 even though it takes no row bytes, other fixed types give their stored size, and
        // Memo and Ole give 0.
        std::uint32_t length = 0;
        if (column.type == JetColumnType::Text)
            length = 2 * column.length;
        else if (column.type == JetColumnType::Binary)
            length = column.length;
        else if (column.type == JetColumnType::Boolean)
            length = 1;
        else if (fixed)
            length = slot.size;
        Append16(d, length);
    }
    for (const auto& column : columns) {
        // Names follow all entries in the same column order, each prefixed by its UTF-16 length in
        // bytes.
        const std::string name = JetUtf16(column.name);
        Append16(d, static_cast<std::uint32_t>(name.size()));
        d += name;
    }
    Append16(d, 0xFFFF); // no long-value usage maps per column follow
    const auto size = static_cast<std::uint32_t>(d.size());
    for (int i = 0; i < 4; ++i)
        d[i] = static_cast<char>((size >> (8 * i)) & 0xFF);
    return d;
}

std::size_t TableDefinitionPages(std::size_t size) {
    // Rounds up: 5000 bytes need 2 pages, while an empty string needs 0.
    return (size + kTdefChunk - 1) / kTdefChunk;
}

// Pages firstPage through firstPage + count - 1 must already be allocated; this only fills them.
void WriteTableDefinition(JetPageFile& file, std::uint32_t firstPage, const std::string& d) {
    const std::size_t pageCount = TableDefinitionPages(d.size());
    for (std::size_t i = 0; i < pageCount; ++i) {
        std::uint8_t* page = file.Page(firstPage + static_cast<std::uint32_t>(i));
        // Full pages take 4088 bytes and the last takes the rest; for 5000 bytes that is 912,
        // leaving 3176 free.
        const std::size_t used = std::min(kTdefChunk, d.size() - i * kTdefChunk);
        std::memcpy(page + kTdefHeader, d.data() + i * kTdefChunk, used);
        const std::size_t freeBytes = kTdefChunk - used;
        page[2] = static_cast<std::uint8_t>(freeBytes);
        page[3] = static_cast<std::uint8_t>(freeBytes >> 8);
        // Each page points to the next one; the last page holds 0, which ends the chain.
        const std::uint32_t next =
            i + 1 < pageCount ? firstPage + static_cast<std::uint32_t>(i) + 1 : 0;
        for (int b = 0; b < 4; ++b)
            page[4 + b] = static_cast<std::uint8_t>(next >> (8 * b));
    }
}
