// BridgeStateEntry: one remembered setting of the bridge state file (SchoolConfig.xml).
#pragma once

#include "XString.h"

struct BridgeStateEntry {
    //! The element (tag) name, such as "LastDistrict"; entries are ordered by it.
    XString element;
    //! The attribute name, such as "LastDistrictValue".
    XString attribute;
    //! The value, written unescaped.
    XString value;
};
