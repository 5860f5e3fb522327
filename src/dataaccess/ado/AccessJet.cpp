// AccessJet: pages, table definitions, usage maps, rows and long values.
#include "AccessJet.h"

#include "AccessFile.h"
#include "AdoText.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>

namespace AccessJet {

namespace {

// The offset part of a row slot; the two high bits mark a deleted row
// (0x8000) and a row moved to another page (0x4000).
constexpr unsigned kOffsetMask = 0x1FFF;
// Slot flag bits that FindSlot copies into Slot::flags. ReadRows skips a row with kDeleted set;
// for kMoved it follows the 4-byte pointer the slot holds instead of reading the slot as a row.
constexpr unsigned kDeleted = 0x8000;
constexpr unsigned kMoved = 0x4000;
// Type bytes that byte 0 of a page must hold. ReadTable, MappedPages, ReadLongValue and ReadRows
// each check the type before trusting a page's layout.
constexpr std::uint8_t kDataPage = 0x01;
constexpr std::uint8_t kDefinitionPage = 0x02;
constexpr std::uint8_t kUsageMapPage = 0x05;
// The header of a Memo or OLE value in its row.
constexpr std::size_t kLongValueHeader = 12;
// A table definition never needs more pages than this: 255 columns with
// their names and the index entries before them fit in a few.
constexpr int kMaxDefinitionPages = 64;

// Little-endian read with no bounds check. The caller must have checked that the bytes lie inside
// the buffer. For example, bytes 34 12 give 0x1234.
std::uint16_t U16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
// Four-byte little-endian read, unchecked like U16. For example, bytes 03 2A 01 00 give
// 0x00012A03.
std::uint32_t U32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

} // namespace

// Works in place. It builds a 256-byte state from key, then XORs data with the generated stream.
// Running it twice with the same key restores the bytes, so the one function serves to read
// obscured pages and the header block. keyLength must not be 0, because the key index is taken
// modulo it.
void Rc4(const std::uint8_t* key, std::size_t keyLength, std::uint8_t* data, std::size_t length) {
    std::uint8_t state[256];
    for (int k = 0; k < 256; ++k)
        state[k] = static_cast<std::uint8_t>(k);
    // Key schedule: each position is swapped with one picked by a running sum of the state and the
    // key bytes, cycling through the key.
    for (int k = 0, j = 0; k < 256; ++k) {
        j = (j + state[k] + key[static_cast<std::size_t>(k) % keyLength]) & 0xFF;
        std::swap(state[k], state[j]);
    }
    // Stream: i and j start at 0 for every call. So each call with the same key yields the same
    // stream, which lets ReadPage decode any page on its own.
    for (std::size_t n = 0, i = 0, j = 0; n < length; ++n) {
        i = (i + 1) & 0xFF;
        j = (j + state[i]) & 0xFF;
        std::swap(state[i], state[j]);
        data[n] ^= state[(state[i] + state[j]) & 0xFF];
    }
}

// Windows-1252 from 0x80 to 0x9F; 0 where the code page has no character.
namespace {

// Indexed by byte minus 0x80 in DecodeText. Its zero entries become '?' there.
const char16_t kCp1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                  0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Upper-case hex, zero-padded to digits. For example, Hex(0xAB, 4) gives "00AB". Sixteen bytes
// hold any 32-bit value with its terminator.
std::string Hex(std::uint32_t value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*X", digits, value);
    return text;
}

// A row pointer holds the page in its high 24 bits and the slot in its low 8 bits. For example,
// 0x00012A03 gives "page 298 row 3".
std::string PageRow(std::uint32_t pointer) {
    return "page " + std::to_string(pointer >> 8) + " row " + std::to_string(pointer & 0xFF);
}

// The fixed width of the values of a type; 0 for types of any length.
std::size_t WidthOf(int type) {
    // Text, Memo, OLE, Yes/No and unknown types give 0, so Decode's width check and ReadTable's
    // fixed-size check pass for them.
    switch (type) {
    case kByte:
        return 1;
    case kShort:
        return 2;
    case kLong:
    case kSingle:
        return 4;
    case kCurrency:
    case kDouble:
    case kDateTime:
        return 8;
    case kGuid:
        return 16;
    // One sign byte and four 32-bit mantissa words, as Decode reads them.
    case kNumeric:
        return 17;
    default:
        return 0;
    }
}

} // namespace

// A row's flag bits and its byte range [start, end) within the page, as FindSlot derives them.
struct File::Slot {
    unsigned flags = 0;
    std::size_t start = 0;
    std::size_t end = 0;
};

// bytes points into the page buffer that CrackRow's row came from. It stays valid only until that
// buffer is read over, so ReadRows decodes each row before reading the next page.
struct File::Field {
    bool present = false; //!< the null mask says not NULL
    const std::uint8_t* bytes = nullptr;
    std::size_t size = 0;
};

File::File(std::string path, bool jet4, std::uint32_t key)
    : path_(std::move(path)), jet4_(jet4), key_(key) {
    // Page size and the offset of the row count on a data page differ between the two versions;
    // every page offset below depends on them.
    pageSize_ = jet4_ ? 4096 : 2048;
    rowCountOffset_ = jet4_ ? 12 : 8;
    fd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info {};
    if (fd_ < 0 || ::fstat(fd_, &info) != 0)
        throw AccessFailure("HY000",
                            "Could not open file '" + path_ + "': " + std::strerror(errno));
    fileSize_ = static_cast<std::uint64_t>(info.st_size);
    // Whole pages only: a partial trailing page cannot be read, and ReadPage rejects its number.
    const auto pages = fileSize_ / pageSize_;
    // Row pointers hold a page number in three bytes.
    pageCount_ = static_cast<std::uint32_t>(std::min<std::uint64_t>(pages, 1u << 24));
}

File::~File() {
    if (fd_ >= 0)
        ::close(fd_);
}

// Always throws, so callers continue after it as if the check had passed.
void File::Damaged(const std::string& what) const {
    throw AccessFailure("HY000", "The file '" + path_ + "' is damaged: " + what + ".");
}

void File::ReadPage(std::uint32_t number, Page& page, const std::string& what) const {
    // Page 0 is the header page and is never read through here. Numbers at or past pageCount_
    // would read beyond the file or beyond what a row pointer can name.
    if (number == 0 || number >= pageCount_)
        Damaged(what + ": page " + std::to_string(number) + " cannot be read, the file has " +
                std::to_string(pageCount_) + " pages");
    page.resize(pageSize_);
    std::size_t done = 0;
    // pread may return fewer bytes than asked, so the loop continues from where it stopped. An
    // interrupted call is retried. End of file or an error makes the file damaged.
    while (done < pageSize_) {
        const ssize_t n = ::pread(fd_, page.data() + done, pageSize_ - done,
                                  static_cast<off_t>(number) * static_cast<off_t>(pageSize_) +
                                      static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            Damaged(what + ": page " + std::to_string(number) + " cannot be read");
        done += static_cast<std::size_t>(n);
    }
    // A nonzero database key decodes every page with its own key: key_ XOR the page number, as
    // four little-endian bytes. For example, key_ 0x11223344 and page 5 give 0x11223341, bytes 41
    // 33 22 11.
    if (key_ != 0) {
        const std::uint32_t pageKey = key_ ^ number;
        const std::uint8_t bytes[4] = {
            static_cast<std::uint8_t>(pageKey), static_cast<std::uint8_t>(pageKey >> 8),
            static_cast<std::uint8_t>(pageKey >> 16), static_cast<std::uint8_t>(pageKey >> 24)};
        Rc4(bytes, sizeof bytes, page.data(), page.size());
    }
}

// The slot table follows the row count. Row r's entry lies at rowCountOffset_ + 2 + 2r, and its
// end is the offset of entry r-1. For example, under Jet 4 row 2's entry is at 18 and its end is
// read from 16; row 0 ends at the page end. False when the row or range lies outside the page.
bool File::FindSlot(const Page& page, unsigned row, Slot& slot) const {
    // Rows fill the page from its end; a row ends where the one before it
    // in the slot table starts.
    const std::size_t rows = U16(&page[rowCountOffset_]);
    const std::size_t tableEnd = rowCountOffset_ + 2 + 2 * rows;
    if (row >= rows || tableEnd > pageSize_)
        return false;
    const unsigned raw = U16(&page[rowCountOffset_ + 2 + 2 * row]);
    slot.flags = raw & (kDeleted | kMoved);
    slot.start = raw & kOffsetMask;
    slot.end = row == 0 ? pageSize_ : (U16(&page[rowCountOffset_ + 2 * row]) & kOffsetMask);
    // Rejects a row that overlaps the slot table, runs backwards or passes the page end, so
    // callers may index page[start..end).
    return slot.start >= tableEnd && slot.start <= slot.end && slot.end <= pageSize_;
}

Table File::ReadTable(std::uint32_t page, const std::string& name) const {
    const std::string where = "table " + name;
    Table table;
    table.name = name;
    table.page = page;

    // The definition may go on over further pages, each continuing after
    // its 8-byte header; they are read as far as the columns need.
    std::vector<std::uint8_t> definition;
    // Every definition page visited. Revisiting one means the next-page chain loops.
    std::set<std::uint32_t> seen{page};
    Page current;
    ReadPage(page, current, where);
    if (current[0] != kDefinitionPage)
        Damaged(where + ": page " + std::to_string(page) + " holds no table definition");
    definition = current;
    // Offset 4 of a definition page holds the next page of the definition; 0 ends it.
    std::uint32_t next = U32(&current[4]);
    // Appends continuation pages, pageSize_ - 8 bytes each, until size bytes are available. Every
    // read of definition below is preceded by a need call covering it.
    const auto need = [&](std::uint64_t size) {
        while (definition.size() < size) {
            if (next == 0)
                Damaged(where + ": its definition ends early");
            if (!seen.insert(next).second)
                Damaged(where + ": the pages of its definition run in a loop");
            if (static_cast<int>(seen.size()) > kMaxDefinitionPages)
                Damaged(where + ": its definition is longer than any table's");
            ReadPage(next, current, where);
            if (current[0] != kDefinitionPage)
                Damaged(where + ": page " + std::to_string(next) +
                        " continues its definition but is none");
            definition.insert(definition.end(), current.begin() + 8, current.end());
            next = U32(&current[4]);
        }
    };

    // Offsets within the joined definition of the row count, column count, index count, usage-map
    // pointer and the entry list, with the sizes of an index entry and a column entry.
    const std::size_t rowsAt = jet4_ ? 16 : 12;
    const std::size_t columnsAt = jet4_ ? 45 : 25;
    const std::size_t indexesAt = jet4_ ? 51 : 31;
    const std::size_t mapAt = jet4_ ? 55 : 35;
    const std::size_t entriesAt = jet4_ ? 63 : 43;
    const std::size_t indexEntry = jet4_ ? 12 : 8;
    const std::size_t columnEntry = jet4_ ? 25 : 18;
    need(entriesAt);
    table.rowCount = U32(&definition[rowsAt]);
    const unsigned columnCount = U16(&definition[columnsAt]);
    // CrackRow parses the variable-offset table at the end of a row only when the count before the
    // column count is nonzero.
    table.hasVariableColumns = U16(&definition[columnsAt - 2]) != 0;
    const std::uint32_t indexCount = U32(&definition[indexesAt]);
    if (columnCount == 0)
        Damaged(where + " has no columns");

    // Column entries follow indexCount index entries. The sum is kept in 64 bits because
    // indexCount is a 32-bit value from the file; kMaxDefinitionPages then bounds how far need
    // will read.
    std::uint64_t at = entriesAt + static_cast<std::uint64_t>(indexCount) * indexEntry;
    need(at + static_cast<std::uint64_t>(columnCount) * columnEntry);
    table.columns.resize(columnCount);
    for (unsigned c = 0; c < columnCount; ++c, at += columnEntry) {
        const std::uint8_t* entry = &definition[at];
        Column& column = table.columns[c];
        column.type = entry[0];
        // Field offsets within a column entry, per version: number (mask bit), index among
        // variable columns, fixed flag, offset among fixed columns, size, and the scale of a
        // Numeric column.
        column.number = U16(entry + (jet4_ ? 5 : 1));
        column.varIndex = U16(entry + (jet4_ ? 7 : 3));
        column.fixed = (entry[jet4_ ? 15 : 13] & 0x01) != 0;
        column.fixedOffset = U16(entry + (jet4_ ? 21 : 14));
        column.size = U16(entry + (jet4_ ? 23 : 16));
        if (column.type == kNumeric)
            column.scale = entry[jet4_ ? 12 : 10];
    }
    // Names follow all column entries in the same order, each prefixed by its byte length (two
    // bytes under Jet 4, one under Jet 3).
    for (unsigned c = 0; c < columnCount; ++c) {
        Column& column = table.columns[c];
        need(at + (jet4_ ? 2 : 1));
        const std::size_t length = jet4_ ? U16(&definition[at]) : definition[at];
        at += jet4_ ? 2 : 1;
        need(at + length);
        DecodeText(&definition[at], length, column.name);
        at += length;
        const std::string what = where + ": column " + std::to_string(c + 1);
        if (column.name.empty() || column.name.find('\0') != std::string::npos)
            Damaged(what + " has no readable name");
        // Decode pads and places the point by scale; more than 28 places is refused as damage.
        if (column.type == kNumeric && column.scale > 28)
            Damaged(what + " declares " + std::to_string(column.scale) + " decimal places");
        const std::size_t width = WidthOf(column.type);
        // A fixed column must fit in a page and be at least as wide as its type, so Decode never
        // reads past a fixed value's declared size.
        if (column.fixed && (column.fixedOffset + std::size_t{column.size} > pageSize_ ||
                             (width != 0 && column.size < width)))
            Damaged(what + " declares a size that does not fit its type or a page");
    }
    // SQLite compares column names without regard to ASCII letter case.
    for (unsigned c = 0; c < columnCount; ++c)
        for (unsigned d = c + 1; d < columnCount; ++d) {
            // Two names equal but for ASCII letter case could not both be declared in the SQLite
            // copy.
            const std::string& a = table.columns[c].name;
            const std::string& b = table.columns[d].name;
            if (a.size() == b.size() &&
                std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
                    return std::tolower(static_cast<unsigned char>(x)) ==
                           std::tolower(static_cast<unsigned char>(y));
                }))
                Damaged(where + " has two columns named " + a);
        }
    // Stable sort by column number, so cells come in column-number order. CrackRow still finds
    // each value through number, varIndex and fixedOffset, not through the position.
    std::stable_sort(table.columns.begin(), table.columns.end(),
                     [](const Column& a, const Column& b) { return a.number < b.number; });

