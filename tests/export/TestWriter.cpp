// TestWriter: an HDEWriter over an in-memory record source, with a captured log.
#include "TestWriter.h"

#include "XException.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

// Every signal the task sends is captured into a vector so tests can inspect it afterwards.
// Progress entries read "type total" or "inc message", and errors read "key: message".
TestWriter::TestWriter() {
    QObject::connect(this, &TaskBase::writeLog, [this](int level, QString message, QString method) {
        log.push_back({level, message, method});
    });
    QObject::connect(this, &TaskBase::writeProgress, [this](QString type, int total) {
        progress.push_back(type + " " + QString::number(total));
    });
    QObject::connect(this, &TaskBase::writeProgressIncrement,
                     [this](QString message) { progress.push_back("inc " + message); });
    QObject::connect(this, &TaskBase::writeError, [this](QString key, QString message) {
        errors.push_back(key + ": " + message);
    });
}

ValueFunction TestWriter::FieldValue(int index) {
    // The current row is read when the value is requested, not when the column is added. at()
    // throws when position or index is out of range.
    return [this, index] { return XString(rows.at(position).at(index).c_str()); };
}

// Counts the calls and fails the one whose 1-based count equals failOpenAt. Resetting position
// makes reading start before the first row.
bool TestWriter::OpenTable(bool) {
    ++openTableCalls;
    position = -1;
    return openTableCalls != failOpenAt;
}

void TestWriter::FilterAttendance(int startDate, int endDate) {
    filterStart = startDate;
    filterEnd = endDate;
}

bool TestWriter::GetFirstRecord() {
    position = -1;
    return GetNextRecord();
}

// position moves forward before any check. The failReadAt throw comes before the end check, so it
// fires even on the step past the last row and on rows the filter would skip.
bool TestWriter::GetNextRecord() {
    for (;;) {
        ++position;
        if (position == failReadAt)
            throw XException("lost connection");
        if (position >= static_cast<int>(rows.size()))
            return false;
        // Without an attendance range, every row is returned.
        if (filterStart <= 0 && filterEnd <= 0)
            return true;
        int date = -1;
        const std::vector<std::string>& row = rows[static_cast<size_t>(position)];
        // Otherwise the second column must parse as mm/dd/yyyy and lie within the range, inclusive
        // at both ends. A bound of zero or less leaves that side open, and rows with one column or
        // a bad date are skipped.
        if (row.size() > 1 && parseDate("mm/dd/yyyy", row[1].c_str(), date) &&
            (filterStart <= 0 || date >= filterStart) && (filterEnd <= 0 || date <= filterEnd))
            return true;
    }
}

// Returns the messages of one level in the order they were logged.
std::vector<QString> TestWriter::Messages(int level) const {
    std::vector<QString> result;
    for (const LogLine& line : log) {
        if (line.level == level)
            result.push_back(line.message);
    }
    return result;
}

// Only an exact match of the whole message counts.
bool TestWriter::Logged(const QString& message) const {
    for (const LogLine& line : log) {
        if (line.message == message)
            return true;
    }
    return false;
}

// A file that cannot be opened reads as an empty string.
std::string ReadBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::string();
    return file.readAll().toStdString();
}

// Parent folders are created first. If the file cannot be opened, nothing is written and nothing
// is reported.
void WriteBytes(const QString& path, const std::string& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

// Adds a trailing separator when it is missing and stores the path as UTF-8.
XSpec FolderSpec(const QString& path) {
    XSpec spec;
    QString text = path;
    if (!text.endsWith('/'))
        text += '/';
    spec.set(text.toUtf8().constData());
    return spec;
}

void SetClock(int day, int month, int year, int hour, int minute, int second) {
    XDateTime fixed;
    // makeDate takes its arguments as day, year, month, in that order.
    fixed.date = makeDate(day, year, month);
    fixed.time = makeTime(hour, minute, second);
    setNowOverride(fixed);
}

// Passes a default XDateTime to end the fixed clock that SetClock set.
void ResetClock() {
    setNowOverride(XDateTime());
}
