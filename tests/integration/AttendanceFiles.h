// Update files as the attendance tests read them: the rows of each block.
#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

#include <set>
#include <string>

//! Attendance lines as "student|date|key|code", ordered for readable failures.
using AttRows = std::set<std::string>;

//! The rows of the blocks of an update file, by block title.
struct UpdateFile {
    QString name;
    bool complete = false;
    QMap<QString, QList<QStringList>> blocks;
    QMap<QString, QStringList> columns;

    //! "student|date|key|code" of every row of every block titled title, or
    //! of the fields given, joined by '|'.
    AttRows Rows(const QString& title, const QList<int>& fields = {0, 1, 2, 3}) const;
    int Count(const QString& title) const { return blocks.value(title).size(); }
};

//! The rows missing from got and the rows got has in excess of want.
std::string Difference(const AttRows& got, const AttRows& want);

//! Reads the update file at path; complete when it ends with its timing line.
UpdateFile ReadUpdateFile(const QString& path);

//! "student|mm/dd/yyyy|key|code" of the attendance in table (DailyAtt,
//! ClassAtt) of the active students on or before lastDay (yyyy-mm-dd) as
//! the school year's tables in database hold it; "student|mm/dd/yyyy|code"
//! when keyExpression is empty.
AttRows ActiveAttendance(const QString& database, const QString& table,
                         const QString& keyExpression, const QString& schoolYear,
                         const QString& lastDay);

//! The names of the update files in an import folder, in name order.
QStringList UpdateFileNames(const QString& importFolder);
//! The update files that appeared since seen, which is brought up to date.
QStringList NewUpdateFileNames(const QString& importFolder, QStringList& seen);
//! The update file a run added; fails the test unless it added exactly one,
//! and complete.
UpdateFile NewUpdateFile(const QString& importFolder, QStringList& seen);

#define EXPECT_ROWS(got, want)                                                                     \
    do {                                                                                           \
        const AttRows gotRows = (got);                                                             \
        const AttRows wantRows = (want);                                                           \
        EXPECT_TRUE(gotRows == wantRows) << Difference(gotRows, wantRows);                         \
    } while (false)