    // The usage map: a row holding either a bitmap of pages from a start
    // page (type 0) or pointers to usage-map pages (type 1).
    const std::uint32_t mapPointer = U32(&definition[mapAt]);
    Page mapPage;
    // The usage map is itself a row: page in the high 24 bits of the pointer, slot in the low 8
    // bits. A deleted or moved slot is refused.
    ReadPage(mapPointer >> 8, mapPage, where + ": its usage map");
    Slot slot;
    if (!FindSlot(mapPage, mapPointer & 0xFF, slot) || slot.flags != 0)
        Damaged(where + ": its usage map at " + PageRow(mapPointer) + " cannot be found");
    table.usageMap.assign(mapPage.begin() + static_cast<std::ptrdiff_t>(slot.start),
                          mapPage.begin() + static_cast<std::ptrdiff_t>(slot.end));
    // Type 0 needs at least its type byte and a 4-byte start page; type 1 may be just the byte,
    // giving no pages.
    if (table.usageMap.empty() || table.usageMap[0] > 1 ||
        (table.usageMap[0] == 0 && table.usageMap.size() < 5))
        Damaged(where + ": its usage map at " + PageRow(mapPointer) + " is malformed");
    return table;
}

std::vector<std::uint32_t> File::MappedPages(const Table& table) const {
    const std::string where = "table " + table.name + ": its usage map";
    const std::vector<std::uint8_t>& map = table.usageMap;
    std::vector<std::uint32_t> pages;
    // Each named page is checked against pageCount_ here, so ReadRows can read every returned page
    // without a bounds surprise.
    const auto add = [&](std::uint64_t page) {
        if (page >= pageCount_)
            Damaged(where + " names page " + std::to_string(page) + ", the file has " +
                    std::to_string(pageCount_) + " pages");
        pages.push_back(static_cast<std::uint32_t>(page));
    };
    // Type 0: bit n of the bitmap after byte 5 marks page first + n. For example, first 100 and
    // byte 5 equal to 0x05 give pages 100 and 102.
    if (map[0] == 0) {
        const std::uint64_t first = U32(&map[1]);
        for (std::size_t bit = 0; bit < (map.size() - 5) * 8; ++bit)
            if (map[5 + bit / 8] & (1u << (bit % 8)))
                add(first + bit);
        return pages;
    }
    // Type 1: the k-th pointer names a map page whose bits from offset 4 cover pages k *
    // bitsPerPage onwards. Under Jet 4 each covers (4096 - 4) * 8 = 32736 pages. A zero pointer
    // means an empty range.
    const std::size_t bitsPerPage = (pageSize_ - 4) * 8;
    Page bitmap;
    for (std::size_t k = 0; 1 + 4 * k + 4 <= map.size(); ++k) {
        const std::uint32_t mapPage = U32(&map[1 + 4 * k]);
        if (mapPage == 0)
            continue;
        ReadPage(mapPage, bitmap, where);
        if (bitmap[0] != kUsageMapPage)
            Damaged(where + " names page " + std::to_string(mapPage) +
                    ", which is no usage-map page");
        for (std::size_t bit = 0; bit < bitsPerPage; ++bit)
            if (bitmap[4 + bit / 8] & (1u << (bit % 8)))
                add(static_cast<std::uint64_t>(k) * bitsPerPage + bit);
    }
    return pages;
}

