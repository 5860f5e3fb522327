// Writes a new Jet 4 (.mdb) database file from nothing.
#include "JetWriter.h"

#include "JetBytes.h"
#include "JetCell.h"
#include "JetHeader.h"
#include "JetPages.h"
#include "JetRowLayout.h"
#include "JetTableDefinition.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <stdexcept>

namespace {

using JetBytes::Append32;

// Readers find the catalog's definition on page 2.
constexpr std::uint32_t kCatalogPage = 2;
// Allocated second in the constructor and filled by WriteGlobalMap during Save.
constexpr std::uint32_t kGlobalMapPage = 1;

// Long values: the 12-byte reference in the row, flagged by where the data is.
constexpr std::uint32_t kLongInline = 0x80000000;
// Set in a reference's size word when the whole payload fits one LVAL row; the next word is then
// that row's pointer.
constexpr std::uint32_t kLongSingleRow = 0x40000000;
// A long-value reference is a 4-byte size with flags, a 4-byte row pointer and 4 zero bytes;
// AddRow strips this much to recover an inline payload.
constexpr std::size_t kLongHeader = 12;
// Long values up to this size stay in the row when the row has room.
constexpr std::size_t kInlineLongLimit = 256;
// Each row of a long-value chain starts with a 4-byte pointer to the next row, so a chunk plus
// that pointer fills one row exactly.
constexpr std::size_t kLvalChunk = JetRowPages::kMaxRow - 4;

// Usage maps: inline within the map row for pages close together, else
// through usage-map pages, each covering the pages of its position.
constexpr std::size_t kInlineMapBytes = 64;
// Each usage-map page keeps one bit per page after a 4-byte start.
constexpr std::uint32_t kPagesPerMapPage = (JetPageFile::kPageSize - 4) * 8;
// The page-form map row lists at least this many map-page pointers, zero where no map page exists.
constexpr std::size_t kMapPagePointers = 17;

// Catalog.
constexpr std::int64_t kTablesContainer = 0x0F000001;
// These Ids and the ParentIds in WriteCatalog form the catalog's tree, with tables hung under
// kTablesContainer.
constexpr std::int64_t kDatabasesContainer = 0x0F000002;
constexpr std::int64_t kRelationshipsContainer = 0x0F000003;
constexpr std::int64_t kRootContainer = 0x0F000000;
constexpr std::int64_t kDatabaseObject = 0x10000000;
// Cast through int32_t so that the bit pattern becomes a negative number inside the 32-bit signed
// range of the Long Flags column.
constexpr std::int64_t kSystemObjectFlags = static_cast<std::int32_t>(0x80000000u);
constexpr std::int64_t kSystemTableFlags = static_cast<std::int32_t>(0x80000002u);

JetColumn Column(const char* name, JetColumnType type, int length = 0) {
    return {name, type, length};
}

// WriteCatalog fills cells by position (0 to 5 and 7), so this order must not change.
std::vector<JetColumn> CatalogColumns() {
    using T = JetColumnType;
    return {Column("Id", T::Long),
            Column("ParentId", T::Long),
            Column("Name", T::Text, 255),
            Column("Type", T::Integer),
            Column("DateCreate", T::DateTime),
            Column("DateUpdate", T::DateTime),
            Column("Owner", T::Binary, 255),
            Column("Flags", T::Long),
            Column("Database", T::Memo),
            Column("Connect", T::Memo),
            Column("ForeignName", T::Text, 255),
            Column("RmtInfoShort", T::Binary, 255),
            Column("RmtInfoLong", T::Ole),
            Column("Lv", T::Ole),
            Column("LvProp", T::Ole),
            Column("LvModule", T::Ole),
            Column("LvExtra", T::Ole)};
}

struct SystemTable {
    const char* name;
    std::vector<JetColumn> columns;
};

// The other system tables of a new database, empty.
std::vector<SystemTable> SystemTables() {
    using T = JetColumnType;
    return {
        {"MSysACEs",
         {Column("ObjectId", T::Long), Column("SID", T::Binary, 255), Column("ACM", T::Long),
          Column("FInheritable", T::Boolean)}},
        {"MSysQueries",
         {Column("ObjectId", T::Long), Column("Attribute", T::Byte),
          Column("Order", T::Binary, 255), Column("Name1", T::Text, 255),
          Column("Name2", T::Text, 255), Column("Expression", T::Memo), Column("Flag", T::Integer),
          Column("LvExtra", T::Long)}},
        {"MSysRelationships",
         {Column("szRelationship", T::Text, 255), Column("grbit", T::Long),
          Column("ccolumn", T::Long), Column("icolumn", T::Long), Column("szObject", T::Text, 255),
          Column("szColumn", T::Text, 255), Column("szReferencedObject", T::Text, 255),
          Column("szReferencedColumn", T::Text, 255)}}};
}

// Memo and OLE cells get the long-value treatment in AddRow; every other type stays in the row as
// encoded.
bool IsLong(JetColumnType type) {
    return type == JetColumnType::Memo || type == JetColumnType::Ole;
}

// Folds only ASCII letters; other bytes are kept, so names that differ only in non-ASCII case
// still count as different.
std::string Lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

} // namespace

