// HDEWriter: the attendance cache database and its row statements.
#include "HDEWriter.h"

#include "SqliteError.h"
#include "SqliteTransaction.h"
#include "XException.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

//! One column of a cache table. Every statement on the tables is built from
//! the list below, in its order.
struct CacheColumn {
    //! The name; null for the table's key column (CacheKeyColumn).
    const char* name;
    //! The declared type.
    const char* type;
    //! Part of the primary key: a row is one student, day, key and header.
    bool key;
    //! Taken from every read of the row; the other columns keep what the
    //! row was added with.
    bool refreshed;
    //! Written only when the row is sent (oldcode), never by a read.
    bool sent;
};

const CacheColumn cacheColumns[] = {
    {"stdkey", "VARCHAR(100)", true, false, false},
    {"attdate", "DATETIME", true, false, false},
    {nullptr, "VARCHAR(100)", true, false, false},
    {"reason", "VARCHAR(100)", false, false, false},
    {"excused", "VARCHAR(100)", false, true, false},
    {"absent", "VARCHAR(100)", false, true, false},
    {"tardy", "VARCHAR(100)", false, true, false},
    {"truant", "VARCHAR(100)", false, true, false},
    {"discipline", "VARCHAR(100)", false, true, false},
    {"header", "VARCHAR(10)", true, false, false},
    {"oldcode", "VARCHAR(100)", false, false, true},
    {"newcode", "VARCHAR(100)", false, true, false},
};
constexpr int cacheColumnCount = sizeof(cacheColumns) / sizeof(cacheColumns[0]);

//! The name of column in the table whose key column is keyColumn.
const char* ColumnName(const CacheColumn& column, const char* keyColumn) {
    return column.name ? column.name : keyColumn;
}

//! The columns that pass filter, each as its name followed by suffix, or
//! as "name=excluded.name" with excluded; separated by separator.
template <typename Filter>
std::string ColumnList(const char* keyColumn, Filter filter, const char* suffix = "",
                       const char* separator = ", ", bool excluded = false) {
    std::string list;
    for (const CacheColumn& column : cacheColumns) {
        if (!filter(column))
            continue;
        const std::string name = ColumnName(column, keyColumn);
        if (!list.empty())
            list += separator;
        list += excluded ? name + "=excluded." + name : name + suffix;
    }
    return list;
}

//! The columns with their declared types, for CREATE TABLE.
std::string ColumnDefinitions(const char* keyColumn) {
    std::string list;
    for (const CacheColumn& column : cacheColumns) {
        if (!list.empty())
            list += ", ";
        list += std::string(ColumnName(column, keyColumn)) + " " + column.type;
    }
    return list;
}

//! "?" once per column that passes filter.
template <typename Filter> std::string Placeholders(Filter filter) {
    std::string list;
    for (const CacheColumn& column : cacheColumns) {
        if (filter(column))
            list += list.empty() ? "?" : ", ?";
    }
    return list;
}

bool IsKey(const CacheColumn& column) {
    return column.key;
}
bool IsRefreshed(const CacheColumn& column) {
    return column.refreshed;
}
bool IsRead(const CacheColumn& column) {
    return !column.sent;
}

bool IsCacheTable(const XString& tableName) {
    return tableName == "DAILY_ATT" || tableName == "PERIOD_ATT";
}

} // namespace

const char* HDEWriter::CacheKeyColumn(const XString& tableName) {
    return tableName == "DAILY_ATT" ? "timeframe" : "perkey";
}

bool HDEWriter::SetAttendanceDatabase(const XSpec& folder) {
    try {
        OpenAttendanceCache(folder);
        return true;
    } catch (const XException& e) {
        Log(8, XString("Set Database: ") + e.what(), "SetAttendanceDatabase");
        return false;
    }
}

namespace {

//! The columns of a cache table, in their order.
std::vector<std::string> CacheColumns(const char* keyColumn) {
    std::vector<std::string> names;
    for (const CacheColumn& column : cacheColumns)
        names.emplace_back(ColumnName(column, keyColumn));
    return names;
}

//! SQLite's result codes of a file that is no usable cache: pages that do
//! not hold together (SQLITE_CORRUPT), an unknown format (SQLITE_FORMAT), not
//! a database at all (SQLITE_NOTADB).
bool IsDamage(const sqlite::SqlError& error) {
    const int code = error.ResultCode();
    return code == 11 || code == 24 || code == 26;
}

} // namespace

