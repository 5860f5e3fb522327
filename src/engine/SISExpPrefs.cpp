// SISExpPrefs: loading and saving "SchoolNth" under the importer's preference key.
#include "SISExpPrefs.h"

#include "XVersion.h"

namespace {

XString keyFor(const XString& subkeyName) {
    XString key("Software\\Veltrana Software\\Hollimar Vantrel\\");
    key += subkeyName.c_str();
    return key;
}

const char* const schoolNthName = "SchoolNth";

} // namespace

SISExpPrefs::SISExpPrefs(const XString& subkeyName)
    : XPrefs(keyFor(subkeyName).c_str(), XVersion::parse("0.0.0.0")) {}

void SISExpPrefs::Load() {
    if (!open(ReadAccess))
        return;
    // The store keeps 32-bit integers; the value is unsigned, so it travels
    // as its bit pattern.
    schoolNth = static_cast<std::uint32_t>(readInt(schoolNthName, static_cast<int>(schoolNth)));
    close();
}

void SISExpPrefs::Save() {
    open(WriteAccess);
    writeInt(schoolNthName, static_cast<int>(schoolNth));
    close();
}
