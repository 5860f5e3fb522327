// HDEWriter: headers, custom fields and output columns of the tables of a run.
#include "HDEWriter.h"

#include "SISExpCustomField.h"
#include "SISExpHeaderField.h"
#include "XFile.h"
#include "XTextFile.h"

namespace {

// Orders the sorted header-name vectors with XString::compare against the other name's C string.
int compareHeaderNames(const XString* a, const XString* b) {
    return a->compare(b->c_str());
}

//! The value with every double quote removed.
XString withoutQuotes(const XString& value) {
    // Works on a copy, so the caller's value keeps its quotes; each value is written between
    // double quotes, and an embedded quote would end it early.
    XString text(value);
    text.removeChars("\"");
    return text;
}

} // namespace

HDEWriter::HDEWriter()
    : customFields("", "", ""), additionalCustomFieldLists(5),
      timeFrameHeaderNames(5, compareHeaderNames), periodHeaderNames(5, compareHeaderNames),
      columns(5), headers(5) {
    // The time-frame list starts with "AttTimeFrameRef", so that column is treated as a time-frame
    // key even when no other name is added.
    timeFrameHeaderNames.add(new XString("AttTimeFrameRef"));
}

HDEWriter::~HDEWriter() {
    // Both Clear calls also reset currentColumn and currentHeader, so no pointer into the deleted
    // vectors outlives them.
    ClearColumns();
    ClearHeaders();
    additionalCustomFieldLists.deleteAll();
    timeFrameHeaderNames.deleteAll();
    periodHeaderNames.deleteAll();
}

void HDEWriter::StartTable(const XString& title, const XString& fileName) {
    currentTitle = title;
    currentFileName = fileName;
    PutJobText("Reading " + title + "...");
    // headers owns the new header; currentHeader points into it until ClearHeaders or the next
    // StartTable.
    currentHeader = new SISExpHeader(title, fileName);
    headers.append(currentHeader);
}

void HDEWriter::AddHeaderField(const XString& column, const XString& name, const XString& title,
                               const XString& type, const XString& format) {
    // Before any StartTable, currentHeader is null and the column is dropped; the custom field
    // below is still registered.
    if (!column.isEmpty() && currentHeader)
        currentHeader->AddField(column);
    if (!name.isEmpty())
        AddCustomField(customFields, name, title, type, format);
}

void HDEWriter::AddCustomField(SISExpCustomFieldList& list, const XString& name,
                               const XString& title, const XString& type, const XString& format) {
    // First definition wins: a later field with the same name but another title or type is
    // ignored.
    if (list.Contains(name))
        return;
    list.AddField(new SISExpCustomField(name, title, type, format));
}

ExportColumn* HDEWriter::AddExportColumn(DataAccessField* sourceField, const XString& text,
                                         ValueFunction valueFunction) {
    // command stays NoCommand, so a column given an empty value function writes nothing until the
    // caller sets a command.
    auto* column = new ExportColumn;
    column->sourceField = sourceField;
    column->text = text;
    column->valueFunction = std::move(valueFunction);
    columns.append(column);
    return column;
}

void HDEWriter::ClearColumns() {
    currentColumn = nullptr;
    columns.deleteAll();
}

void HDEWriter::ClearHeaders() {
    currentHeader = nullptr;
    headers.deleteAll();
}

void HDEWriter::WriteHeaderBlock(XTextFile& file, const SISExpHeader& header, bool includeLine) {
    file.writeText("// ");
    file.writeText(header.title);
    file.writeText("\r\n");
    for (int i = 0; i < header.fields.count(); ++i) {
        // TAB between names only: fields "a","b" give "a\tb\r\n"; an empty header gives just
        // "\r\n".
        if (i > 0)
            file.writeText("\t");
        file.writeText(header.fields.at(i)->name);
    }
    file.writeText("\r\n");
    if (!includeLine)
        return;
    file.writeText(header.safeInclude ? "#safeinclude \"" : "#include \"");
    file.writeText(header.fileName);
    file.writeText("\"\r\n*\r\n\r\n");
}

void HDEWriter::WriteCustomFieldLine(XTextFile& file, const SISExpCustomField& field,
                                     bool commented) {
    // The "//" goes directly before the type, so a commented line still holds all four quoted
    // values.
    if (commented)
        file.writeText("//");
    file.writeText(withoutQuotes(field.type));
    file.writeText(" \"");
    file.writeText(withoutQuotes(field.name));
    file.writeText("\" \"");
    file.writeText(withoutQuotes(field.title));
    file.writeText("\" \"");
    file.writeText(withoutQuotes(field.format));
    file.writeText("\"\r\n");
}

void HDEWriter::WriteCustomFieldSection(XTextFile& file, const SISExpCustomFieldList& list) {
    for (int i = 0; i < list.count(); ++i)
        WriteCustomFieldLine(file, *list.at(i), false);
}

// Writes nothing here; an override may write fields to currentOutput, which is set only inside
// WriteTable.
void HDEWriter::CustomValueCommand(DataAccessField*) {}