XString HDEWriter::CacheDamage() {
    try {
        // Every page of every table and index, read once; the first few
        // problems are enough to tell.
        sqlite::Query check(cache);
        check.Prepare("PRAGMA quick_check(5)");
        XString problems;
        while (check.Step()) {
            const char* text = check.StringColumn(0);
            const XString line(text ? text : "");
            if (line == "ok")
                continue;
            if (!problems.isEmpty())
                problems += "; ";
            problems += line;
        }
        check.Finalize();
        if (!problems.isEmpty())
            return problems;

        for (const char* table : {"DAILY_ATT", "PERIOD_ATT"}) {
            sqlite::Query kind(cache);
            kind.Prepare("SELECT type FROM sqlite_master WHERE name=? COLLATE NOCASE");
            kind.BindText(1, table);
            if (!kind.Step())
                continue;
            const char* type = kind.StringColumn(0);
            if (!type || std::strcmp(type, "table") != 0)
                return XString(table) + " is not a table";
            kind.Finalize();

            std::vector<std::string> found;
            sqlite::Query columns(cache);
            columns.Prepare("PRAGMA table_info(%s)", table);
            const int nameColumn = columns.FindColumn("name");
            while (columns.Step()) {
                const char* name = columns.StringColumn(nameColumn);
                found.emplace_back(name ? name : "");
            }
            columns.Finalize();
            if (found != CacheColumns(CacheKeyColumn(table)))
                return XString(table) + " has other columns than a cache table";
        }
        return XString();
    } catch (const sqlite::SqlError& e) {
        if (IsDamage(e))
            return XString(e.what());
        throw;
    }
}

void HDEWriter::SetCacheAside(const XSpec& path, const XString& reason) {
    ReleaseCacheStatements();
    cache.Close();
    const std::string file = path.systemPath();
    const XString stamp = UpdateStamp(now());
    std::string aside = file + ".damaged-" + stamp.c_str();
    for (int n = 1; ::access(aside.c_str(), F_OK) == 0; ++n)
        aside = file + ".damaged-" + stamp.c_str() + "-" + std::to_string(n);
    if (::rename(file.c_str(), aside.c_str()) != 0)
        throw XException(XString::format("Attendance cache %s is damaged (%s) and could not be "
                                         "moved aside: %s",
                                         file.c_str(), reason.c_str(), strerror(errno)));
    // A journal belongs to the damaged file; left behind it would be played
    // back into the new cache.
    for (const char* suffix : {"-journal", "-wal", "-shm"}) {
        const std::string companion = file + suffix;
        if (::access(companion.c_str(), F_OK) == 0 &&
            ::rename(companion.c_str(), (aside + suffix).c_str()) != 0)
            throw XException(XString::format("Attendance cache: %s could not be moved aside: %s",
                                             companion.c_str(), strerror(errno)));
    }
    Log(4, XString::format("Attendance cache %s is damaged (%s); kept as %s and rebuilt, every "
                           "attendance row is sent again.",
                           file.c_str(), reason.c_str(), aside.c_str()));
}

void HDEWriter::OpenAttendanceCache(const XSpec& folder) {
    XSpec base(folder);
    if (!base.exists()) {
        Log(8, XString("Folder does not exist") + folder.text() + " trying: " + hdeFolder.text(),
            "SetAttendanceDatabase");
        base = hdeFolder;
    }
    // The first cache opened in a run stays in use; it was checked then.
    if (cache.IsOpen())
        return;
    XSpec path(base);
    path.appendFolder("Attendance");
    if (!path.exists())
        path.create();
    path.setName("Attendance.db");
    XString damage;
    try {
        cache.Open(path.systemPath().c_str());
        damage = CacheDamage();
    } catch (const sqlite::SqlError& e) {
        if (!IsDamage(e)) {
            // Not known to be damaged (locked, unreadable, an I/O error): kept
            // as it is, and the run cannot go on without it.
            try {
                cache.Close();
            } catch (const XException&) {
            }
            throw XException(XString("Attendance cache ") + path.text() +
                             " cannot be used: " + e.what());
        }
        damage = e.what();
    }
    if (damage.isEmpty())
        return;
    SetCacheAside(path, damage);
    cache.Open(path.systemPath().c_str());
}

bool HDEWriter::CreateCacheTable(const XString& tableName) {
    if (!IsCacheTable(tableName) || CacheTableExists(cache, tableName))
        return false;
    const char* key = CacheKeyColumn(tableName);
    try {
        cache.Execute("CREATE TABLE %s (%s, PRIMARY KEY (%s))", tableName.c_str(),
                      ColumnDefinitions(key).c_str(), ColumnList(key, IsKey).c_str());
        return true;
    } catch (const XException& e) {
        throw XException("Attendance cache: the table " + tableName +
                         " could not be created: " + e.what());
    }
}

