// BridgeStateFile: reading and writing SchoolConfig.xml, the bridge state file.
#include "BridgeStateFile.h"

#include "XException.h"
#include "XTagFile.h"

namespace {

const char* const rootTag = "SchoolConfig";

//! Opens the state file in folder for reading; false when it is missing or
//! does not start with the root tag. A missing file is not created.
bool openStateFile(XTagFile& file, const XSpec& folder) {
    XSpec path(folder);
    path.setName(BridgeStateFile::fileName);
    if (!path.exists())
        return false;
    return file.openAndCheckRoot(path, rootTag);
}

//! The value of the last tag of setting with its attribute; false when none.
bool readValue(const XSpec& folder, BridgeStateFile::Setting setting, XString& value) {
    const char* element = BridgeStateFile::elements[setting].element;
    const char* attribute = BridgeStateFile::elements[setting].attribute;
    bool found = false;
    try {
        XTagFile file;
        if (!openStateFile(file, folder))
            return false;
        XString tag, name, text;
        while (file.findNextTag(tag)) {
            if (!tag.equals(element))
                continue;
            if (file.readAttribute(name, text) && name.equals(attribute)) {
                value = text;
                found = true;
            }
        }
    } catch (const XException&) {
        // An unreadable state file counts as absent.
        return false;
    }
    return found;
}

} // namespace

const char* const BridgeStateFile::fileName = "SchoolConfig.xml";

int BridgeStateFile::ReadUpdateDate(const XSpec& folder) {
    XString text;
    int date = -1;
    if (readValue(folder, UpdateDate, text) && !parseDate("dd-mmm-yyyy", text, date))
        date = -1;
    return date;
}

XDateTime BridgeStateFile::ReadUpdateDateTime(const XSpec& folder) {
    XString text;
    XDateTime result;
    if (readValue(folder, UpdateDateTime, text)) {
        if (!parseDate("dd-mmm-yyyy hh:nn:ss", text, result.date))
            result.date = -1;
        if (!parseTime("dd-mmm-yyyy hh:nn:ss", text, result.time))
            result.time = -1;
    }
    return result;
}

XString BridgeStateFile::ReadOverlapInDays(const XSpec& folder) {
    XString text;
    if (!readValue(folder, OverlapInDays, text) || !IsValidOverlap(text))
        return XString();
    return text;
}

bool BridgeStateFile::IsValidOverlap(const XString& text) {
    // The overlap is the number its leading digits give. A negative one
    // would start the re-read after changes it must see, and a huge one would
    // run the date arithmetic out of range; either is taken as absent, so the
    // default applies and is what gets saved back.
    int i = 0;
    while (i < text.length() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    int digits = 0;
    while (i + digits < text.length() && text[i + digits] >= '0' && text[i + digits] <= '9')
        ++digits;
    return digits > 0 && digits <= MaxOverlapDigits;
}

XSpec BridgeStateFile::ReadGlobalFolder(const XSpec& folder) {
    XString text;
    XSpec result;
    if (!readValue(folder, GlobalFolder, text) || text.isEmpty())
        return result;
    try {
        if (text[text.length() - 1] != '/' && text[text.length() - 1] != '\\')
            text.append('/');
        result.set(text);
    } catch (const XException&) {
        return XSpec();
    }
    return result;
}

void BridgeStateFile::Load(const XSpec& folder, XVector<BridgeStateEntry>& entries) {
    entries.deleteAll();
    try {
        XTagFile file;
        if (!openStateFile(file, folder))
            return;
        XString tag, name, value;
        while (file.findNextTag(tag)) {
            const Element* known = FindElement(tag);
            if (!known)
                continue;
            if (file.readAttribute(name, value) && name.equals(known->attribute))
                SetEntry(entries, known->element, known->attribute, value);
        }
    } catch (const XException&) {
        // What was read before the failure stays; the change check counts
        // an incomplete state as a change.
    }
}

void BridgeStateFile::Save(const XSpec& folder, const XVector<BridgeStateEntry>& entries) {
    XSpec path(folder);
    path.setName(fileName);
    // Written beside and renamed into place: a failed write leaves the
    // previous state, never a truncated one.
    XSpec temp(folder);
    temp.setName(XString(fileName) + ".part");
    XTagFile file;
    try {
        file.openForWriting(temp, rootTag);
        for (int i = 0; i < entries.count(); ++i) {
            const BridgeStateEntry* entry = entries.at(i);
            file.writeTagStart(entry->element);
            file.writeAttribute(entry->attribute, entry->value);
            file.writeText("/>\r\n");
        }
        file.writeEndTag(rootTag);
        file.close();
        temp.renameTo(path);
    } catch (const XException&) {
        try {
            file.close();
        } catch (const XException&) {
        }
        try {
            temp.remove();
        } catch (const XException&) {
        }
        throw;
    }
}

void BridgeStateFile::SetEntry(XVector<BridgeStateEntry>& entries, const char* element,
                               const char* attribute, const XString& value) {
    if (!entries.compare())
        entries.setCompare(CompareEntries);
    for (int i = 0; i < entries.count(); ++i) {
        if (entries.at(i)->element.equals(element)) {
            delete entries.at(i);
            entries.removeAt(i);
            break;
        }
    }
    entries.add(new BridgeStateEntry{element, attribute, value});
}

int BridgeStateFile::CompareEntries(const BridgeStateEntry* a, const BridgeStateEntry* b) {
    return a->element.compare(b->element.c_str());
}

const BridgeStateFile::Element* BridgeStateFile::FindElement(const XString& element) {
    for (int i = 0; i < elementCount; ++i) {
        if (element.equals(elements[i].element))
            return &elements[i];
    }
    return nullptr;
}
