// AccessTableCopy: one Jet table, row by row, into a table of the SQLite copy.
#include "AccessTableCopy.h"

#include "AccessColumnTypes.h"
#include "AccessFile.h"

extern "C" {
#include <mdbtools.h>
}
#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// The declared type of the copy of a column of libmdb type mdbType.
const char* DeclaredType(int mdbType) {
    switch (mdbType) {
    case MDB_BOOL:
        return AccessColumnTypes::Declared(AccessColumnTypes::Bool);
    case MDB_BYTE:
        return AccessColumnTypes::Declared(AccessColumnTypes::Byte);
    case MDB_INT:
        return AccessColumnTypes::Declared(AccessColumnTypes::Short);
    case MDB_LONGINT:
        return AccessColumnTypes::Declared(AccessColumnTypes::Long);
    case MDB_MONEY:
        return AccessColumnTypes::Declared(AccessColumnTypes::Currency);
    case MDB_FLOAT:
        return AccessColumnTypes::Declared(AccessColumnTypes::Single);
    case MDB_DOUBLE:
        return AccessColumnTypes::Declared(AccessColumnTypes::Double);
    case MDB_DATETIME:
        return AccessColumnTypes::Declared(AccessColumnTypes::Date);
    case MDB_BINARY:
        return AccessColumnTypes::Declared(AccessColumnTypes::Binary);
    case MDB_TEXT:
        return AccessColumnTypes::Declared(AccessColumnTypes::Text);
    case MDB_MEMO:
        return AccessColumnTypes::Declared(AccessColumnTypes::Memo);
    case MDB_REPID:
        return AccessColumnTypes::Declared(AccessColumnTypes::Guid);
    case MDB_NUMERIC:
        return AccessColumnTypes::Declared(AccessColumnTypes::Numeric);
    default:
        return AccessColumnTypes::Declared(AccessColumnTypes::Ole);
    }
}
std::string Quoted(const std::string& name) {
    std::string out = "\"";
    for (char c : name) {
        out += c;
        if (c == '"')
            out += '"';
    }
    return out + '"';
}
// Reads the whole Memo or OLE value whose 12-byte header is at header. The
// first four bytes hold the length (low 30 bits) and where the value is:
// 0x80000000 right after the header, 0x40000000 in one long-value row (the
// pointer at 4), neither in a chain of long-value rows that each start with
// the pointer to the next. False when the value cannot be read whole.
bool ReadLongValue(MdbHandle* mdb, const void* header, std::size_t size,
                   std::vector<std::uint8_t>& out) {
    out.clear();
    if (size < MDB_MEMO_OVERHEAD)
        return size == 0;
    const auto word = static_cast<std::uint32_t>(mdb_get_int32(const_cast<void*>(header), 0));
    const std::size_t length = word & 0x3FFFFFFF;
    const auto* bytes = static_cast<const std::uint8_t*>(header);
    if (word & 0x80000000) {
        if (MDB_MEMO_OVERHEAD + length > size)
            return false;
        out.assign(bytes + MDB_MEMO_OVERHEAD, bytes + MDB_MEMO_OVERHEAD + length);
        return true;
    }
    auto pointer = static_cast<std::uint32_t>(mdb_get_int32(const_cast<void*>(header), 4));
    const bool single = (word & 0x40000000) != 0;
    // A chain can never have more links than the file has pages.
    for (int links = 0; out.size() < length && pointer != 0 && links < (1 << 24); ++links) {
        void* buffer = nullptr;
        int offset = 0;
        size_t rowLength = 0;
        if (mdb_find_pg_row(mdb, static_cast<int>(pointer), &buffer, &offset, &rowLength) != 0)
            return false;
        const auto* row = static_cast<const std::uint8_t*>(buffer) + offset;
        if (single) {
            out.assign(row, row + std::min(rowLength, length));
            break;
        }
        if (rowLength < 4)
            return false;
        pointer = static_cast<std::uint32_t>(mdb_get_int32(const_cast<std::uint8_t*>(row), 0));
        out.insert(out.end(), row + 4, row + rowLength);
    }
    if (out.size() < length)
        return false;
    out.resize(length);
    return true;
}
} // namespace

void AccessTableCopy::Exec(sqlite3* db, const std::string& sql, const std::string& what) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        const std::string text = message ? message : "unknown error";
        sqlite3_free(message);
        throw AccessFailure("HY000", what + ": " + text);
    }
}

AccessTableCopy::Statement::~Statement() {
    sqlite3_finalize(stmt);
}

