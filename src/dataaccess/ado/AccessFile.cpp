// AccessFile: the header page, the password, the catalogue and the file cache.
#include "AccessFile.h"

#include "AccessSql.h"
#include "AccessTableCopy.h"
#include "AdoText.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <fstream>

namespace {

std::map<std::string, std::shared_ptr<AccessFile>>& Cache() {
    static std::map<std::string, std::shared_ptr<AccessFile>> cache;
    return cache;
}

// The version byte of the header page (Access 97, Access 2000 to 2003).
constexpr int kJet3 = 0;
constexpr int kJet4 = 1;

using AccessJet::Rc4;
using AccessTableCopy::Exec;
using AccessTableCopy::Statement;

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
    file->jet_ = std::make_unique<AccessJet::File>(path, file->jetVersion_ == kJet4, file->key_);
    // The bridge reads each file from one thread: the connection's own mutex
    // would only cost time on every call.
    if (sqlite3_open_v2(":memory:", &file->db_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK)
        throw AccessFailure("HY001", "Could not create the working copy of '" + path + "'.");
    // "name" is always a name: a misspelt column must fail, not turn into text.
    sqlite3_db_config(file->db_, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(file->db_, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    // SQLite's Bloom filters on join keys hash a text by its length, which
    // the JET collation does not respect (trailing blanks do not count): a
    // join of "Smith " to "Smith" would lose the row. Without them the join
    // keys are compared through the collation only.
    // The call reports nothing; PlanFiltersJoinKeys checks each statement.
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
    if (jetVersion_ != kJet3 && jetVersion_ != kJet4)
        throw AccessFailure("HY000", "Unsupported database version in '" + path_ + "'.");
    const bool jet4 = jetVersion_ == kJet4;
    static const std::uint8_t key[] = {0xC7, 0xDA, 0x39, 0x6B};
    Rc4(key, sizeof key, page + 0x18, jet4 ? 128 : 126);
    // The database key (0x3E): pages other than this one are encoded with
    // it when it is not 0.
    key_ = static_cast<std::uint32_t>(page[0x3E]) | (static_cast<std::uint32_t>(page[0x3F]) << 8) |
           (static_cast<std::uint32_t>(page[0x40]) << 16) |
           (static_cast<std::uint32_t>(page[0x41]) << 24);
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
    // The system table MSysObjects always starts at page 2; Id holds the
    // first page of a table's definition in its low three bytes.
    const AccessJet::Table system = jet_->ReadTable(2, "MSysObjects");
    int columns[4] = {-1, -1, -1, -1};
    static const char* const names[4] = {"id", "name", "type", "flags"};
    for (std::size_t c = 0; c < system.columns.size(); ++c)
        for (int n = 0; n < 4; ++n)
            if (AdoText::Lower(system.columns[c].name) == names[n])
                columns[n] = static_cast<int>(c);
    for (int n = 0; n < 4; ++n)
        if (columns[n] < 0)
            throw AccessFailure("HY000", "The file '" + path_ +
                                             "' is damaged: its catalogue has no column " +
                                             names[n] + ".");
    const std::string what = "Could not list the tables of '" + path_ + "'";
    Exec(db_,
         "CREATE TABLE MSysObjects (Id INTEGER, Name TEXT COLLATE JET, Type INTEGER, "
         "Flags INTEGER)",
         what);
    Statement insert;
    AccessTableCopy::Prepare(db_, "INSERT INTO MSysObjects VALUES (?, ?, ?, ?)", insert, what);
    AccessJet::Cell value;
    jet_->ReadRows(system, true, [&](const std::vector<AccessJet::Cell>& cells) {
        const AccessJet::Cell& id = cells[static_cast<std::size_t>(columns[0])];
        const AccessJet::Cell& name = cells[static_cast<std::size_t>(columns[1])];
        const AccessJet::Cell& type = cells[static_cast<std::size_t>(columns[2])];
        const AccessJet::Cell& flags = cells[static_cast<std::size_t>(columns[3])];
        const auto number = [](const AccessJet::Cell& cell) {
            return cell.kind == AccessJet::Cell::Kind::Integer ? cell.integer : 0;
        };
        const auto page = static_cast<std::uint32_t>(number(id)) & 0x00FFFFFF;
        // The catalogue's object type is the Type of the system table: 1 for
        // tables (system tables too, told apart by their Flags).
        const int objectType = static_cast<int>(number(type) & 0x7F);
        const std::string text = name.kind == AccessJet::Cell::Kind::Text ? name.bytes : "";
        // No statement can name such an object, and texts with it are cut short.
        if (text.find('\0') != std::string::npos)
            throw AccessFailure("HY000", "The file '" + path_ +
                                             "' is damaged: its catalogue holds a name with a "
                                             "NUL character.");
        const auto flagBits = static_cast<std::uint32_t>(number(flags));
        if (objectType == 1 && !text.empty())
            tables_[AdoText::Lower(text)] = {text,  page, (flagBits & 0x80000002u) != 0,
                                             false, {},   {}};
        value.kind = AccessJet::Cell::Kind::Integer;
        value.integer = page;
        AccessTableCopy::Bind(db_, insert.stmt, 1, value, what);
        value.kind = AccessJet::Cell::Kind::Text;
        value.bytes = text;
        AccessTableCopy::Bind(db_, insert.stmt, 2, value, what);
        value.kind = AccessJet::Cell::Kind::Integer;
        value.integer = objectType;
        AccessTableCopy::Bind(db_, insert.stmt, 3, value, what);
        value.integer = flagBits;
        AccessTableCopy::Bind(db_, insert.stmt, 4, value, what);
        AccessTableCopy::Step(db_, insert.stmt, what);
    });
    // The catalogue is this view of it, never the system table read raw.
    tables_["msysobjects"] = {"MSysObjects", 2, true, true, {}, {}};
}

void AccessFile::Load(const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        auto found = tables_.find(AdoText::Lower(name));
        if (found == tables_.end() || found->second.loaded)
            continue;
        const AccessJet::Table table = jet_->ReadTable(found->second.page, found->second.name);
        found->second.counts = AccessTableCopy::Copy(*jet_, table, !found->second.system, db_);
        found->second.columns.clear();
        for (const AccessJet::Column& column : table.columns)
            found->second.columns.push_back(column.name);
        found->second.loaded = true;
    }
}

namespace {

// Names as SQLite matches them: ASCII letters in either case, every other
// byte as it is.
bool SameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() &&
           sqlite3_strnicmp(a.c_str(), b.c_str(), static_cast<int>(a.size())) == 0;
}

} // namespace

std::optional<std::int64_t> AccessFile::KnownCount(const std::string& table,
                                                   const std::string& column) const {
    if (written_)
        return std::nullopt;
    const auto found = tables_.find(AdoText::Lower(table));
    // The catalogue is no copy of a Jet table and keeps no counts.
    if (found == tables_.end() || !found->second.loaded ||
        found->second.counts.values.size() != found->second.columns.size() ||
        found->second.columns.empty() || !SameName(found->second.name, table))
        return std::nullopt;
    if (column.empty())
        return found->second.counts.rows;
    for (std::size_t c = 0; c < found->second.columns.size(); ++c)
        if (SameName(found->second.columns[c], column))
            return found->second.counts.values[c];
    return std::nullopt;
}

bool AccessFile::PlanFiltersJoinKeys(const std::string& sql) const {
    Statement explain;
    if (sqlite3_prepare_v2(db_, ("EXPLAIN " + sql).c_str(), -1, &explain.stmt, nullptr) !=
        SQLITE_OK)
        return false;
    while (sqlite3_step(explain.stmt) == SQLITE_ROW) {
        const auto* opcode = reinterpret_cast<const char*>(sqlite3_column_text(explain.stmt, 1));
        if (opcode && (std::strcmp(opcode, "Filter") == 0 || std::strcmp(opcode, "FilterAdd") == 0))
            return true;
    }
    return false;
}
