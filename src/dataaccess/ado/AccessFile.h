// AccessFile: one Jet 3 or Jet 4 database file, read with AccessJet into an
// in-memory SQLite database.
//
// AccessProvider asks for a file with Get, checks the password against the
// one the file's header page holds (the pages themselves open without
// it), and loads the tables a statement names before running it on Db().
// A table is read once per file and process: the file object is cached and
// reused by the next connection to the same path until the file changes on
// disk. Values keep their Jet types: see the declared column types in
// AccessTableCopy.cpp, which AccessProvider turns back into VARIANT types.
#pragma once

#include "AccessJet.h"
#include "AccessTableCopy.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

struct sqlite3;

//! A failure of the Access reader, with the SQLSTATE it is reported under.
class AccessFailure : public std::runtime_error {
public:
    AccessFailure(std::string sqlState, const std::string& message)
        : std::runtime_error(message), sqlState_(std::move(sqlState)) {}
    const std::string& SqlState() const { return sqlState_; }

private:
    std::string sqlState_;
};

class AccessFile {
public:
    ~AccessFile();
    AccessFile(const AccessFile&) = delete;
    AccessFile& operator=(const AccessFile&) = delete;

    //! The file at path (absolute, as found on disk), opened or taken from the
    //! cache. Throws AccessFailure: HY000 when the file cannot be read or is
    //! not a Jet 3 or Jet 4 database.
    static std::shared_ptr<AccessFile> Get(const std::string& path);

    //! True when password is the database password (letter case counts); a
    //! file without one takes any password.
    bool PasswordMatches(const std::string& password) const;

    //! Loads the tables among names (compared without regard to case) that are
    //! not loaded yet; names that are no table are skipped, so that SQLite
    //! reports them. MSysObjects is the catalogue: Id, Name, Type (1 for
    //! tables) and Flags of every catalogue object. Throws AccessFailure HY000 when a
    //! table cannot be read whole (a damaged file).
    void Load(const std::vector<std::string>& names);

    //! True when the plan of sql (a statement on Db()) filters join keys
    //! through a Bloom filter. Such a filter hashes text without the JET
    //! collation, so rows whose keys differ only in letter case or trailing
    //! blanks would be lost; Get turns the filters off, and AccessProvider
    //! refuses a statement whose plan still has one.
    bool PlanFiltersJoinKeys(const std::string& sql) const;

    //! What COUNT(column) on the loaded table gives (COUNT(*) when column is
    //! empty), known from its copy; nothing when the table is not loaded, the
    //! names do not name a table and one of its columns as SQLite matches
    //! them (ASCII letter case ignored), or a statement may have written to
    //! the copy since (see NoteWrite).
    std::optional<std::int64_t> KnownCount(const std::string& table,
                                           const std::string& column) const;

    //! Called before a statement that may change the copy runs: counts known
    //! from the copies are no longer trusted.
    void NoteWrite() { written_ = true; }

    sqlite3* Db() const { return db_; }
    const std::string& Path() const { return path_; }

private:
    struct Stamp {
        unsigned long long device = 0, inode = 0, size = 0;
        long long seconds = 0, nanoseconds = 0;
        bool operator==(const Stamp&) const = default;
    };
    struct Entry {
        std::string name;    //!< as the catalogue spells it
        std::uint32_t page;  //!< first page of the table definition
        bool system = false; //!< a system table (Flags 0x80000000 or 0x2)
        bool loaded = false;
        std::vector<std::string> columns; //!< of the copy, once loaded
        AccessTableCopy::Counts counts;   //!< of the copy, once loaded
    };

    AccessFile() = default;
    void ReadHeader();
    void LoadCatalog();

    std::string path_;
    Stamp stamp_;
    std::unique_ptr<AccessJet::File> jet_;
    sqlite3* db_ = nullptr;
    int jetVersion_ = 0;
    std::uint32_t key_ = 0;
    std::string password_;
    //! Tables by lower-case name.
    std::map<std::string, Entry> tables_;
    bool written_ = false;
};
