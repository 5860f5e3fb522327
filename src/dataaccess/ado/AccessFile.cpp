// AccessFile: the header page, the catalogue and reading Jet tables into SQLite.
#include "AccessFile.h"

#include "AccessSql.h"

extern "C" {
#include <mdbtools.h>
}
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>

// Columns are declared with these types in the SQLite copy. Each name gives
// SQLite the storage class the values need (a name holding INT stores
// integers, REAL doubles, TEXT text, BLOB bytes) and tells AccessProvider
// which Jet type a result column has:
//   JET_TEXT, JET_MEMO_TEXT, JET_GUID_TEXT  text (UTF-8)
//   JET_NUMERIC_TEXT                        decimal number as text
//   JET_BYTE_INT, JET_SHORT_INT, JET_LONG_INT
//   JET_CURRENCY_INT                        currency in ten-thousandths
//   JET_BOOL_INT                            0 or 1
//   JET_SINGLE_REAL, JET_DOUBLE_REAL
//   JET_DATE_REAL                           OLE date
//   JET_OLE_BLOB, JET_BINARY_BLOB

struct AccessFile::Mdb {
    MdbHandle* handle = nullptr;
    ~Mdb() {
        if (handle)
            mdb_close(handle);
    }
};

namespace {

std::map<std::string, std::shared_ptr<AccessFile>>& Cache() {
    static std::map<std::string, std::shared_ptr<AccessFile>> cache;
    return cache;
}

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The simple stream cipher the header page is obscured with.
void Rc4(const std::uint8_t* key, std::size_t keyLength, std::uint8_t* data, std::size_t length) {
    std::uint8_t state[256];
    for (int k = 0; k < 256; ++k)
        state[k] = static_cast<std::uint8_t>(k);
    for (int k = 0, j = 0; k < 256; ++k) {
        j = (j + state[k] + key[static_cast<std::size_t>(k) % keyLength]) & 0xFF;
        std::swap(state[k], state[j]);
    }
    for (std::size_t n = 0, i = 0, j = 0; n < length; ++n) {
        i = (i + 1) & 0xFF;
        j = (j + state[i]) & 0xFF;
        std::swap(state[i], state[j]);
        data[n] ^= state[(state[i] + state[j]) & 0xFF];
    }
}

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

const char* DeclaredType(int mdbType) {
    switch (mdbType) {
    case MDB_BOOL:
        return "JET_BOOL_INT";
    case MDB_BYTE:
        return "JET_BYTE_INT";
    case MDB_INT:
        return "JET_SHORT_INT";
    case MDB_LONGINT:
        return "JET_LONG_INT";
    case MDB_MONEY:
        return "JET_CURRENCY_INT";
    case MDB_FLOAT:
        return "JET_SINGLE_REAL";
    case MDB_DOUBLE:
        return "JET_DOUBLE_REAL";
    case MDB_DATETIME:
        return "JET_DATE_REAL";
    case MDB_BINARY:
        return "JET_BINARY_BLOB";
    case MDB_TEXT:
        return "JET_TEXT";
    case MDB_MEMO:
        return "JET_MEMO_TEXT";
    case MDB_REPID:
        return "JET_GUID_TEXT";
    case MDB_NUMERIC:
        return "JET_NUMERIC_TEXT";
    default:
        return "JET_OLE_BLOB";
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

// Runs a statement that returns nothing; throws on failure.
void Exec(sqlite3* db, const std::string& sql, const std::string& what) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        const std::string text = message ? message : "unknown error";
        sqlite3_free(message);
        throw AccessFailure("HY000", what + ": " + text);
    }
}

// A prepared statement freed on every path.
struct Statement {
    sqlite3_stmt* stmt = nullptr;
    ~Statement() { sqlite3_finalize(stmt); }
};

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

// libmdb reports some read failures by printing to stdout and stderr, which
// carry the host's messages: while it runs, both go to /dev/null. Failures
// reach the caller through the checks of this file instead.
class QuietOutput {
public:
    QuietOutput() {
        std::fflush(stdout);
        std::fflush(stderr);
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (null < 0)
            return;
        out_ = ::dup(1);
        err_ = ::dup(2);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::close(null);
    }
    ~QuietOutput() {
        std::fflush(stdout);
        std::fflush(stderr);
        if (out_ >= 0) {
            ::dup2(out_, 1);
            ::close(out_);
        }
        if (err_ >= 0) {
            ::dup2(err_, 2);
            ::close(err_);
        }
    }
    QuietOutput(const QuietOutput&) = delete;
    QuietOutput& operator=(const QuietOutput&) = delete;

private:
    int out_ = -1;
    int err_ = -1;
};

} // namespace