void File::CrackRow(const Table& table, const std::uint8_t* row, std::size_t length,
                    std::vector<Field>& fields) const {
    // A row: the column count, the fixed columns, the variable ones, then
    // from the end backwards the null mask (one bit per column number, set
    // for a value), the count of variable columns and their offsets (the
    // last one where the variable data ends). Jet 3 keeps one-byte offsets
    // with a table of where each next 256 bytes begin.
    const auto damaged = [&](const std::string& detail = "") {
        Damaged("table " + table.name + " has a row that cannot be read" + detail);
    };
    // Width of the column count at the start of a row. Fixed offsets are taken after it.
    const std::size_t countSize = jet4_ ? 2 : 1;
    if (length < countSize)
        damaged();
    const std::size_t rowColumns = jet4_ ? U16(row) : row[0];
    // One mask bit per column the row was written with. For example, 10 columns need 2 bytes.
    const std::size_t maskSize = (rowColumns + 7) / 8;
    if (countSize + maskSize > length)
        damaged();
    const std::uint8_t* mask = row + length - maskSize;
    std::vector<std::size_t> offsets;
    std::size_t dataEnd = length - maskSize;
    if (table.hasVariableColumns) {
        if (jet4_) {
            if (dataEnd < countSize + 2)
                damaged();
            // Jet 4: the variable count is the word just before the mask. The count + 1 offsets
            // run backwards before it, so with count 2 they sit at dataEnd - 4, - 6 and - 8.
            const std::size_t count = U16(row + dataEnd - 2);
            if (dataEnd < countSize + 2 + 2 * (count + 1))
                damaged();
            offsets.resize(count + 1);
            for (std::size_t i = 0; i <= count; ++i)
                offsets[i] = U16(row + dataEnd - 4 - 2 * i);
            // What remains before the offsets is the data area; a value reaching past it is
            // damage.
            dataEnd -= 2 + 2 * (count + 1);
        } else {
            if (dataEnd < countSize + 1)
                damaged();
            // Jet 3: one count byte before the mask, then one jump byte per 256 bytes of row, then
            // one-byte offsets running backwards.
            const std::size_t count = row[dataEnd - 1];
            // For example, a 600-byte row gives (600 - 1) / 256 = 2 jump entries.
            std::size_t jumps = (length - 1) / 256;
            if (dataEnd < countSize + 1 + jumps + count + 1)
                damaged();
            const std::size_t first = dataEnd - 2 - jumps; // offset of variable column 0
            // The last jump entry is unused when the offsets end below it.
            if ((first - count) / 256 < jumps)
                --jumps;
            offsets.resize(count + 1);
            std::size_t used = 0;
            for (std::size_t i = 0; i <= count; ++i) {
                // A jump entry whose value equals i adds 256 to offset i and to every later
                // offset. used counts the entries consumed so far.
                while (used < jumps && row[dataEnd - 2 - used] == i)
                    ++used;
                offsets[i] = row[first - i] + 256 * used;
            }
            dataEnd = first - count;
        }
    }
    // Every field starts absent, so columns newer than the row, or without an offset, decode as
    // NULL.
    fields.assign(table.columns.size(), Field{});
    for (std::size_t c = 0; c < table.columns.size(); ++c) {
        const Column& column = table.columns[c];
        Field& field = fields[c];
        // A column added after the row was written is NULL in it.
        if (column.number >= rowColumns)
            continue;
        // The mask bit is indexed by column number, not by position in table.columns.
        field.present = (mask[column.number / 8] >> (column.number % 8)) & 1;
        // A Yes/No value is the mask bit alone, so it has no bytes to locate.
        if (column.type == kBoolean || !field.present)
            continue;
        std::size_t start = 0;
        std::size_t end = 0;
        if (column.fixed) {
            start = countSize + column.fixedOffset;
            end = start + column.size;
        } else if (column.varIndex + 1 < offsets.size()) {
            start = offsets[column.varIndex];
            end = offsets[column.varIndex + 1];
        } else {
            field.present = false;
            continue;
        }
        // Offsets come from the file, so each range is checked against the count field and the
        // data area before Decode reads it.
        if (start < countSize || start > end || end > dataEnd)
            damaged(": column " + column.name + " lies outside it");
        field.bytes = row + start;
        field.size = end - start;
    }
}

