// sqlite::Transaction: a transaction on a sqlite::Database that cannot be left open.
//
// Begins on construction. Commit or Rollback ends it; a transaction still open
// when the object is destroyed (an exception passed through) is rolled back,
// so nothing half-written is committed by accident.
#pragma once

namespace sqlite {

class Database;

class Transaction {
public:
    //! Runs "begin transaction"; throws like Database::Execute.
    explicit Transaction(Database& database);
    //! Rolls back a transaction that is still open; a failure is swallowed.
    ~Transaction();

    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    //! Runs "commit transaction". Throws when SQLite refuses (for example
    //! BusyError when a reader holds the file past the busy time-out); the
    //! transaction then stays open and is rolled back on destruction.
    void Commit();

    //! Runs "rollback transaction".
    void Rollback();

    //! True between construction and a successful Commit or Rollback.
    bool IsOpen() const { return open; }

private:
    Database& database;
    bool open = false;
};

} // namespace sqlite
