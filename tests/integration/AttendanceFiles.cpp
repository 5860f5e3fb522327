// Update files as the attendance tests read them.
#include "AttendanceFiles.h"

#include "BridgeHarness.h"

#include <QFileInfo>

AttRows UpdateFile::Rows(const QString& title) const {
    AttRows rows;
    for (const QStringList& row : blocks.value(title))
        rows.insert(QStringList{row.value(0), row.value(1), row.value(2), row.value(3)}
                        .join('|')
                        .toStdString());
    return rows;
}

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
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    QString title;
    bool inBlock = false;
    bool columnLine = false;
    for (const QString& line : lines) {
        if (line.startsWith("// Cached ")) {
            title = line.mid(3);
            inBlock = true;
            columnLine = true;
            file.blocks[title];
            continue;
        }
        if (!inBlock)
            continue;
        if (columnLine) {
            file.columns[title] = line.split('\t');
            columnLine = false;
        } else if (line == "*") {
            inBlock = false;
        } else {
            file.blocks[title].append(line.split('\t'));
        }
    }
    file.complete = !lines.isEmpty() && lines.last().startsWith("//  Difference: ");
    return file;
}
