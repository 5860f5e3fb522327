// sqlite::Database: one connection to an SQLite database file.
//
// The attendance cache keeps its tables in one SQLite file reached through this
// class and sqlite::Query. Every failure is thrown as a member of the
// sqlite::SqlError family; nothing returns an error code. The connection waits
// up to 30 seconds for a file locked by another process before a statement
// fails with sqlite::BusyError.
#pragma once

#include "SqliteFormat.h"

#include <cstdint>
#include <string>

struct sqlite3;

namespace sqlite {

//! The key a database file is opened with: length (0 to 16) leading bytes of
//! data are used. The default key is empty.
struct DatabaseKey {
    std::int32_t length = 0;
    unsigned char data[16] = {};
};

class Database {
public:
    //! A closed database with no file name and an empty key.
    Database();
    //! Closes the connection; a failure to close is swallowed.
    virtual ~Database();

    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    //! Opens path read-write, creating the file when it is missing. On an open
    //! database only the stored name and key are replaced and the connection
    //! stays as it is. A non-empty key is refused (this build has no
    //! encryption codec) before anything is opened or created, and so is an
    //! empty or null path. Throws
    //! SqlError with the path as detail when the file cannot be opened; the
    //! database then stays closed.
    void Open(const char* path, const DatabaseKey& key = DatabaseKey());

    //! Closes the connection when one is open; throws when SQLite refuses
    //! (statements still open on it), leaving the connection open.
    void Close();

    bool IsOpen() const { return handle != nullptr; }

    //! The path given to the last Open; empty before the first.
    const std::string& FileName() const { return fileName; }

    //! Runs one or more SQL statements, discarding any rows they return.
    //! Returns the number of rows changed by the last INSERT, UPDATE or DELETE
    //! (0 for an UPDATE that matches nothing). Throws "db not open" when closed.
    int Execute(const char* sql);

    //! As Execute(sql) on the text formatted by SQLite's printf (%s inserts a
    //! text unchanged, %q doubles its single quotes, %Q also quotes it or
    //! writes NULL). Prefer a Query with bound values for data.
    template <typename... Args> int Execute(const char* format, const Args&... args) {
        return ExecuteFormatted(format, detail::FormatArgument(args)...);
    }

    //! How long a statement waits for a lock held by another connection before
    //! it fails with BusyError. Open sets 30000 ms. Throws when closed.
    void SetBusyTimeout(int milliseconds);

private:
    friend class QueryImp;

    int ExecuteFormatted(const char* format, ...);

    sqlite3* handle = nullptr;
    std::string fileName;
    DatabaseKey key;
    std::int32_t openFlags = 0;
};

} // namespace sqlite