struct JetWriter::Impl {
    // One table's state from NewTable to Save: its definition pages start at tdefPage, its rows go
    // to `data`, and memo and OLE values that leave the row go to `longValues`.
    struct Table {
        Table(JetPageFile& file, std::string name, std::vector<JetColumn> columns,
              std::uint32_t tdefPage, bool system)
            : name(std::move(name)), columns(std::move(columns)), layout(this->columns),
              tdefPage(tdefPage), system(system), data(file, tdefPage),
              longValues(JetRowPages::LongValues(file)) {}

        std::string name;
        std::vector<JetColumn> columns;
        // Built from the member, not the parameter, because `columns` is declared before `layout`
        // and already holds the moved-in vector.
        JetRowLayout layout;
        std::uint32_t tdefPage;
        bool system;
        JetRowPages data;
        JetRowPages longValues;
    };

    std::string password;
    double creationDate;
    JetPageFile file;
    // A table's index here is the number AddTable returns; the catalog and the three empty system
    // tables take 0 to 3, so the first user table is 4.
    std::vector<std::unique_ptr<Table>> tables; //!< the catalog first
    std::set<std::string> names;                //!< lower case: Jet ignores case
    // Set at the start of Save, so AddTable, AddRow and a second Save are refused even after a
    // Save that threw.
    bool saved = false;

    Table& NewTable(const std::string& name, const std::vector<JetColumn>& columns, bool system);
    std::string StoreLongValue(Table& table, const std::string& payload);
    void AddRow(Table& table, const std::vector<JetValue>& values);
    std::string UsageMap(const std::vector<std::uint32_t>& pages);
    void WriteCatalog();
    void WriteGlobalMap();
};

// The order of allocations fixes the page numbers: header, global map, then the catalog's
// definition, which has to come out on page 2.
JetWriter::JetWriter(const std::string& password, double creationDate)
    : impl(std::make_unique<Impl>()) {
    impl->password = password;
    impl->creationDate = creationDate;
    MakeJetHeaderPage(password, creationDate); // checks the password early
    impl->file.Allocate(0x00);                 // header, written by Save
    impl->file.Allocate(0x01);                 // global page map
    if (impl->NewTable("MSysObjects", CatalogColumns(), true).tdefPage != kCatalogPage)
        throw std::logic_error("the catalog's definition must start on page 2");
    for (const auto& table : SystemTables())
        impl->NewTable(table.name, table.columns, true);
}

JetWriter::~JetWriter() = default;