// Jet 3 text is single bytes. 0x80 to 0x9F go through the table, and other bytes are taken as the
// same code point. Unmapped bytes become '?'.
void File::DecodeText(const std::uint8_t* bytes, std::size_t size, std::string& out) const {
    out.clear();
    if (!jet4_) {
        for (std::size_t i = 0; i < size; ++i) {
            const std::uint8_t b = bytes[i];
            const char16_t cp = b >= 0x80 && b < 0xA0 ? kCp1252High[b - 0x80] : b;
            AdoText::AppendUtf8(out, cp ? cp : u'?');
        }
        return;
    }
    // UCS-2, or "compressed": after FF FE, single bytes stand for the
    // characters up to U+00FF and a zero byte switches between one and two
    // bytes per character.
    if (size >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE &&
        std::all_of(bytes + 2, bytes + size, [](std::uint8_t b) { return b != 0 && b < 0x80; })) {
        // Compressed ASCII throughout, the common case: the bytes are the text.
        out.assign(reinterpret_cast<const char*>(bytes + 2), size - 2);
        return;
    }
    // Reused from value to value: a table's texts are decoded one by one.
    thread_local std::vector<char16_t> units;
    units.clear();
    units.reserve(size / 2 + 1);
    // Compressed mode starts on. Each zero byte toggles it, and in two-byte mode a lone final byte
    // ends the text.
    if (size >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
        bool compressed = true;
        for (std::size_t i = 2; i < size;) {
            if (bytes[i] == 0) {
                compressed = !compressed;
                ++i;
            } else if (compressed) {
                units.push_back(bytes[i++]);
            } else if (i + 1 < size) {
                units.push_back(static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8)));
                i += 2;
            } else {
                break;
            }
        }
    } else {
        // Plain UCS-2; an odd trailing byte is dropped.
        for (std::size_t i = 0; i + 1 < size; i += 2)
            units.push_back(static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8)));
    }
    // Surrogate pairs are joined: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A lone
    // surrogate becomes '?'.
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char16_t u = units[i];
        if (u >= 0xD800 && u < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] < 0xE000) {
            AdoText::AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00));
            ++i;
        } else if (u >= 0xD800 && u < 0xE000) {
            out += '?';
        } else {
            AdoText::AppendUtf8(out, u);
        }
    }
}

