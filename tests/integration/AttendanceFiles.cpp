// Update files as the attendance tests read them.
#include "AttendanceFiles.h"

#include "BridgeHarness.h"

#include <QDir>
#include <QFileInfo>

// Each row contributes the chosen fields in order, joined by '|'. A field past the end of a row
// gives an empty text through QStringList::value, so a deleted row with three fields still yields
// "S|01/02/2027|Day|". An unknown title gives an empty set, and rows that project to the same text
// collapse into one entry.
AttRows UpdateFile::Rows(const QString& title, const QList<int>& fields) const {
    AttRows rows;
    for (const QStringList& row : blocks.value(title)) {
        QStringList values;
        for (int field : fields)
            values.append(row.value(field));
        rows.insert(values.join('|').toStdString());
    }
    return rows;
}

// Yields "missing: ...; unexpected: ..." with a space before each row; both lists are empty when
// the sets are equal.
std::string Difference(const AttRows& got, const AttRows& want) {
    std::string text = "missing:";
    for (const std::string& row : want) {
        if (!got.count(row))
            text += " " + row;
    }
    text += "; unexpected:";
    for (const std::string& row : got) {
        if (!want.count(row))
            text += " " + row;
    }
    return text;
}

UpdateFile ReadUpdateFile(const QString& path) {
    UpdateFile file;
    file.name = QFileInfo(path).fileName();
    QStringList lines = harness::FileRows(path);
    // Trailing empty lines are dropped so that the completeness check at the end looks at the last
    // line that has text.
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    QString title;
    bool inBlock = false;
    bool columnLine = false;
    for (const QString& line : lines) {
        if (line.startsWith("// Cached ")) {
            // mid(3) drops the leading "// ", so the title is, for example, "Cached Daily
            // Attendance".
            title = line.mid(3);
            inBlock = true;
            columnLine = true;
            // Creating the entry here makes a block with no rows still count as present, which
            // blocks.contains checks rely on.
            file.blocks[title];
            continue;
        }
        if (!inBlock)
            continue;
        // The first line after a title is the tab-separated column header, not a data row.
        if (columnLine) {
            file.columns[title] = line.split('\t');
            columnLine = false;
        } else if (line == "*") {
            inBlock = false;
        } else {
            file.blocks[title].append(line.split('\t'));
        }
    }
    // An empty file, or one whose last line is not the timing line, stays incomplete.
    file.complete = !lines.isEmpty() && lines.last().startsWith("//  Difference: ");
    return file;
}

AttRows ActiveAttendance(const QString& database, const QString& table,
                         const QString& keyExpression, const QString& schoolYear,
                         const QString& lastDay) {
    // The key expression becomes the third SELECT field followed by a comma. For example, "'Day'"
    // gives "student|date|Day|code", while an empty expression gives three fields.
    const QString key = keyExpression.isEmpty() ? QString() : keyExpression + ", ";
    AttRows rows;
    // CalDate is parsed and reformatted, so a stored "1/2/2027" comes back as "01/02/2027".
    // lastDay is compared with the parsed date, and only rows of students marked active are kept.
    for (const QString& line : harness::Sql(
             database, QString("SELECT CONCAT_WS('|', a.SystemID, DATE_FORMAT(STR_TO_DATE("
                               "a.CalDate, '%m/%d/%Y'), '%m/%d/%Y'), %1a.AttID) FROM %2%3 a JOIN "
                               "Student%3 s ON s.SystemID = a.SystemID WHERE s.IsActive = 'true' "
                               "AND STR_TO_DATE(a.CalDate, '%m/%d/%Y') <= '%4'")
                           .arg(key, table, schoolYear, lastDay)))
        rows.insert(line.toStdString());
    return rows;
}

QStringList UpdateFileNames(const QString& importFolder) {
    return QDir(importFolder).entryList({"*.HDU"}, QDir::Files, QDir::Name);
}

// seen is replaced by the current listing, so a file already returned is not returned again, and a
// file that vanished is forgotten.
QStringList NewUpdateFileNames(const QString& importFolder, QStringList& seen) {
    const QStringList now = UpdateFileNames(importFolder);
    QStringList added;
    for (const QString& name : now) {
        if (!seen.contains(name))
            added.append(name);
    }
    seen = now;
    return added;
}

UpdateFile NewUpdateFile(const QString& importFolder, QStringList& seen) {
    const QStringList added = NewUpdateFileNames(importFolder, seen);
    // This check fails unless exactly one file appeared; with several, the first in name order is
    // read, and with none, an empty UpdateFile comes back.
    EXPECT_EQ(added.size(), 1) << added.join(", ").toStdString();
    if (added.isEmpty())
        return UpdateFile();
    UpdateFile file = ReadUpdateFile(importFolder + "/" + added.first());
    EXPECT_TRUE(file.complete) << file.name.toStdString();
    return file;
}
