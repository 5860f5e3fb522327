// sqlite::Savepoint: a named savepoint that cannot be left open.
//
// Inside a transaction it nests: Release keeps its changes for the enclosing
// transaction to commit or roll back. Outside one it is a transaction of its
// own, and Release commits. Destroyed while still open (an exception passed
// through), it undoes its changes and ends.
#pragma once

#include <string>

namespace sqlite {

class Database;

class Savepoint {
public:
    //! Runs "SAVEPOINT name"; throws like Database::Execute. name is an SQL
    //! identifier chosen by the caller, not input.
    Savepoint(Database& database, const char* name);
    //! Rolls back a savepoint that is still open; a failure is swallowed.
    ~Savepoint();

    Savepoint(const Savepoint&) = delete;
    Savepoint& operator=(const Savepoint&) = delete;

    //! Runs "RELEASE name". Throws when SQLite refuses (as a commit may); the
    //! savepoint then stays open and is rolled back on destruction.
    void Release();

    //! True between construction and a successful Release.
    bool IsOpen() const { return open; }

private:
    Database& database;
    std::string name;
    bool open = false;
};

} // namespace sqlite
