// XNumberText: whole numbers written into date and time texts.
//
// Private to the foundation: the date and time formatters write their
// numeric tokens with it instead of going through printf.
#pragma once

#include "XString.h"

//! Appends value with at least width characters, zeros after any sign (as
//! printf's "%0*d"); widths up to 3 are what the formatters use.
inline void appendNumber(XString& out, int value, int width) {
    char text[16];
    char* end = text;
    unsigned magnitude = static_cast<unsigned>(value);
    if (value < 0) {
        *end++ = '-';
        magnitude = 0u - magnitude;
        --width;
    }
    char digits[10];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    for (int pad = width - count; pad > 0; --pad)
        *end++ = '0';
    while (count > 0)
        *end++ = digits[--count];
    out.append(text, static_cast<int>(end - text));
}
