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
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <string>

class QProcess;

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
//! Runs the bridge with args under faketime, the clock starting at stamp
//! ("2027-01-05 10:00:00").
BridgeResult RunAt(const QString& stamp, const QStringList& args);
//! Waits for a started bridge and collects what it wrote; exit code -1 when
//! it crashed, was killed or did not finish within timeoutMs.
BridgeResult Finish(QProcess& process, int timeoutMs = 300000);

//! The rows of a query on database as TAB-separated lines (no header).
QStringList Sql(const QString& database, const QString& query);
//! Runs statements as the admin; false (with the client's message in
//! error) when the client fails.
bool Exec(const QString& database, const QString& statements, QString* error = nullptr);

//! The school year of the sample school loaded today: this year, plus one
//! after June.
QString SchoolYear();

//! Runs script of scripts/ with args, the generator of this build as
//! QVX_SCHOOL_GEN and extraEnv entries (NAME=VALUE); fails the test naming
//! what, with the script's output, and returns false when it fails.
bool RunSchoolScript(const QString& script, const QStringList& args, const QStringList& extraEnv,
                     const std::string& what);
//! Runs scripts/load-school.sh for the sample school of preset into
//! database (the server's own when empty); extraEnv entries are NAME=VALUE.
//! Fails the test and returns false when the loader fails.
bool LoadSchool(const QString& database, const QStringList& extraEnv = {},
                const QString& preset = "small");
//! Loads the sample school of preset into a new database named name, appends
//! the data source dsn for it to $ODBCINI and returns true on success.
bool LoadSchoolCopy(const QString& name, const QString& dsn, const QString& preset = "small");
//! Drops the database again.
void DropDatabase(const QString& name);

//! The bytes of a file as Latin-1 text; empty when it cannot be read.
QString ReadFile(const QString& path);
//! The CR LF lines of a table file, without the final empty one.
QStringList FileRows(const QString& path);

//! The last run's log copy in an import folder; empty when there is none.
QString LogCopy(const QString& importFolder);
//! The lines at level Error of the last run's log copy.
QStringList ErrorLines(const QString& importFolder);

//! A test on an import folder of its own; Load gives it a copy of the
//! sample school, dropped again after the test.
class SchoolTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    //! Loads the school copy name, reached through the data source dataSource.
    void Load(const QString& name, const QString& dataSource);
    //! Runs statements on the school copy as the admin, {Y} standing for
    //! the school year; fails the test when the client fails.
    bool Exec(const QString& statements);

    QString ImportFolder() const { return temp.path() + "/import"; }
    QString ImportFile(const QString& name) const { return ImportFolder() + "/" + name; }

    QTemporaryDir temp;
    QString year;
    QString database;
    QString dsn;
};

} // namespace harness