// Checks every name and column before taking any page, so a rejected table leaves no pages or name
// behind.
JetWriter::Impl::Table& JetWriter::Impl::NewTable(const std::string& name,
                                                  const std::vector<JetColumn>& columns,
                                                  bool system) {
    // The size counts UTF-8 bytes, so a name of non-ASCII characters reaches the limit with fewer
    // than 64 characters.
    if (name.empty() || name.size() > 64)
        throw std::invalid_argument("a table name holds 1 to 64 characters: " + name);
    if (names.count(Lower(name)))
        throw std::invalid_argument("duplicate table name: " + name);
    if (columns.empty() || columns.size() > 255)
        throw std::invalid_argument("a table has 1 to 255 columns: " + name);
    std::set<std::string> columnNames;
    for (const auto& column : columns) {
        if (column.name.empty() || column.name.size() > 64 ||
            !columnNames.insert(Lower(column.name)).second)
            throw std::invalid_argument("bad or duplicate column name in " + name + ": " +
                                        column.name);
        if ((column.type == JetColumnType::Text || column.type == JetColumnType::Binary) &&
            (column.length < 1 || column.length > 255))
            throw std::invalid_argument("column " + name + "." + column.name +
                                        " needs a length from 1 to 255");
    }
    // The definition's size does not depend on row counts or map pointers,
    // so its pages are taken now, next to each other.
    names.insert(Lower(name));
    const JetRowLayout layout(columns);
    // The definition is encoded once with zero rows and map pointers only to measure it; Save
    // encodes it again with the real values at the same size.
    const std::size_t pageCount =
        TableDefinitionPages(EncodeTableDefinition(columns, layout, system, 0, 0, 0).size());
    const std::uint32_t first = file.Allocate(0x02);
    for (std::size_t i = 1; i < pageCount; ++i)
        file.Allocate(0x02);
    tables.push_back(std::make_unique<Table>(file, name, columns, first, system));
    return *tables.back();
}

// Unlike NewTable, which the constructor also calls for system tables, this entry point refuses
// names with the MSys prefix in any case.
int JetWriter::AddTable(const std::string& name, const std::vector<JetColumn>& columns) {
    if (impl->saved)
        throw std::logic_error("the database is already saved");
    if (Lower(name).rfind("msys", 0) == 0)
        throw std::invalid_argument("MSys names are kept for system tables: " + name);
    impl->NewTable(name, columns, false);
    return static_cast<int>(impl->tables.size()) - 1;
}

// Returns the 12-byte reference that replaces the value in its row. With chunk size C and a
// payload of 2.5C, the loop stores [2C, 2.5C) with pointer 0, then [C, 2C) pointing to it, then
// [0, C), and the reference points to that last row.
std::string JetWriter::Impl::StoreLongValue(Table& table, const std::string& payload) {
    std::string header;
    if (payload.size() <= JetRowPages::kMaxRow) {
        Append32(header, static_cast<std::uint32_t>(payload.size()) | kLongSingleRow);
        Append32(header, table.longValues.Add(payload));
    } else {
        // A chain of rows, each starting with the pointer to the next: stored
        // last part first so that every pointer is known when its row is.
        std::uint32_t next = 0;
        std::size_t end = payload.size();
        while (end > 0) {
            // Rounds end - 1 down to a multiple of the chunk size, so only the final chunk can be
            // short and every earlier one is full.
            const std::size_t start = (end - 1) / kLvalChunk * kLvalChunk;
            std::string row;
            Append32(row, next);
            row.append(payload, start, end - start);
            next = table.longValues.Add(row);
            end = start;
        }
        // Without kLongSingleRow, readers follow the chain from this first row.
        Append32(header, static_cast<std::uint32_t>(payload.size()));
        Append32(header, next);
    }
    Append32(header, 0);
    return header;
}

