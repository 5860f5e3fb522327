// SISExpCustomField: one user-defined field the importer can show (#custom... line).
#pragma once

#include "XString.h"

class SISExpCustomField {
public:
    SISExpCustomField(const XString& fieldName, const XString& fieldTitle, const XString& fieldType,
                      const XString& fieldFormat)
        : name(fieldName), title(fieldTitle), type(fieldType), format(fieldFormat) {}
    virtual ~SISExpCustomField() = default;

    //! The field's key as the importer knows it, such as "BirthCity".
    XString name;
    //! The caption shown to the user, such as "Birth City".
    XString title;
    //! The keyword that places the field ("#custombasicfield", ...); may be empty.
    XString type;
    //! A format word passed through to the importer, such as "noformat"; may be empty.
    XString format;
    //! Written commented out ("//") in a configuration file; never changed.
    bool commented = true;
};