void AccessTableCopy::Copy(void* catalogEntry, const std::string& name, sqlite3* db,
                           const std::string& path) {
    auto* entry = static_cast<MdbCatalogEntry*>(catalogEntry);
    MdbHandle* mdb = entry->mdb;
    const std::string damaged = "The file '" + path + "' is damaged: table " + name;
    MdbTableDef* table = mdb_read_table(entry);
    if (!table)
        throw AccessFailure("HY000", damaged + " has no readable definition.");
    std::unique_ptr<MdbTableDef, void (*)(MdbTableDef*)> owner(table, mdb_free_tabledef);
    if (!mdb_read_columns(table))
        throw AccessFailure("HY000", damaged + " has no readable columns.");
    const unsigned count = table->num_cols;
    std::vector<MdbColumn*> columns(count);
    // One transaction per table: a table that cannot be read whole leaves
    // nothing behind.
    Exec(db, "BEGIN", "Could not copy table " + name);
    struct Rollback {
        sqlite3* db;
        bool done = false;
        ~Rollback() {
            if (!done)
                sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        }
    } rollback{db};
    std::string create = "CREATE TABLE " + Quoted(entry->object_name) + " (";
    std::string insertSql = "INSERT INTO " + Quoted(entry->object_name) + " VALUES (";
    for (unsigned c = 0; c < count; ++c) {
        columns[c] = static_cast<MdbColumn*>(g_ptr_array_index(table->columns, c));
        const int type = columns[c]->col_type;
        create += (c ? ", " : "") + Quoted(columns[c]->name) + " " + DeclaredType(type);
        if (type == MDB_TEXT || type == MDB_MEMO)
            create += " COLLATE JET";
        insertSql += c ? ", ?" : "?";
    }
    create += ")";
    insertSql += ")";
    Exec(db, create, "Could not copy table " + name);
    Statement insert;
    if (sqlite3_prepare_v2(db, insertSql.c_str(), -1, &insert.stmt, nullptr) != SQLITE_OK)
        throw AccessFailure("HY000", "Could not copy table " + name + ": " + sqlite3_errmsg(db));

    const std::size_t pageSize = static_cast<std::size_t>(mdb->fmt->pg_size);
    const int rowCountOffset = mdb->fmt->row_count_offset;
    std::vector<unsigned char> page(pageSize);
    std::vector<unsigned char> rowPage(pageSize);
    std::vector<std::uint8_t> longValue;
    std::vector<MdbField> fields(std::max<unsigned>(count, 1) + 1);
    std::string text;
    unsigned long rowsRead = 0;
    mdb_rewind_table(table);
    while (mdb_read_next_dpg(table)) {
        // Reading long values and overflow rows reuses the page buffers, so
        // every row starts from a copy of its own page.
        std::memcpy(page.data(), mdb->pg_buf, pageSize);
        const int rows = mdb_get_int16(page.data(), rowCountOffset);
        for (int r = 0; r < rows; ++r) {
            std::memcpy(mdb->pg_buf, page.data(), pageSize);
            std::memcpy(rowPage.data(), page.data(), pageSize);
            const int offset = mdb_get_int16(page.data(), rowCountOffset + 2 + 2 * r);
            // Deleted rows keep their slot with the high bit set.
            if (offset & 0x8000)
                continue;
            int start = 0;
            size_t length = 0;
            if (offset & 0x4000) {
                // The row moved to an overflow page; its slot holds a pointer
                // to it (page and row).
                const long pointer = mdb_get_int32(page.data(), offset & 0x1FFF);
                void* buffer = nullptr;
                if (mdb_find_pg_row(mdb, static_cast<int>(pointer), &buffer, &start, &length) != 0)
                    throw AccessFailure("HY000", damaged + " has a row that cannot be found.");
                if (buffer != mdb->pg_buf)
                    std::memcpy(mdb->pg_buf, buffer, pageSize);
                std::memcpy(rowPage.data(), mdb->pg_buf, pageSize);
            } else if (mdb_find_row(mdb, r, &start, &length) != 0) {
                throw AccessFailure("HY000", damaged + " has a row that cannot be read.");
            }
            if (length == 0 || mdb_crack_row(table, start, length, fields.data()) < 0)
                throw AccessFailure("HY000", damaged + " has a row that cannot be read.");
            sqlite3_clear_bindings(insert.stmt);
            for (unsigned c = 0; c < count; ++c) {
                MdbColumn* column = columns[c];
                const MdbField& field = fields[c];
                const int slot = static_cast<int>(c) + 1;
                if (column->col_type == MDB_BOOL) {
                    // A Yes/No value is its bit of the null mask: never NULL.
                    sqlite3_bind_int(insert.stmt, slot, field.is_null ? 0 : 1);
                    continue;
                }
                if (field.is_null)
                    continue;
                const auto* value = static_cast<const unsigned char*>(field.value);
                switch (column->col_type) {
                case MDB_BYTE:
                    sqlite3_bind_int(insert.stmt, slot, value[0]);
                    break;
                case MDB_INT:
                    sqlite3_bind_int(insert.stmt, slot,
                                     static_cast<std::int16_t>(mdb_get_int16(field.value, 0)));
                    break;
                case MDB_LONGINT:
                    sqlite3_bind_int64(insert.stmt, slot,
                                       static_cast<std::int32_t>(mdb_get_int32(field.value, 0)));
                    break;
                case MDB_MONEY: {
                    std::int64_t money = 0;
                    std::memcpy(&money, value, sizeof money);
                    sqlite3_bind_int64(insert.stmt, slot, money);
                    break;
                }
                case MDB_FLOAT:
                    sqlite3_bind_double(insert.stmt, slot, mdb_get_single(field.value, 0));
                    break;
                case MDB_DOUBLE:
                case MDB_DATETIME:
                    // A Date/Time value is the OLE date itself.
                    sqlite3_bind_double(insert.stmt, slot, mdb_get_double(field.value, 0));
                    break;
                case MDB_TEXT: {
                    text.resize(static_cast<std::size_t>(field.siz) * 3 + 4);
                    const int n =
                        mdb_unicode2ascii(mdb, static_cast<const char*>(field.value),
                                          static_cast<size_t>(field.siz), text.data(), text.size());
                    sqlite3_bind_text(insert.stmt, slot, text.data(), n, SQLITE_TRANSIENT);
                    break;
                }
                case MDB_REPID: {
                    char* guid =
                        mdb_uuid_to_string_fmt(mdb->pg_buf, field.start, MDB_BRACES_4_2_2_8);
                    sqlite3_bind_text(insert.stmt, slot, guid, -1, SQLITE_TRANSIENT);
                    g_free(guid);
                    break;
                }
                case MDB_NUMERIC: {
                    char* number = mdb_numeric_to_string(mdb, field.start, column->col_scale,
                                                         column->col_prec);
                    sqlite3_bind_text(insert.stmt, slot, number, -1, SQLITE_TRANSIENT);
                    g_free(number);
                    break;
                }
                case MDB_MEMO:
                case MDB_OLE: {
                    if (!ReadLongValue(mdb, field.value, static_cast<std::size_t>(field.siz),
                                       longValue))
                        throw AccessFailure("HY000", damaged + " has a long value that cannot "
                                                               "be read.");
                    // Reading it used the page buffers: the row's page is put back
                    // for the columns after it.
                    std::memcpy(mdb->pg_buf, rowPage.data(), pageSize);
                    if (column->col_type == MDB_OLE) {
                        sqlite3_bind_blob(insert.stmt, slot, longValue.data(),
                                          static_cast<int>(longValue.size()), SQLITE_TRANSIENT);
                    } else {
                        text.resize(longValue.size() * 3 + 4);
                        const int n =
                            longValue.empty()
                                ? 0
                                : mdb_unicode2ascii(mdb,
                                                    reinterpret_cast<const char*>(longValue.data()),
                                                    longValue.size(), text.data(), text.size());
                        sqlite3_bind_text(insert.stmt, slot, text.data(), n, SQLITE_TRANSIENT);
                    }
                    break;
                }
                default:
                    sqlite3_bind_blob(insert.stmt, slot, field.value, field.siz, SQLITE_TRANSIENT);
                    break;
                }
            }
            if (sqlite3_step(insert.stmt) != SQLITE_DONE)
                throw AccessFailure("HY000",
                                    "Could not copy table " + name + ": " + sqlite3_errmsg(db));
            sqlite3_reset(insert.stmt);
            ++rowsRead;
        }
    }
    // A truncated or damaged file gives up pages without an error: the row
    // count of the table definition tells.
    if (rowsRead != table->num_rows)
        throw AccessFailure("HY000", damaged + " declares " + std::to_string(table->num_rows) +
                                         " rows, " + std::to_string(rowsRead) + " could be read.");
    Exec(db, "COMMIT", "Could not copy table " + name);
    rollback.done = true;
}