// Encodes every cell first, then decides where each long value lives before the row is encoded and
// appended.
void JetWriter::Impl::AddRow(Table& table, const std::vector<JetValue>& values) {
    if (values.size() != table.columns.size())
        throw std::invalid_argument("table " + table.name + " has " +
                                    std::to_string(table.columns.size()) + " columns, not " +
                                    std::to_string(values.size()));
    std::vector<JetCell> cells;
    cells.reserve(values.size());
    for (std::size_t i = 0; i < values.size(); ++i)
        cells.push_back(EncodeJetCell(table.name, table.columns[i], values[i]));

    // Long values: short ones stay in the row while it has room, the others
    // move to LVAL rows, the largest first.
    std::vector<std::size_t> inlineLongs;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (!IsLong(table.columns[i].type) || !cells[i].present)
            continue;
        std::string payload = std::move(cells[i].bytes);
        // An inline value keeps a 12-byte header (size with kLongInline, then 8 zero bytes)
        // followed by its bytes; anything over 256 bytes goes to LVAL rows at once.
        if (payload.size() <= kInlineLongLimit) {
            std::string header;
            Append32(header, static_cast<std::uint32_t>(payload.size()) | kLongInline);
            header.append(8, '\0');
            cells[i].bytes = header + payload;
            inlineLongs.push_back(i);
        } else {
            cells[i].bytes = StoreLongValue(table, payload);
        }
    }
    // Ascending by size, so back() is the largest inline long value and leaves the row first.
    std::sort(inlineLongs.begin(), inlineLongs.end(), [&](std::size_t a, std::size_t b) {
        return cells[a].bytes.size() < cells[b].bytes.size();
    });
    // Each value moved out shrinks to a 12-byte reference; moving stops once the row fits or no
    // inline value remains.
    while (table.layout.RowSize(cells) > JetRowPages::kMaxRow && !inlineLongs.empty()) {
        JetCell& cell = cells[inlineLongs.back()];
        inlineLongs.pop_back();
        cell.bytes = StoreLongValue(table, cell.bytes.substr(kLongHeader));
    }
    // Only fixed and short variable cells can still be too large here; the row is then refused and
    // nothing is added to the data pages.
    const std::size_t size = table.layout.RowSize(cells);
    if (size > JetRowPages::kMaxRow)
        throw std::length_error("a row of " + std::to_string(size) + " bytes in " + table.name +
                                " does not fit a page (at most " +
                                std::to_string(JetRowPages::kMaxRow) + ")");
    table.data.Add(table.layout.Encode(cells));
}

// System tables are closed to callers; WriteCatalog fills the catalog through Impl::AddRow, which
// skips this check.
void JetWriter::AddRow(int table, const std::vector<JetValue>& values) {
    if (impl->saved)
        throw std::logic_error("the database is already saved");
    if (table < 0 || table >= static_cast<int>(impl->tables.size()) || impl->tables[table]->system)
        throw std::invalid_argument("no such table: " + std::to_string(table));
    impl->AddRow(*impl->tables[table], values);
}

// Expects `pages` in ascending order, since front and back serve as lowest and highest. Inline
// form: byte 0, a 4-byte start page and 64 bytes of bits, one per page from start. For pages 10,
// 11 and 300, 300 - 10 = 290 is below 512, so page 300 sets bit 2 of byte 36.
std::string JetWriter::Impl::UsageMap(const std::vector<std::uint32_t>& pages) {
    std::string row;
    if (pages.empty() || pages.back() - pages.front() < kInlineMapBytes * 8) {
        const std::uint32_t start = pages.empty() ? 0 : pages.front();
        std::string bits(kInlineMapBytes, '\0');
        for (auto page : pages)
            bits[(page - start) / 8] =
                static_cast<char>(bits[(page - start) / 8] | (1 << ((page - start) % 8)));
        row += '\0';
        Append32(row, start);
        return row + bits;
    }
    // Page form: one pointer per range of kPagesPerMapPage pages, from page 0 up to the range
    // holding the highest page.
    std::vector<std::uint32_t> mapPages(
        std::max<std::size_t>(kMapPagePointers, pages.back() / kPagesPerMapPage + 1), 0);
    for (auto page : pages) {
        std::uint32_t& mapPage = mapPages[page / kPagesPerMapPage];
        // A map page is allocated only for a range that holds at least one page, when its first
        // page is met.
        if (mapPage == 0)
            mapPage = file.Allocate(0x05);
        const std::uint32_t bit = page % kPagesPerMapPage;
        file.Page(mapPage)[4 + bit / 8] |= static_cast<std::uint8_t>(1 << (bit % 8));
    }
    row += '\x01';
    for (auto mapPage : mapPages)
        Append32(row, mapPage);
    return row;
}

