// AccessFile: the header page, the password, the catalogue and the file cache.
#include "AccessFile.h"

#include "AccessSql.h"
#include "AccessTableCopy.h"
#include "AdoText.h"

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

using AccessTableCopy::Exec;
using AccessTableCopy::Statement;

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
            AdoText::AppendUtf8(password_, page[0x42 + i]);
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
        AdoText::AppendUtf8(password_, unit);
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
            tables_[AdoText::Lower(entry->object_name)] = {entry, false};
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
        auto found = tables_.find(AdoText::Lower(name));
        if (found == tables_.end() || found->second.second)
            continue;
        AccessTableCopy::Copy(found->second.first, name, db_, path_);
        found->second.second = true;
    }
}
