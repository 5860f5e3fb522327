// SISExpHeader: the title, table file and column names of one exported table.
#include "SISExpHeader.h"

#include "SISExpHeaderField.h"

SISExpHeader::SISExpHeader(const XString& tableTitle, const XString& tableFileName)
    : title(tableTitle), fileName(tableFileName), fields(5) {}

SISExpHeader::~SISExpHeader() {
    fields.deleteAll();
}

void SISExpHeader::AddField(SISExpHeaderField* field) {
    fields.append(field);
}

void SISExpHeader::AddField(const XString& name) {
    fields.append(new SISExpHeaderField(name));
}

void SISExpHeader::ClearFields() {
    fields.deleteAll();
}
