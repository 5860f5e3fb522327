// HDEWriter: the table writer, one line per accepted record of the current query.
#include "HDEWriter.h"

#include "XException.h"
#include "XTextFile.h"

namespace {

const int writeMode = 2;

//! Closes a file while a failure is already being reported; a second error
//! from the close must not hide the first one.
void closeQuietly(XTextFile& file) noexcept {
    try {
        file.close();
    } catch (...) {
    }
}

//! Removes a temporary file while a failure is being reported.
void removeQuietly(const XSpec& path) noexcept {
    try {
        path.remove();
    } catch (...) {
    }
}

} // namespace

int HDEWriter::WriteTable(const RowFilter& filter, const XString& firstLine) {
    emit writeLog(8, "Opening Table", "");
    // A query that could not be run has no records to write: an empty file
    // would pass for a table without rows.
    if (!OpenTable(true))
        LogAndThrow(2, "Failed with error [the query of " + currentTitle +
                           " could not be run] while writing a table");

    if (!currentHeader)
        LogAndThrow(2, "Failed with error [no table was started] while writing a table");
    const XString fileName = currentHeader->fileName;

    XTextFile tableFile;
    tableFile.setSeparator('\t');
    // A table file is written under a temporary name and renamed when it is
    // complete, so a failed run never leaves a truncated one behind.
    XSpec finalPath(hdeFolder);
    XSpec tempPath(hdeFolder);
    Log(8, "Writing " + fileName);

    int lines = 0;
    XString failure;
    bool failed = false;
    try {
        XTextFile* out = nullptr;
        if (updateMode) {
            if (!updateFile)
                throw XException("no update file is open");
            emit writeLog(8, "Writing HDU File", "");
            WriteHeaderBlock(*updateFile, *currentHeader, false);
            emit writeLog(8, "Wrote Current Header", "");
            out = updateFile;
        } else {
            emit writeLog(8, "Writing HDE File", "");
            finalPath.setName(fileName);
            tempPath.setName(fileName + TempSuffix);
            tableFile.open(tempPath, writeMode, false);
            emit writeLog(8, "Opened HDE FIle", "");
            out = &tableFile;
        }
        if (!firstLine.isEmpty()) {
            out->writeText(firstLine);
            out->writeText("\r\n");
        }

        emit writeLog(8, "Generating HDE Entries", "");
        currentOutput = out;
        WriteTableRows(*out, filter, lines);
        currentOutput = nullptr;
        currentColumn = nullptr;

        if (updateMode) {
            Log(8, "Writing hdu footer");
            out->writeText("*\r\n\r\n");
            Log(8, "Finished HDU File. Lines= " + XString(lines));
        } else {
            Log(8, "Closing Table file");
            // A buffered file reports a failed write at the latest here, so
            // the table counts as written only after the close succeeded.
            tableFile.close();
            tempPath.renameTo(finalPath);
            Log(8, "Closed Table File. Lines= " + XString(lines));
        }
    } catch (const XException& e) {
        failed = true;
        failure = XString("Failed with error [") + e.what() + "] while writing file [" + fileName +
                  "] with query: ";
    } catch (const char* s) {
        failed = true;
        failure = XString("Failed with error [") + s + "] while writing file [" + fileName +
                  "] with query: ";
    } catch (...) {
        failed = true;
        failure = "Failed with unknown error while writing file [" + fileName + "] with query: ";
    }

    if (failed) {
        currentOutput = nullptr;
        currentColumn = nullptr;
        closeQuietly(tableFile);
        if (tempPath.isFile())
            removeQuietly(tempPath);
        if (updateMode && updateFile) {
            // The update file cannot be finished after a failed table.
            closeQuietly(*updateFile);
            updateFile = nullptr;
        }
        Log(8, "Error writing line= " + XString(lines));
        XString query;
        try {
            query = BuildQuery();
        } catch (...) {
        }
        LogAndThrow(2, failure + query);
    }

    Log(8, "Wrote " + fileName);
    return lines;
}

void HDEWriter::WriteTableRows(XTextFile& out, const RowFilter& filter, int& lines) {
    for (bool more = GetFirstRecord(); more; more = GetNextRecord()) {
        if (filter && !filter())
            continue;
        if (lines == 0)
            emit writeLog(8, "Generating First HDE Entry", "");
        ++lines;
        // Trace lines describe the first written line only, so that a table
        // of any size costs a fixed number of log lines.
        const bool trace = lines == 1;
        if (trace)
            emit writeLog(8, "Line Passed Filter", "");

        for (int i = 0; i < columns.count(); ++i) {
            ExportColumn* column = columns.at(i);
            currentColumn = column;
            XString displayName;
            if (trace) {
                emit writeLog(8, "Getting curColumns field...", "");
                // The column's text carries the source field's name.
                displayName = column->sourceField ? column->text : XString("**Blank FieldName**");
                Log(9, "Processing Field = " + displayName);
            }
            if (column->valueFunction) {
                if (trace)
                    emit writeLog(8, "Getting valueStr", "");
                const XString value = column->valueFunction();
                if (trace)
                    emit writeLog(8, "Got valueStr", "");
                out.writeField(value);
                if (trace)
                    Log(9, "Wrote = " + displayName);
                continue;
            }
            if (trace) {
                emit writeLog(8, "Getting command", "");
                Log(8, "Got command");
            }
            switch (column->command) {
            case ExportColumn::WriteText:
                out.writeField(column->text);
                break;
            case ExportColumn::NewLine:
                out.endLine();
                break;
            case ExportColumn::CustomCommand:
                CustomValueCommand(column->sourceField);
                break;
            default:
                break;
            }
            if (trace) {
                Log(8, "Wrote Default Value Command " + XString(column->command) + " for " +
                           displayName);
                Log(8, "Wrote the value = " + column->text);
            }
        }
        out.endLine();
    }
}