// budget starts at the file size for each ReadRows call. Only bytes reached through pointers are
// charged, so repeated pointers to the same rows end in a damage report instead of unbounded
// reading.
void File::Spend(const Table& table, std::uint64_t& budget, std::size_t bytes) const {
    // Every long-value row and every moved row belongs to one row of one
    // table: read through pointers, a table never gives more bytes than the
    // file holds, however many of its rows point at the same ones.
    if (bytes > budget)
        Damaged("table " + table.name +
                " has rows or long values that point at the same data again and again");
    budget -= bytes;
}

// Fills out with the raw bytes; Decode turns Memo bytes into text afterwards. header and size are
// the field's bytes within the row.
void File::ReadLongValue(const Table& table, const std::uint8_t* header, std::size_t size,
                         std::string& out, std::uint64_t& budget) const {
    // The 12-byte header: the length (low 30 bits) and where the value is:
    // 0x80000000 right after the header, 0x40000000 in one long-value row
    // (pointer at 4), neither in a chain of rows that each start with the
    // pointer to the next.
    const auto damaged = [&](const std::string& detail = "") {
        Damaged("table " + table.name + " has a long value that cannot be read" + detail);
    };
    out.clear();
    if (size == 0)
        return;
    if (size < kLongValueHeader)
        damaged();
    const std::uint32_t word = U32(header);
    const std::size_t length = word & 0x3FFFFFFF;
    // Inline value: the length must fit in the field after the 12-byte header.
    if (word & 0x80000000) {
        if (kLongValueHeader + length > size)
            damaged();
        out.assign(reinterpret_cast<const char*>(header) + kLongValueHeader, length);
        return;
    }
    const bool single = (word & 0x40000000) != 0;
    std::uint32_t pointer = U32(header + 4);
    // Pointers already followed; a repeat means the chain loops.
    std::set<std::uint32_t> seen;
    Page page;
    while (out.size() < length) {
        if (pointer == 0)
            damaged(": its chain ends early");
        if (!seen.insert(pointer).second)
            damaged(": its chain runs in a loop at " + PageRow(pointer));
        ReadPage(pointer >> 8, page, "table " + table.name + ": a long value");
        Slot slot;
        if (page[0] != kDataPage || !FindSlot(page, pointer & 0xFF, slot) ||
            (slot.flags & kDeleted))
            damaged(": " + PageRow(pointer) + " cannot be found");
        const std::uint8_t* row = &page[slot.start];
        const std::size_t rowLength = slot.end - slot.start;
        Spend(table, budget, rowLength);
        // A single long-value row must hold the whole length. Any bytes beyond it are ignored.
        if (single) {
            if (rowLength < length)
                damaged(": " + PageRow(pointer) + " is shorter than the value");
            out.assign(reinterpret_cast<const char*>(row), length);
            return;
        }
        if (rowLength < 4)
            damaged(": " + PageRow(pointer) + " is too short");
        // A chained row starts with the pointer to the next row. Only as many bytes as the length
        // still needs are taken, so a last row longer than needed is cut.
        pointer = U32(row);
        out.append(reinterpret_cast<const char*>(row) + 4,
                   std::min(rowLength - 4, length - out.size()));
    }
}

