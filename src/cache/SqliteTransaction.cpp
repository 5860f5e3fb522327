// A transaction that is rolled back unless it is committed.
#include "SqliteTransaction.h"

#include "SqliteDatabase.h"
#include "SqliteError.h"

namespace sqlite {

Transaction::Transaction(Database& database) : database(database) {
    database.Execute("begin transaction");
    open = true;
}

Transaction::~Transaction() {
    if (!open)
        return;
    try {
        database.Execute("rollback transaction");
    } catch (const XException&) {
        // SQLite rolls an open transaction back itself when the connection closes.
    }
}

void Transaction::Commit() {
    Check(open, LayerCheckFailed, nullptr, "no open transaction", "sqlite::Transaction::Commit");
    database.Execute("commit transaction");
    open = false;
}

void Transaction::Rollback() {
    Check(open, LayerCheckFailed, nullptr, "no open transaction", "sqlite::Transaction::Rollback");
    database.Execute("rollback transaction");
    open = false;
}

} // namespace sqlite
