// SchoolExportRun: one table export of a changed copy of a sample school.
//
// A test loads a sample school under a database name of its own, adds the
// rows that show the rule it checks, runs the bridge's run command on it
// once and then reads the import files. The copy is dropped again when the
// object goes.
#pragma once

#include "BridgeHarness.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class SchoolExportRun {
public:
    SchoolExportRun();
    ~SchoolExportRun();
    SchoolExportRun(const SchoolExportRun&) = delete;
    SchoolExportRun& operator=(const SchoolExportRun&) = delete;

    //! Loads preset (small, medium, large) into a database of its own
    //! named after tag and reachable through a data source of its own.
    //! False, with a gtest failure, when the load fails.
    bool Load(const QString& preset, const QString& tag);
    //! Runs statements on the copy; {Y} stands for the school year, {A}
    //! for the first active and {I} for the first inactive student.
    bool Exec(const QString& statements);
    //! The export of the copy into a fresh import folder; true when the run
    //! succeeded (a failure message otherwise).
    bool Export(const QStringList& extraArgs = {});
    //! As Export, for a run that may fail: its result, also kept in result.
    BridgeResult TryExport(const QStringList& extraArgs = {});

    QString ImportFile(const QString& name) const;
    //! The CR LF lines of a table file, each split at its TABs.
    QList<QStringList> Rows(const QString& file) const;
    //! The column names the master declares for file; empty when it lists
    //! no such file.
    QStringList Header(const QString& file) const;
    //! Every file the master includes, with its column names.
    QMap<QString, QStringList> Headers() const;
    //! Rows of a query on the copy, as TAB-separated lines.
    QStringList Sql(const QString& query) const;

    QString database;
    QString dsn;
    QString year;
    QString activeStudent;
    QString inactiveStudent;
    BridgeResult result;

private:
    QString Expand(QString text) const;

    QTemporaryDir temp;
    QString importFolder;
    int runs = 0;
};
