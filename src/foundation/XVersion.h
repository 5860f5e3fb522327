// XVersion: a four-part version number packed into 32 bits, and its dotted text.
//
// Bits 27-31 hold the major number, 22-26 the minor, 16-21 the build and
// 0-15 the revision. The text form always has four parts ("7.5.0.0"); 0 is
// "0.0.0.0". Used for the minimum host version of the import files and for
// the stored version of a preference set.
#pragma once

#include "XString.h"

class XVersion {
public:
    XVersion(unsigned value = 0) : value_(value) {}
    //! parse(text).
    explicit XVersion(const char* text) : value_(parse(text)) {}

    //! Up to four numbers separated by "."; each is read as atoi reads it
    //! and missing parts count as 0. The minor, build and revision numbers
    //! keep their low 5, 6 and 16 bits; major bits beyond 5 are lost.
    static unsigned parse(const char* text);
    //! "major.minor.build.revision".
    static XString format(unsigned value);

    unsigned value() const { return value_; }
    void setValue(unsigned value) { value_ = value; }
    void setText(const char* text) { value_ = parse(text); }
    XString format() const { return format(value_); }

    int majorNumber() const { return static_cast<int>(value_ >> 27); }
    int minorNumber() const { return static_cast<int>((value_ >> 22) & 31); }
    int buildNumber() const { return static_cast<int>((value_ >> 16) & 63); }
    int revisionNumber() const { return static_cast<int>(value_ & 65535); }

    bool operator==(const XVersion& other) const { return value_ == other.value_; }
    bool operator!=(const XVersion& other) const { return value_ != other.value_; }
    bool operator<(const XVersion& other) const { return value_ < other.value_; }

private:
    unsigned value_;
};
