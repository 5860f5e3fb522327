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

    //! "student|date|key|code" of every row of every block titled title.
    AttRows Rows(const QString& title) const;
    int Count(const QString& title) const { return blocks.value(title).size(); }
};

//! The rows missing from got and the rows got has in excess of want.
std::string Difference(const AttRows& got, const AttRows& want);

//! Reads the update file at path; complete when it ends with its timing line.
UpdateFile ReadUpdateFile(const QString& path);

#define EXPECT_ROWS(got, want)                                                                     \
    do {                                                                                           \
        const AttRows gotRows = (got);                                                             \
        const AttRows wantRows = (want);                                                           \
        EXPECT_TRUE(gotRows == wantRows) << Difference(gotRows, wantRows);                         \
    } while (false)