void File::Decode(const Table& table, const Column& column, const Field& field, Cell& cell,
                  std::uint64_t& budget) const {
    // Starts as NULL so every early return for an absent value leaves the cell NULL.
    cell.kind = Cell::Kind::Null;
    if (column.type == kBoolean) {
        // A Yes/No value is its bit of the null mask: never NULL.
        cell.kind = Cell::Kind::Integer;
        cell.integer = field.present ? 1 : 0;
        return;
    }
    if (!field.present)
        return;
    const std::uint8_t* v = field.bytes;
    const std::size_t width = WidthOf(column.type);
    // CrackRow may give a variable column fewer bytes than its type needs; that is refused here
    // before any fixed-width read.
    if (field.size < width)
        Damaged("table " + table.name + ": a value of column " + column.name +
                " is shorter than its type");
    switch (column.type) {
    case kByte:
        cell.kind = Cell::Kind::Integer;
        cell.integer = v[0];
        return;
    case kShort:
        cell.kind = Cell::Kind::Integer;
        cell.integer = static_cast<std::int16_t>(U16(v));
        return;
    case kLong:
        cell.kind = Cell::Kind::Integer;
        cell.integer = static_cast<std::int32_t>(U32(v));
        return;
    // The raw signed 64-bit count, kept exact as an integer.
    case kCurrency:
        cell.kind = Cell::Kind::Integer;
        cell.integer = static_cast<std::int64_t>(static_cast<std::uint64_t>(U32(v)) |
                                                 (static_cast<std::uint64_t>(U32(v + 4)) << 32));
        return;
    // The four bytes reinterpreted as a float, then widened to the cell's double.
    case kSingle: {
        float value = 0;
        const std::uint32_t bits = U32(v);
        std::memcpy(&value, &bits, sizeof value);
        cell.kind = Cell::Kind::Real;
        cell.real = value;
        return;
    }
    case kDouble:
    case kDateTime: {
        // A Date/Time value is the OLE date itself.
        const std::uint64_t bits =
            static_cast<std::uint64_t>(U32(v)) | (static_cast<std::uint64_t>(U32(v + 4)) << 32);
        std::memcpy(&cell.real, &bits, sizeof cell.real);
        cell.kind = Cell::Kind::Real;
        return;
    }
    case kText:
        cell.kind = Cell::Kind::Text;
        DecodeText(v, field.size, cell.bytes);
        return;
    // The first three groups are little-endian fields printed as numbers; the last eight bytes are
    // printed in stored order, as "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
    case kGuid:
        cell.kind = Cell::Kind::Text;
        cell.bytes = "{" + Hex(U32(v), 8) + "-" + Hex(U16(v + 4), 4) + "-" + Hex(U16(v + 6), 4) +
                     "-" + Hex(v[8], 2) + Hex(v[9], 2) + "-";
        for (int i = 10; i < 16; ++i)
            cell.bytes += Hex(v[i], 2);
        cell.bytes += "}";
        return;
    case kNumeric: {
        // A sign byte, then the unscaled value as four 32-bit words, the
        // most significant first.
        unsigned __int128 mantissa = 0;
        for (int i = 0; i < 4; ++i)
            mantissa = (mantissa << 32) | U32(v + 1 + 4 * i);
        std::string digits;
        do {
            digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(mantissa % 10)));
            mantissa /= 10;
        } while (mantissa != 0);
        const auto scale = static_cast<std::size_t>(column.scale);
        // Leading zeros make at least one digit before the point. For example, mantissa 5 with
        // scale 3 becomes "0005", then "0.005"; mantissa 12345 with scale 2 gives "123.45".
        if (digits.size() <= scale)
            digits.insert(0, scale + 1 - digits.size(), '0');
        if (scale > 0)
            digits.insert(digits.size() - scale, 1, '.');
        cell.kind = Cell::Kind::Text;
        cell.bytes = (v[0] & 0x80 ? "-" : "") + digits;
        return;
    }
    // The long value's bytes are moved out before decoding, because DecodeText clears its output
    // first.
    case kMemo:
        ReadLongValue(table, v, field.size, cell.bytes, budget);
        {
            std::string raw = std::move(cell.bytes);
            DecodeText(reinterpret_cast<const std::uint8_t*>(raw.data()), raw.size(), cell.bytes);
        }
        cell.kind = Cell::Kind::Text;
        return;
    case kOle:
        ReadLongValue(table, v, field.size, cell.bytes, budget);
        cell.kind = Cell::Kind::Bytes;
        return;
    // Types not listed keep their bytes unchanged.
    default:
        cell.kind = Cell::Kind::Bytes;
        cell.bytes.assign(reinterpret_cast<const char*>(v), field.size);
        return;
    }
}

