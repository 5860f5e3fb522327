// A savepoint that is rolled back unless it is released.
#include "SqliteSavepoint.h"

#include "SqliteDatabase.h"
#include "SqliteError.h"

namespace sqlite {

Savepoint::Savepoint(Database& database, const char* name) : database(database), name(name) {
    database.Execute("SAVEPOINT %s", this->name.c_str());
    open = true;
}

Savepoint::~Savepoint() {
    if (!open)
        return;
    try {
        // ROLLBACK TO leaves the savepoint on the stack; RELEASE ends it.
        database.Execute("ROLLBACK TO %s; RELEASE %s", name.c_str(), name.c_str());
    } catch (const XException&) {
        // SQLite rolls an open transaction back itself when the connection closes.
    }
}

void Savepoint::Release() {
    database.Execute("RELEASE %s", name.c_str());
    open = false;
}

} // namespace sqlite