AccessFile::~AccessFile() {
    if (db_)
        sqlite3_close(db_);
}

void AccessFile::ClearCache() {
    Cache().clear();
}

std::shared_ptr<AccessFile> AccessFile::Get(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        throw AccessFailure("HY000", "Could not find file '" + path + "'.");
    Stamp stamp;
    stamp.device = info.st_dev;
    stamp.inode = info.st_ino;
    stamp.size = static_cast<unsigned long long>(info.st_size);
    stamp.seconds = info.st_mtim.tv_sec;
    stamp.nanoseconds = info.st_mtim.tv_nsec;
    auto& cache = Cache();
    auto found = cache.find(path);
    if (found != cache.end() && found->second->stamp_ == stamp)
        return found->second;
    // A changed file is read afresh; connections still using the old copy
    // keep it until they close.
    if (found != cache.end())
        cache.erase(found);

    std::shared_ptr<AccessFile> file(new AccessFile());
    file->path_ = path;
    file->stamp_ = stamp;
    file->ReadHeader();
    QuietOutput quiet;
    file->mdb_ = std::make_unique<Mdb>();
    file->mdb_->handle = mdb_open(path.c_str(), MDB_NOFLAGS);
    if (!file->mdb_->handle)
        throw AccessFailure("HY000", "Unrecognized database format '" + path + "'.");
    if (sqlite3_open_v2(":memory:", &file->db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr) != SQLITE_OK)
        throw AccessFailure("HY001", "Could not create the working copy of '" + path + "'.");
    // "name" is always a name: a misspelt column must fail, not turn into text.
    sqlite3_db_config(file->db_, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(file->db_, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    // SQLite's Bloom filters on join keys hash a text by its length, which
    // the JET collation does not respect (trailing blanks do not count): a
    // join of "Smith " to "Smith" would lose the row. Without them the join
    // keys are compared through the collation only.
    constexpr int kBloomFilter = 0x00080000;
    constexpr int kBloomPulldown = 0x00100000;
    sqlite3_test_control(SQLITE_TESTCTRL_OPTIMIZATIONS, file->db_, kBloomFilter | kBloomPulldown);
    if (AccessSql::Install(file->db_) != SQLITE_OK)
        throw AccessFailure("HY001", "Could not set up the working copy of '" + path + "'.");
    file->LoadCatalog();
    cache[path] = file;
    return file;
}

void AccessFile::ReadHeader() {
    // The header page: "Standard Jet DB" at 4, the version at 0x14, and from
    // 0x18 a block obscured with a fixed key that holds the password (0x42,
    // 20 bytes in Jet 3, 40 bytes of UCS-2 in Jet 4) and the creation date
    // (0x72) whose whole days mask the Jet 4 password once more.
    std::ifstream in(path_, std::ios::binary);
    std::uint8_t page[0x100] = {};
    if (!in.read(reinterpret_cast<char*>(page), sizeof page))
        throw AccessFailure("HY000", "Unrecognized database format '" + path_ + "'.");
    if (page[0] != 0 || std::memcmp(page + 4, "Standard Jet DB", 16) != 0)
        throw AccessFailure("HY000", "Unrecognized database format '" + path_ + "'.");
    jetVersion_ = page[0x14];
    if (jetVersion_ != MDB_VER_JET3 && jetVersion_ != MDB_VER_JET4)
        throw AccessFailure("HY000", "Unsupported database version in '" + path_ + "'.");
    const bool jet4 = jetVersion_ == MDB_VER_JET4;
    static const std::uint8_t key[] = {0xC7, 0xDA, 0x39, 0x6B};
    Rc4(key, sizeof key, page + 0x18, jet4 ? 128 : 126);
    password_.clear();
    if (!jet4) {
        for (int i = 0; i < 20 && page[0x42 + i]; ++i)
            AppendUtf8(password_, page[0x42 + i]);
        return;
    }
    double created = 0;
    std::memcpy(&created, page + 0x72, sizeof created);
    const auto days = static_cast<std::uint32_t>(static_cast<std::int32_t>(created));
    std::uint8_t mask[4];
    for (int i = 0; i < 4; ++i)
        mask[i] = static_cast<std::uint8_t>(days >> (8 * i));
    for (int i = 0; i < 40; i += 2) {
        const auto lo = static_cast<std::uint8_t>(page[0x42 + i] ^ mask[i % 4]);
        const auto hi = static_cast<std::uint8_t>(page[0x43 + i] ^ mask[(i + 1) % 4]);
        const char32_t unit = static_cast<char32_t>(lo | (hi << 8));
        if (unit == 0)
            break;
        AppendUtf8(password_, unit);
    }
}

bool AccessFile::PasswordMatches(const std::string& password) const {
    // Without a database password there is nothing to check: the password a
    // user gives for the folder opens it.
    return password_.empty() || password == password_;
}

void AccessFile::LoadCatalog() {
    MdbHandle* mdb = mdb_->handle;
    if (!mdb_read_catalog(mdb, MDB_ANY))
        throw AccessFailure("HY000", "The catalogue of '" + path_ + "' cannot be read.");
    Exec(db_,
         "CREATE TABLE MSysObjects (Id INTEGER, Name TEXT COLLATE JET, Type INTEGER, "
         "Flags INTEGER)",
         "Could not list the tables of '" + path_ + "'");
    Statement insert;
    sqlite3_prepare_v2(db_, "INSERT INTO MSysObjects VALUES (?, ?, ?, ?)", -1, &insert.stmt,
                       nullptr);
    for (unsigned i = 0; i < mdb->num_catalog; ++i) {
        auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
        // The catalogue's object type is the Type of the system table: 1 for
        // tables (system tables too, told apart by their Flags).
        if (entry->object_type == MDB_TABLE)
            tables_[Lower(entry->object_name)] = {entry, false};
        sqlite3_bind_int64(insert.stmt, 1, static_cast<sqlite3_int64>(entry->table_pg));
        sqlite3_bind_text(insert.stmt, 2, entry->object_name, -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(insert.stmt, 3, entry->object_type);
        sqlite3_bind_int64(insert.stmt, 4, static_cast<std::uint32_t>(entry->flags));
        sqlite3_step(insert.stmt);
        sqlite3_reset(insert.stmt);
    }
    // The catalogue is this view of it, never the system table read raw.
    auto system = tables_.find("msysobjects");
    if (system != tables_.end()) {
        // A truncated file loses catalogue rows silently: the system table's
        // own row count tells.
        MdbTableDef* table = mdb_read_table(static_cast<MdbCatalogEntry*>(system->second.first));
        const unsigned declared = table ? table->num_rows : 0;
        if (table)
            mdb_free_tabledef(table);
        if (declared != mdb->num_catalog)
            throw AccessFailure("HY000", "The file '" + path_ +
                                             "' is damaged: its catalogue "
                                             "declares " +
                                             std::to_string(declared) + " objects, " +
                                             std::to_string(mdb->num_catalog) + " could be read.");
    }
    tables_["msysobjects"] = {nullptr, true};
}

void AccessFile::Load(const std::vector<std::string>& names) {
    QuietOutput quiet;
    for (const std::string& name : names) {
        auto found = tables_.find(Lower(name));
        if (found == tables_.end() || found->second.second)
            continue;
        LoadTable(found->second.first, name);
        found->second.second = true;
    }
}

void AccessFile::LoadTable(void* catalogEntry, const std::string& name) {
    auto* entry = static_cast<MdbCatalogEntry*>(catalogEntry);
    MdbHandle* mdb = entry->mdb;
    const std::string damaged = "The file '" + path_ + "' is damaged: table " + name;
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
    Exec(db_, "BEGIN", "Could not copy table " + name);
    struct Rollback {
        sqlite3* db;
        bool done = false;
        ~Rollback() {
            if (!done)
                sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        }
    } rollback{db_};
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
    Exec(db_, create, "Could not copy table " + name);
    Statement insert;
    if (sqlite3_prepare_v2(db_, insertSql.c_str(), -1, &insert.stmt, nullptr) != SQLITE_OK)
        throw AccessFailure("HY000", "Could not copy table " + name + ": " + sqlite3_errmsg(db_));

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
                                    "Could not copy table " + name + ": " + sqlite3_errmsg(db_));
            sqlite3_reset(insert.stmt);
            ++rowsRead;
        }
    }
    // A truncated or damaged file gives up pages without an error: the row
    // count of the table definition tells.
    if (rowsRead != table->num_rows)
        throw AccessFailure("HY000", damaged + " declares " + std::to_string(table->num_rows) +
                                         " rows, " + std::to_string(rowsRead) + " could be read.");
    Exec(db_, "COMMIT", "Could not copy table " + name);
    rollback.done = true;
}
