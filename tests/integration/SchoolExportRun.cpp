// SchoolExportRun: load, change, export and read a sample school copy.
#include "SchoolExportRun.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace harness;

// The school year is read once here, so every {Y} that Expand fills in for this object names the
// same year.
SchoolExportRun::SchoolExportRun() : year(SchoolYear()) {}

SchoolExportRun::~SchoolExportRun() {
    // The database name is set before the copy is loaded, so DropDatabase is still called for a
    // copy whose Load failed after naming it.
    if (!database.isEmpty())
        DropDatabase(database);
}

bool SchoolExportRun::Load(const QString& preset, const QString& tag) {
    if (!HaveServer() || !temp.isValid())
        return false;
    // For a tag "grades" and process id 4711 the copy is the database qvx_grades_4711, reached
    // through the data source Qvxgrades4711.
    const QString suffix = QString::number(QCoreApplication::applicationPid());
    database = "qvx_" + tag + "_" + suffix;
    dsn = "Qvx" + tag + suffix;

    if (!LoadSchoolCopy(database, dsn, preset))
        return false;

    // MIN over no rows still gives one row holding NULL, so the check below treats both an empty
    // list and the text NULL as a missing student.
    const QStringList active = Sql("SELECT MIN(SystemID) FROM Student{Y} WHERE IsActive = 'true'");
    const QStringList inactive =
        Sql("SELECT MIN(SystemID) FROM Student{Y} WHERE IsActive <> 'true'");
    activeStudent = active.value(0);
    inactiveStudent = inactive.value(0);
    if (activeStudent.isEmpty() || activeStudent == "NULL" || inactiveStudent.isEmpty() ||
        inactiveStudent == "NULL") {
        ADD_FAILURE() << "the sample school needs an active and an inactive student";
        return false;
    }
    return true;
}

// With year 2026 and active student 1002, "SELECT * FROM Student{Y} WHERE SystemID = {A}" becomes
// "SELECT * FROM Student2026 WHERE SystemID = 1002".
QString SchoolExportRun::Expand(QString text) const {
    return text.replace("{Y}", year).replace("{A}", activeStudent).replace("{I}", inactiveStudent);
}

bool SchoolExportRun::Exec(const QString& statements) {
    QString error;
    if (harness::Exec(database, Expand(statements), &error))
        return true;
    ADD_FAILURE() << "changing the school failed: " << error.toStdString();
    return false;
}

BridgeResult SchoolExportRun::TryExport(const QStringList& extraArgs) {
    // Each run writes to a new folder (import1, import2, ...), so files of an earlier run never
    // mix with the next one; ImportFile, Rows and Headers then read the latest run.
    importFolder = temp.path() + "/import" + QString::number(++runs);
    result = Run(QStringList{"run", "--demo", "--path=" + importFolder, "--dsn=" + dsn,
                             "--user=" + Env("QVX_DB_USER"), "--pwd=" + Env("QVX_DB_PASSWORD"),
                             "--school=12"} +
                 extraArgs);
    return result;
}

bool SchoolExportRun::Export(const QStringList& extraArgs) {
    if (TryExport(extraArgs).exitCode == 0)
        return true;
    // TryExport has stored the run in result, so the message can show its exit code and both
    // outputs.
    ADD_FAILURE() << "the export failed (" << result.exitCode << "): " << result.out.toStdString()
                  << result.err.toStdString();
    return false;
}

QString SchoolExportRun::ImportFile(const QString& name) const {
    return importFolder + "/" + name;
}

QList<QStringList> SchoolExportRun::Rows(const QString& file) const {
    QList<QStringList> rows;
    for (const QString& row : FileRows(ImportFile(file)))
        rows.append(row.split('\t'));
    return rows;
}

QMap<QString, QStringList> SchoolExportRun::Headers() const {
    // A table block of the master: "// title", the column line, the include
    // line of its file and the terminator.
    QMap<QString, QStringList> headers;
    const QStringList lines = ReadFile(ImportFile("Quorvex.HDE")).split("\r\n");
    static const QRegularExpression include("^#(?:safe)?include \"([^\"]+)\"$");
    // The loop starts at the second line because a table's column line is the line just before its
    // include line; "#include" and "#safeinclude" both count, and a file included twice keeps the
    // later header.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QRegularExpressionMatch match = include.match(lines[i]);
        if (match.hasMatch())
            headers.insert(match.captured(1), lines[i - 1].split('\t'));
    }
    return headers;
}

QStringList SchoolExportRun::Header(const QString& file) const {
    return Headers().value(file);
}

QStringList SchoolExportRun::Sql(const QString& query) const {
    return harness::Sql(database, Expand(query));
}
