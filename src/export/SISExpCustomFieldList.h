// SISExpCustomFieldList: the custom fields of a run, unique by name, in insertion order.
//
// The list is an XVector of owned SISExpCustomField pointers. Beside the
// fields it keeps a sorted index of their names (the first definition of a
// name wins), a header of its own and the name of its configuration file.
#pragma once

#include "SISExpCustomField.h"
#include "SISExpHeader.h"
#include "XString.h"
#include "XVector.h"

class SISExpCustomFieldList : public XVector<SISExpCustomField> {
public:
    SISExpCustomFieldList(const XString& title, const XString& fileName, const XString& configName);
    ~SISExpCustomFieldList() override;

    SISExpCustomFieldList(const SISExpCustomFieldList&) = delete;
    SISExpCustomFieldList& operator=(const SISExpCustomFieldList&) = delete;

    //! True when a field of that name is in the list (exact comparison).
    bool Contains(const XString& name) const;
    //! Appends a field unless its name is present; returns false when it was.
    //! The list takes ownership of the field and deletes a rejected one.
    bool AddField(SISExpCustomField* field);
    //! Deletes every field and name.
    void Clear();

    //! Sorted names of the fields present (owned XString items).
    XVector<XString> names;
    //! The list's own header: written at the end of its configuration file.
    SISExpHeader header;
    //! File name of the list's configuration file in the import folder.
    XString configFileName;
};
