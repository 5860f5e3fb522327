// One SQLite connection with the wrapper's error rules.
#include "SqliteDatabase.h"

#include "SqliteError.h"
#include "SqliteText.h"

#include <sqlite3.h>

#include <cstdarg>

namespace sqlite {

namespace {

// Read-write, and create the file when it is missing. A connection is used by
// one thread only, so SQLite's own locking of it is dropped.
constexpr std::int32_t ReadWriteCreate =
    SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
constexpr int BusyTimeoutMilliseconds = 30000;
// Page cache of the connection (negative: in KiB). The cache file's pages are
// read again at every window of a run, and the library's default of 2 MiB
// holds only a part of a large school's cache.
constexpr const char* PageCacheSize = "PRAGMA cache_size=-16384";

} // namespace

Database::Database() = default;

Database::~Database() {
    try {
        Close();
    } catch (const XException&) {
        // A destructor must not throw; the connection is left to the process end.
    }
}

void Database::Open(const char* path, const DatabaseKey& newKey) {
    // The library shipped with the system has no encryption codec, so a key
    // cannot be applied. Refusing it before the open keeps an unencrypted file
    // from being created (or read) under the belief that it is encrypted.
    if (newKey.length < 0 || newKey.length > static_cast<std::int32_t>(sizeof newKey.data))
        Raise(LayerCheckFailed, LayerCheckFailed, "invalid key length",
              "Unable to decrypt database.", "sqlite::Database::Open");
    if (newKey.length > 0)
        Raise(LayerCheckFailed, LayerCheckFailed, "this SQLite library has no encryption codec",
              "Unable to decrypt database.", "sqlite::Database::Open");

    // SQLite would open a private temporary database for an empty name, and
    // everything written to it would be lost at the close.
    if (!path || !*path)
        Raise(LayerCheckFailed, LayerCheckFailed, "no file name", "", "sqlite::Database::Open");

    fileName = path;
    key = newKey;
    openFlags = ReadWriteCreate;
    if (handle)
        return;

    // Before the library's first use: no count of its memory, which would take
    // a global lock at every allocation. Refused, harmlessly, once the library
    // has been initialised.
    static const int memoryStatisticsOff = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    (void)memoryStatisticsOff;

    sqlite3* opened = nullptr;
    const int result = sqlite3_open_v2(fileName.c_str(), &opened, openFlags, nullptr);
    if (result != SQLITE_OK) {
        // Keep SQLite's reason before the half-made connection is released.
        std::string reason = opened ? sqlite3_errmsg(opened) : sqlite3_errstr(result);
        const int extended = opened ? sqlite3_extended_errcode(opened) : result;
        sqlite3_close(opened);
        Raise(result, extended, reason.c_str(), fileName.c_str(), "sqlite::Database::Open");
    }
    handle = opened;
    sqlite3_extended_result_codes(handle, 1);
    sqlite3_busy_timeout(handle, BusyTimeoutMilliseconds);
    // Only a matter of speed: a refused size leaves the default in place.
    sqlite3_exec(handle, PageCacheSize, nullptr, nullptr, nullptr);
}

void Database::Close() {
    if (!handle)
        return;
    const int result = sqlite3_close(handle);
    Check(result == SQLITE_OK, result, handle, "failed", "sqlite::Database::Close");
    handle = nullptr;
}

int Database::Execute(const char* sql) {
    Check(handle != nullptr, LayerCheckFailed, handle, "db not open", "sqlite::Database::Execute");
    char* errorText = nullptr;
    const int result = sqlite3_exec(handle, sql, nullptr, nullptr, &errorText);
    if (result != SQLITE_OK) {
        const std::string detail = errorText ? errorText : "failed";
        sqlite3_free(errorText);
        Check(false, result, handle, detail.c_str(), "sqlite::Database::Execute");
    }
    return sqlite3_changes(handle);
}

int Database::ExecuteFormatted(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const SqliteText sql(sqlite3_vmprintf(format, arguments));
    va_end(arguments);
    Check(sql.get() != nullptr, SQLITE_NOMEM, nullptr, "out of memory formatting SQL",
          "sqlite::Database::Execute");
    return Execute(sql.get());
}

void Database::SetBusyTimeout(int milliseconds) {
    Check(handle != nullptr, LayerCheckFailed, handle, "db not open",
          "sqlite::Database::SetBusyTimeout");
    const int result = sqlite3_busy_timeout(handle, milliseconds);
    Check(result == SQLITE_OK, result, handle, "failed", "sqlite::Database::SetBusyTimeout");
}

} // namespace sqlite
