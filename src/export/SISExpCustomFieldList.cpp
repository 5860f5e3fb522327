// SISExpCustomFieldList: the custom fields of a run, unique by name, in insertion order.
#include "SISExpCustomFieldList.h"

namespace {

// Orders the stored name copies with XString::compare, and Contains looks up a name through this
// order.
int compareNames(const XString* a, const XString* b) {
    return a->compare(b->c_str());
}

} // namespace

SISExpCustomFieldList::SISExpCustomFieldList(const XString& title, const XString& fileName,
                                             const XString& configName)
    : XVector<SISExpCustomField>(20), names(20, compareNames), header(title, fileName),
      configFileName(configName) {}

SISExpCustomFieldList::~SISExpCustomFieldList() {
    Clear();
}

bool SISExpCustomFieldList::Contains(const XString& name) const {
    int index = -1;
    return names.find(&name, index);
}

// Takes ownership of the field. A duplicate name deletes the field at once and returns false, so
// the caller must not use the pointer afterwards. Otherwise a copy of the name is recorded and the
// field is appended, keeping insertion order.
bool SISExpCustomFieldList::AddField(SISExpCustomField* field) {
    if (Contains(field->name)) {
        delete field;
        return false;
    }
    names.add(new XString(field->name));
    append(field);
    return true;
}

// Frees both the fields and the name copies, and the destructor relies on this.
void SISExpCustomFieldList::Clear() {
    deleteAll();
    names.deleteAll();
}
