// Exports of databases in older shapes: tables renamed to lower case as a
// Windows server stores them, zero dates kept from before strict mode, and
// tables in latin1.
#include "SchoolExportRun.h"

#include <QDir>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

//! Every import file of the last export (the table files and the master),
//! by name, as bytes; the master without the lines that give the time and
//! the duration of the run.
QMap<QString, QByteArray> ImportFiles(const SchoolExportRun& run) {
    QMap<QString, QByteArray> files;
    const QDir folder(QFileInfo(run.ImportFile("Quorvex.HDE")).path());
    for (const QString& name : folder.entryList({"*.hef", "*.HDE"}, QDir::Files)) {
        QFile file(folder.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        QByteArray bytes = file.readAll();
        if (name.endsWith(".HDE")) {
            QList<QByteArray> lines = bytes.split('\n');
            lines.removeIf([](const QByteArray& line) {
                return line.startsWith("// Generated : ") || line.startsWith("//  Start: ") ||
                       line.startsWith("//  End: ") || line.startsWith("//  Difference: ");
            });
            bytes = lines.join('\n');
        }
        files.insert(name, bytes);
    }
    return files;
}

//! Expects the files of the last export to equal before, byte for byte.
void ExpectSameFiles(const SchoolExportRun& run, const QMap<QString, QByteArray>& before) {
    const QMap<QString, QByteArray> after = ImportFiles(run);
    ASSERT_GT(before.size(), 30);
    EXPECT_EQ(after.keys(), before.keys());
    for (auto file = before.begin(); file != before.end(); ++file) {
        const QList<QByteArray> was = file.value().split('\n');
        const QList<QByteArray> is = after.value(file.key()).split('\n');
        for (qsizetype i = 0; i < std::max(was.size(), is.size()); ++i) {
            if (was.value(i) == is.value(i))
                continue;
            ADD_FAILURE() << file.key().toStdString() << " line " << i + 1 << ": "
                          << was.value(i).toStdString() << " became " << is.value(i).toStdString();
            break;
        }
    }
}

//! The line of file whose first field is key; empty when there is none.
QStringList RowOf(const SchoolExportRun& run, const QString& file, const QString& key) {
    for (const QStringList& row : run.Rows(file))
        if (row.value(0) == key)
            return row;
    return {};
}

//! Statements that rename or convert every table of the copy; what is
//! "RENAME TABLE `%1` TO `%2`" or "ALTER TABLE `%1` ..." with %1 the name.
QString ForEveryTable(const SchoolExportRun& run, const QString& what) {
    QString statements;
    for (const QString& table :
         run.Sql("SELECT TABLE_NAME FROM information_schema.TABLES WHERE TABLE_SCHEMA = '" +
                 run.database + "'"))
        statements += QString(what).replace("%1", table).replace("%2", table.toLower()) + ";\n";
    return statements;
}

TEST(LegacyDatabaseExport, TablesMovedFromWindowsInLowerCaseExportTheSameFiles) {
    SchoolExportRun run;
    ASSERT_TRUE(run.Load("small", "moved"));
    ASSERT_TRUE(run.Export());
    const QMap<QString, QByteArray> before = ImportFiles(run);

    ASSERT_TRUE(run.Exec(ForEveryTable(run, "RENAME TABLE `%1` TO `%2`")));
    ASSERT_EQ(run.Sql("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = '" +
                      run.database + "' AND BINARY TABLE_NAME <> LOWER(TABLE_NAME)"),
              QStringList{"0"});
    ASSERT_TRUE(run.Export());
    ExpectSameFiles(run, before);
    EXPECT_TRUE(QString(harness::LogCopy(QFileInfo(run.ImportFile("Quorvex.HDE")).path()))
                    .contains("Table Student" + run.year + " is stored as student" + run.year));

    // A second table whose name differs only in case: no guess, an error
    // that names both.
    ASSERT_TRUE(run.Exec("CREATE TABLE Guardian{Y} LIKE guardian{Y};"));
    const BridgeResult failed = run.TryExport();
    EXPECT_NE(failed.exitCode, 0);
    const QString both = "Guardian" + run.year + " and guardian" + run.year;
    const QString reversed = "guardian" + run.year + " and Guardian" + run.year;
    const QString said = failed.out + failed.err;
    EXPECT_TRUE(said.contains(both + " differ only in letter case") ||
                said.contains(reversed + " differ only in letter case"))
        << said.toStdString();
}

TEST(LegacyDatabaseExport, ZeroDatesReadAsNoDateWithOneWarningPerColumn) {
    SchoolExportRun run;
    ASSERT_TRUE(run.Load("small", "zerodates"));
    // The birth date is read as text, the certification date as a date.
    ASSERT_TRUE(run.Exec(
        "SET SESSION sql_mode = '';\n"
        "ALTER TABLE Personnel{Y} MODIFY PrsBrthDat DATETIME;\n"
        "INSERT INTO Personnel{Y} (PrsID, PrsLName, PrsBrthDat, PrsCertDat) VALUES"
        " (9301, 'Zero', '0000-00-00 00:00:00', '0000-00-00'),"
        " (9302, 'Month', '2009-00-00 00:00:00', '2009-05-00'),"
        " (9303, 'Null', NULL, NULL), (9304, 'Dated', '1970-02-03 00:00:00', '2015-06-30');"));
    ASSERT_TRUE(run.Export());

    const QStringList none = RowOf(run, "Staff.hef", "9303");
    ASSERT_EQ(none.size(), 19);
    for (const char* key : {"9301", "9302"}) {
        SCOPED_TRACE(key);
        const QStringList row = RowOf(run, "Staff.hef", key);
        ASSERT_EQ(row.size(), 19);
        EXPECT_EQ(row.mid(5), none.mid(5));
        EXPECT_EQ(row.value(11), "");
        EXPECT_EQ(row.value(14), "");
    }
    const QStringList dated = RowOf(run, "Staff.hef", "9304");
    EXPECT_EQ(dated.value(11), "1970/02/03 00:00:00");
    EXPECT_EQ(dated.value(14), "06/30/2015");

    // One warning per column, at Warning level, on the host and in the log.
    const QString table = "Personnel" + run.year;
    int warnings = 0;
    for (const QString& line : run.result.Lines()) {
        if (!line.contains("zero date"))
            continue;
        ++warnings;
        EXPECT_TRUE(line.startsWith("log\tWarning")) << line.toStdString();
    }
    EXPECT_EQ(warnings, 2);
    const QString log = harness::LogCopy(QFileInfo(run.ImportFile("Quorvex.HDE")).path());
    for (const char* column : {"PrsBrthDat", "PrsCertDat"})
        EXPECT_TRUE(
            log.contains(QString("Column %1 of table %2 holds 2 zero dates").arg(column, table)))
            << column;

    // Any other value the bridge cannot convert still fails the run.
    ASSERT_TRUE(run.Exec("ALTER TABLE Personnel{Y} MODIFY DeptNum DECIMAL(65,0);\n"
                         "UPDATE Personnel{Y} SET DeptNum = 1" +
                         QString(40, '0') + " WHERE PrsID = 9304;"));
    const BridgeResult failed = run.TryExport();
    EXPECT_NE(failed.exitCode, 0);
    EXPECT_TRUE((failed.out + failed.err).contains("overflows its data type"))
        << (failed.out + failed.err).toStdString();
}

TEST(LegacyDatabaseExport, Latin1TablesExportTheSameBytesAsUtf8Tables) {
    SchoolExportRun run;
    ASSERT_TRUE(run.Load("small", "latin1"));
    // Names with letters of Windows-1252 beyond ASCII, € and Œ among them.
    ASSERT_TRUE(run.Exec("INSERT INTO Personnel{Y} (PrsID, PrsFName, PrsLName, PrsCity, PrsNotes)"
                         " VALUES (9401, 'Zoë Renée', 'Müller-Øster', 'Besançon',"
                         " 'Œuvre: 5 € à l''école');"));
    ASSERT_TRUE(run.Export());
    const QMap<QString, QByteArray> before = ImportFiles(run);
    EXPECT_TRUE(before.value("Staff.hef")
                    .contains("9401\t\tZo\xEB Ren\xE9"
                              "e\t\tM\xFCller-\xD8ster"));
    EXPECT_TRUE(before.value("Staff.hef")
                    .contains("\x8C"
                              "uvre: 5 \x80 \xE0 l'\xE9"
                              "cole"));

    // Letters latin1 cannot hold (the sample school's Ł) become "?" on the
    // way, as the export writes them from utf8mb4 too.
    ASSERT_TRUE(run.Exec("SET SESSION sql_mode = '';\n" +
                         ForEveryTable(run, "ALTER TABLE `%1` CONVERT TO CHARACTER SET latin1")));
    ASSERT_EQ(run.Sql("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = '" +
                      run.database + "' AND TABLE_COLLATION NOT LIKE 'latin1%'"),
              QStringList{"0"});
    ASSERT_TRUE(run.Export());
    ExpectSameFiles(run, before);
}

} // namespace
