// SISExpHeaderField: one column name of an exported table's header.
#pragma once

#include "XString.h"

class SISExpHeaderField {
public:
    explicit SISExpHeaderField(const XString& fieldName) : name(fieldName) {}
    virtual ~SISExpHeaderField() = default;

    //! The column name exactly as it appears in the header line.
    XString name;
};