void HDEWriter::BlankNewCodeInSQLiteDB(const XString& tableName, int fromDate, int toDate) {
    sqlite::Query blank(cache);
    XString range;
    if (fromDate > 0)
        range += " AND attdate >= '" + formatDate(fromDate, "yyyy-mm-dd") + "'";
    if (toDate > 0)
        range += " AND attdate <= '" + formatDate(toDate, "yyyy-mm-dd") + "'";
    blank.Prepare("UPDATE %s SET %s='' WHERE 1=1%s", tableName.c_str(), "newcode", range.c_str());
    blank.Execute();
}

void HDEWriter::PrepareRowStatements(const XString& tableName) {
    if (upsertRowQuery && rowStatementTable == tableName)
        return;
    ReleaseCacheStatements();
    const char* table = tableName.c_str();
    const char* key = CacheKeyColumn(tableName);
    // A new row is stored whole; a cached one takes the code and flags read
    // now and keeps its reason and oldcode. The values are bound in the
    // order of the columns (WriteAttendanceRow).
    auto upsert = std::make_unique<sqlite::Query>(cache);
    upsert->Prepare("INSERT INTO %s (%s) VALUES (%s) ON CONFLICT (%s) DO UPDATE SET %s", table,
                    ColumnList(key, IsRead).c_str(), Placeholders(IsRead).c_str(),
                    ColumnList(key, IsKey).c_str(),
                    ColumnList(key, IsRefreshed, "", ", ", true).c_str());
    // A row read without a code is never added, only an existing one emptied.
    auto update = std::make_unique<sqlite::Query>(cache);
    update->Prepare("UPDATE %s SET %s WHERE %s", table, ColumnList(key, IsRefreshed, "=?").c_str(),
                    ColumnList(key, IsKey, "=?", " AND ").c_str());
    upsertRowQuery = std::move(upsert);
    updateRowQuery = std::move(update);
    upsertRowEmpty = 0;
    updateRowEmpty = 0;
    rowStatementTable = tableName;
}

void HDEWriter::ReleaseCacheStatements() {
    upsertRowQuery.reset();
    updateRowQuery.reset();
    upsertRowEmpty = 0;
    updateRowEmpty = 0;
    rowStatementTable.clear();
}

namespace {

//! date as yyyy-mm-dd into out (at least 11 bytes); "" for no date.
void FormatIsoDate(int date, char* out) {
    if (date < 0) {
        out[0] = '\0';
        return;
    }
    int year = 0, month = 0, day = 0;
    splitDate(date, year, month, day);
    const auto digits = [&out](int at, int value, int width) {
        for (int i = width - 1; i >= 0; --i, value /= 10)
            out[at + i] = static_cast<char>('0' + value % 10);
    };
    digits(0, year, 4);
    out[4] = '-';
    digits(5, month, 2);
    out[7] = '-';
    digits(8, day, 2);
    out[10] = '\0';
}

//! Binds value to parameter index of statement, uncopied: it lives until the
//! row is written. An empty value is bound as a literal, which stays bound
//! for the next row that has an empty value there too (most values of a row
//! are empty): emptyBound holds a bit per parameter bound that way.
void BindRowValue(sqlite::Query& statement, std::uint32_t& emptyBound, int index,
                  const char* value) {
    static const char emptyText[] = "";
    const std::uint32_t bit = std::uint32_t(1) << index;
    if (value && !*value) {
        if (emptyBound & bit) {
            statement.KeepBinding(index);
        } else {
            statement.BindTextUncopied(index, emptyText);
            emptyBound |= bit;
        }
        return;
    }
    statement.BindTextUncopied(index, value);
    emptyBound &= ~bit;
}

} // namespace

int HDEWriter::WriteAttendanceRow(const char* header, const XString& tableName, const char* stdkey,
                                  int date, const char* key, const char* code, const char* reason,
                                  const char* excused, const char* absent, const char* tardy,
                                  const char* truant, const char* discipline) {
    char isoDate[16];
    FormatIsoDate(date, isoDate);
    // The row's values in the order of the columns; oldcode is not read.
    // They are bound uncopied: each lives until the row is written.
    const char* const values[] = {stdkey, isoDate, key,        reason, excused, absent,
                                  tardy,  truant,  discipline, header, nullptr, code};
    static_assert(sizeof(values) / sizeof(values[0]) == cacheColumnCount);
    static_assert(cacheColumnCount * 2 < 32, "a bit per parameter in BindRowValue");
    const bool empty = !*code;
    sqlite::Query* statement = nullptr;
    try {
        PrepareRowStatements(tableName);
        int index = 1;
        if (empty) {
            statement = updateRowQuery.get();
            for (int i = 0; i < cacheColumnCount; ++i)
                if (cacheColumns[i].refreshed)
                    BindRowValue(*statement, updateRowEmpty, index++, values[i]);
            for (int i = 0; i < cacheColumnCount; ++i)
                if (cacheColumns[i].key)
                    BindRowValue(*statement, updateRowEmpty, index++, values[i]);
            return statement->Execute();
        }
        statement = upsertRowQuery.get();
        for (int i = 0; i < cacheColumnCount; ++i)
            if (!cacheColumns[i].sent)
                BindRowValue(*statement, upsertRowEmpty, index++, values[i]);
        return statement->Execute();
    } catch (const XException& e) {
        if (statement)
            Log(8, "Attendance: Write Row: " + XString(statement->Sql().c_str()));
        throw XException("Attendance cache: a row could not be written: " + XString(e.what()),
                         e.code());
    }
}

