// TestWriter: an HDEWriter over an in-memory record source, with a captured log.
#pragma once

#include "HDEWriter.h"
#include "XDate.h"

#include <QString>
#include <QTemporaryDir>

#include <ostream>
#include <string>
#include <vector>

//! Lets test messages and expectations print Qt text.
inline std::ostream& operator<<(std::ostream& os, const QString& text) {
    return os << text.toStdString();
}

struct LogLine {
    int level;
    QString message;
    QString method;
};

class TestWriter : public HDEWriter {
public:
    TestWriter();

    //! The records of the query: one string per field.
    std::vector<std::vector<std::string>> rows;
    //! Index of the current record.
    int position = -1;
    int openTableCalls = 0;
    //! The OpenTable call (counted from 1) that fails; 0 for none.
    int failOpenAt = 0;
    //! The record whose read raises, as a database that fails mid-table would;
    //! -1 for none.
    int failReadAt = -1;
    XString dataSourceName = "QuorvexTest";
    XString query = "SELECT S.Name FROM Student S";

    //! A value function returning field index of the current record.
    ValueFunction FieldValue(int index);

    bool OpenTable(bool run) override;
    bool GetFirstRecord() override;
    bool GetNextRecord() override;
    void ClearQuery() override {}
    XString BuildQuery() override { return query; }
    XString DataFolder() override { return dataSourceName; }
    //! Keeps only the records whose second field, a mm/dd/yyyy date, lies
    //! within [startDate, endDate] (0 or -1: open), as the attendance query does.
    void FilterAttendance(int startDate, int endDate) override;
    void ResetAttendanceFilter() override { FilterAttendance(-1, -1); }
    int filterStart = -1;
    int filterEnd = -1;
    void ExportCachedAttendance() override {}

    //! Every writeLog line, in order.
    std::vector<LogLine> log;
    //! Every writeProgress and writeProgressIncrement message.
    std::vector<QString> progress;
    std::vector<QString> errors;

    //! The messages logged at level.
    std::vector<QString> Messages(int level) const;
    //! True when a line with exactly this message was logged.
    bool Logged(const QString& message) const;
};

//! The whole content of a file as bytes; empty when it cannot be read.
std::string ReadBytes(const QString& path);
//! Writes bytes into a file, creating the folders above it.
void WriteBytes(const QString& path, const std::string& bytes);
//! The folder as a folder path of the export side (ending in "/").
XSpec FolderSpec(const QString& path);
//! Fixes the clock at day.month.year hh:mm:ss.
void SetClock(int day, int month, int year, int hour, int minute, int second);
//! Returns the clock to the system clock.
void ResetClock();
