// XVersion: packing and printing of four-part version numbers.
#include "XVersion.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

unsigned XVersion::parse(const char* text) {
    unsigned parts[4] = {0, 0, 0, 0};
    const char* p = text ? text : "";
    // Stops after four parts, at the end of text, or when no further dot follows; atoi reads each
    // part's leading digits and gives 0 for text without them.
    for (int i = 0; i < 4 && *p; ++i) {
        parts[i] = static_cast<unsigned>(std::atoi(p));
        const char* dot = std::strchr(p, '.');
        if (!dot)
            break;
        p = dot + 1;
    }
    return ((parts[0] * 32 + (parts[1] & 31)) * 64 + (parts[2] & 63)) * 65536 + (parts[3] & 65535);
}

XString XVersion::format(unsigned value) {
    char text[48];
    int n = std::snprintf(text, sizeof text, "%u.%u.%u.%u", value >> 27, (value >> 22) & 31,
                          (value >> 16) & 63, value & 65535);
    return XString(text, n);
}