bool HDEWriter::CheckCacheUpdateDate(const XString& element) {
    try {
        sqlite::Query query(cache);
        query.Prepare("SELECT UPDATED FROM UPDATECONFIG WHERE ELEMENT=?");
        query.BindText(1, element.c_str());
        Log(9, "UpdateConfig Query: " + XString(query.ExpandedSql().c_str()));
        XDateTime updated;
        while (query.Step()) {
            const char* text = query.StringColumn(0);
            const XString value(text ? text : "");
            int date = -1;
            int time = -1;
            parseDate("YYYY-MM-DD", value.c_str(), date);
            if (value.length() > 11)
                parseTime("HH:NN:SS.LLL", value.mid(11).c_str(), time);
            updated.date = date;
            updated.time = time;
        }
        query.Finalize();
        const int day = 86400000;
        long long stamp = static_cast<long long>(updated.date < 0 ? 0 : updated.date) * day +
                          (updated.time < 0 ? 0 : updated.time) + 12LL * 3600 * 1000;
        const XDateTime current = now();
        const long long nowStamp =
            static_cast<long long>(current.date) * day + (current.time < 0 ? 0 : current.time);
        return stamp < nowStamp;
    } catch (const XException& e) {
        Log(8, XString("Check SQLite Update Date: ") + e.what());
        return true;
    }
}

bool HDEWriter::CacheTableExists(sqlite::Database& database, const XString& tableName) {
    sqlite::Query query(database);
    query.Prepare("SELECT * FROM sqlite_master WHERE type='table' AND name=?");
    query.BindText(1, tableName.c_str());
    const bool found = query.Step();
    query.Finalize();
    return found;
}

void HDEWriter::DropCacheTable(const XString& tableName) {
    if (!CheckCacheUpdateDate(tableName))
        return;
    if (!IsCacheTable(tableName))
        return;
    try {
        if (rowStatementTable == tableName)
            ReleaseCacheStatements();
        cache.Execute("DROP TABLE IF EXISTS %s", tableName.c_str());
    } catch (const XException& e) {
        // Kept, the table would serve the new configuration the rows the old
        // one was sent.
        Log(3, "Failed to Drop table: " + tableName + ": " + e.what());
        throw XException("Attendance cache: the table " + tableName +
                             " of the earlier configuration could not be dropped: " + e.what(),
                         e.code());
    }
}

void HDEWriter::NoteAttendanceSent(const XString& tableName, const char* condition,
                                   const XString& header, int rows) {
    if (!IsCacheTable(tableName))
        throw XException("Attendance: no cache table: " + tableName);
    // The rows are found again by the same condition when they are marked:
    // nothing writes to the cache between the read of the rows and the mark
    // (the import folder's lock keeps other runs out).
    pendingMarks.push_back({tableName, condition, header});
    pendingMarkCount += rows;
}

void HDEWriter::DiscardAttendanceMarks() {
    pendingMarks.clear();
    pendingMarkCount = 0;
}

void HDEWriter::MarkAttendanceSent() {
    if (pendingMarkCount == 0) {
        DiscardAttendanceMarks();
        return;
    }
    const int pending = pendingMarkCount;
    int marked = 0;
    try {
        sqlite::Transaction transaction(cache);
        for (const PendingMark& mark : pendingMarks) {
            sqlite::Query update(cache);
            update.Prepare("UPDATE %s SET %s=%s WHERE %s", mark.table.c_str(), "oldcode", "newcode",
                           mark.condition.c_str());
            update.BindText(1, mark.header.c_str());
            marked += update.Execute();
        }
        transaction.Commit();
    } catch (const XException& e) {
        // The update file is complete; its rows are only sent again.
        Log(4, XString("Attendance: rows sent could not be marked and will be sent again: ") +
                   e.what());
        DiscardAttendanceMarks();
        return;
    }
    DiscardAttendanceMarks();
    if (marked < pending)
        Log(7, "Attendance: " + XString(pending - marked) + " rows sent were no longer cached.");
    Log(8, "Attendance: marked " + XString(marked) + " rows sent.");
}
