// BridgeHarness: runs build/quorvex-bridge against the throwaway MariaDB server.
//
// The integration tests start the real program with a command line, read
// what it wrote to the host and into the import folder, and look at the
// sample school through the admin client. The server settings come from the
// environment that scripts/mariadb.sh writes; a missing setting fails the
// test. Tests that need a changed school load a copy under a database name of
// their own and reach it through a data source section of their own.
#pragma once

#include <QString>
#include <QStringList>

struct BridgeResult {
    int exitCode = -1;
    QString out;
    QString err;
    //! stdout and stderr, one host line per entry.
    QStringList Lines() const;
};

namespace harness {

//! The value of an environment variable; an empty text when it is unset
//! (the caller asserts on it).
QString Env(const char* name);
//! Adds a gtest failure for every server setting that is missing; true when
//! all are present.
bool HaveServer();

//! Runs the bridge with args; extraEnv entries are NAME=VALUE.
BridgeResult Run(const QStringList& args, const QStringList& extraEnv = {});

//! The rows of a query on database as TAB-separated lines (no header).
QStringList Sql(const QString& database, const QString& query);
//! Runs statements as the admin; false (with the client's message in
//! error) when the client fails.
bool Exec(const QString& database, const QString& statements, QString* error = nullptr);

//! The school year of the sample school loaded today: this year, plus one
//! after June.
QString SchoolYear();

//! Loads the small sample school into a new database named name, appends
//! the data source dsn for it to $ODBCINI and returns true on success.
bool LoadSchoolCopy(const QString& name, const QString& dsn);
//! Drops the database again.
void DropDatabase(const QString& name);

//! The bytes of a file as Latin-1 text; empty when it cannot be read.
QString ReadFile(const QString& path);
//! The CR LF lines of a table file, without the final empty one.
QStringList FileRows(const QString& path);

} // namespace harness