// Adds one row per container, the database object and every table, the catalog itself included; a
// table's Id is its definition page. Cells not set stay NULL.
void JetWriter::Impl::WriteCatalog() {
    Table& catalog = *tables.front();
    auto entry = [&](std::int64_t id, std::int64_t parent, const std::string& name, int type,
                     std::int64_t flags) {
        std::vector<JetValue> row(catalog.columns.size());
        row[0] = JetValue::Integer(id);
        row[1] = JetValue::Integer(parent);
        row[2] = JetValue::Text(name);
        row[3] = JetValue::Integer(type);
        row[4] = JetValue::Date(creationDate);
        row[5] = JetValue::Date(creationDate);
        row[7] = JetValue::Integer(flags);
        AddRow(catalog, row);
    };
    entry(kTablesContainer, kRootContainer, "Tables", 3, kSystemObjectFlags);
    entry(kDatabasesContainer, kRootContainer, "Databases", 3, kSystemObjectFlags);
    entry(kRelationshipsContainer, kRootContainer, "Relationships", 3, kSystemObjectFlags);
    entry(kDatabaseObject, kDatabasesContainer, "MSysDb", 2, kSystemObjectFlags);
    for (const auto& table : tables)
        entry(table->tdefPage, kTablesContainer, table->name, 1,
              table->system ? kSystemTableFlags : 0);
}

// Two rows are placed at the end of the page, one above the other, and their offsets go
// little-endian at bytes 14 to 17 after a row count of 2.
void JetWriter::Impl::WriteGlobalMap() {
    // Two empty page maps in a data page, as a new database has them; readers
    // find a table's pages through its own usage map.
    std::uint8_t* page = file.Page(kGlobalMapPage);
    constexpr std::size_t kRow = 1 + 4 + kInlineMapBytes;
    page[4] = kGlobalMapPage;
    page[12] = 2;
    const std::size_t first = JetPageFile::kPageSize - kRow;
    const std::size_t second = first - kRow;
    page[14] = static_cast<std::uint8_t>(first);
    page[15] = static_cast<std::uint8_t>(first >> 8);
    page[16] = static_cast<std::uint8_t>(second);
    page[17] = static_cast<std::uint8_t>(second >> 8);
    // The free space runs from the end of the page header and the two 2-byte row offsets up to the
    // lower row.
    const std::size_t freeBytes = second - (JetRowPages::kHeaderSize + 4);
    page[2] = static_cast<std::uint8_t>(freeBytes);
    page[3] = static_cast<std::uint8_t>(freeBytes >> 8);
}

// The order matters: the catalog rows come first so that its row count and usage map include them,
// then each table's maps and definition, then the header page.
void JetWriter::Save(const std::string& path) {
    if (impl->saved)
        throw std::logic_error("the database is already saved");
    impl->saved = true;
    impl->WriteCatalog();

    JetRowPages maps(impl->file, std::uint32_t{0});
    // The free map is always the inline form with start 0 and no bits set.
    std::string emptyMap(1 + 4 + kInlineMapBytes, '\0');
    for (const auto& table : impl->tables) {
        // Rows are no longer added from here on, so each table's data pages and row count are
        // final; UsageMap may still append usage-map pages to the file.
        const std::uint32_t used = maps.Add(impl->UsageMap(table->data.Pages()));
        const std::uint32_t free = maps.Add(emptyMap);
        WriteTableDefinition(impl->file, table->tdefPage,
                             EncodeTableDefinition(table->columns, table->layout, table->system,
                                                   table->data.Rows(), used, free));
    }
    impl->WriteGlobalMap();
    // Built again from the stored password and date; the constructor's copy was discarded.
    const auto header = MakeJetHeaderPage(impl->password, impl->creationDate);
    std::memcpy(impl->file.Page(0), header.data(), header.size());

    // Written beside the target and renamed, so that a failed write never
    // leaves a truncated database under the final name.
    const std::string partial = path + ".partial";
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    const auto& bytes = impl->file.Bytes();
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    out.close();
    // The error_code overloads report failures in `error` instead of throwing.
    std::error_code error;
    if (out)
        std::filesystem::rename(partial, path, error);
    // On any failure the partial file is removed and the target path is left as it was.
    if (!out || error) {
        std::filesystem::remove(partial, error);
        throw std::runtime_error("cannot write " + path);
    }
}