void File::ReadRows(const Table& table, bool exactCount,
                    const std::function<void(std::vector<Cell>&)>& visit) const {
    const std::string where = "table " + table.name;
    std::vector<Field> fields;
    std::vector<Cell> cells(table.columns.size());
    Page page;
    Page moved;
    std::uint64_t rowsRead = 0;
    // One budget for the whole table, shared by moved rows and long values.
    std::uint64_t budget = fileSize_;
    for (const std::uint32_t number : MappedPages(table)) {
        ReadPage(number, page, where);
        // A page the map names that belongs to another table is skipped;
        // the row count tells whether rows went missing.
        if (page[0] != kDataPage || U32(&page[4]) != table.page)
            continue;
        const std::size_t rows = U16(&page[rowCountOffset_]);
        if (rowCountOffset_ + 2 + 2 * rows > pageSize_)
            Damaged(where + ": data page " + std::to_string(number) + " declares " +
                    std::to_string(rows) + " rows, more than it holds");
        for (unsigned r = 0; r < rows; ++r) {
            Slot slot;
            if (!FindSlot(page, r, slot))
                Damaged(where + ": row " + std::to_string(r) + " of data page " +
                        std::to_string(number) + " lies outside the page");
            if (slot.flags & kDeleted)
                continue;
            const std::uint8_t* row = &page[slot.start];
            std::size_t length = slot.end - slot.start;
            // Only the pointed-to row is charged to the budget; rows read in place are bounded by
            // the mapped pages.
            if (slot.flags & kMoved) {
                // The row moved to an overflow page; its slot holds a
                // pointer to it (page and row).
                if (length < 4)
                    Damaged(where + ": row " + std::to_string(r) + " of data page " +
                            std::to_string(number) + " cannot be read");
                const std::uint32_t pointer = U32(row);
                ReadPage(pointer >> 8, moved, where);
                Slot target;
                if (moved[0] != kDataPage || !FindSlot(moved, pointer & 0xFF, target))
                    Damaged(where + " has a row that cannot be found at " + PageRow(pointer));
                row = &moved[target.start];
                length = target.end - target.start;
                Spend(table, budget, length);
            }
            if (length == 0)
                Damaged(where + " has a row that cannot be read");
            // With exactCount, reading more rows than the definition declares stops at once
            // instead of after the whole table.
            if (++rowsRead > table.rowCount && exactCount)
                Damaged(where + " declares " + std::to_string(table.rowCount) +
                        " rows and holds more");
            CrackRow(table, row, length, fields);
            // visit may have swapped the cells for others of its own.
            cells.resize(table.columns.size());
            for (std::size_t c = 0; c < cells.size(); ++c)
                Decode(table, table.columns[c], fields[c], cells[c], budget);
            visit(cells);
        }
    }
    // A damaged or truncated file can lose pages whose absence nothing else
    // shows: the row count of the definition tells.
    if (exactCount && rowsRead != table.rowCount)
        Damaged(where + " declares " + std::to_string(table.rowCount) + " rows, " +
                std::to_string(rowsRead) + " could be read");
}

} // namespace AccessJet
