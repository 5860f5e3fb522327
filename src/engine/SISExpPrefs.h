// SISExpPrefs: the engine's own preference set, one value below the importer's preference key.
//
// The set lives at Software\Veltrana Software\Hollimar Vantrel\<subkey> in the
// two-level preference store of XPrefs (per user first, then per machine).
// It holds one value, "SchoolNth". The defaults command loads it once per
// school configuration so that the per-user key exists afterwards; no export
// reads the value. Prefs (Prefs.h) is the class that is instantiated.
#pragma once

#include <cstdint>

#include "XPrefs.h"
#include "XString.h"

class SISExpPrefs : public XPrefs {
public:
    //! The set below the importer's key; `subkeyName` is this bridge's subkey
    //! ("HLQuorvex"). Nothing is opened yet.
    explicit SISExpPrefs(const XString& subkeyName);

    //! Reads "SchoolNth": the per-user value, else the per-machine one, else
    //! schoolNth stays as it is. Opening creates the per-user key; when that
    //! fails, XException with the system's error text.
    virtual void Load();
    //! Writes schoolNth as "SchoolNth" to the per-user level and, when it can
    //! be opened for writing, the per-machine level. Write failures are not
    //! reported; a per-user key that cannot be created raises XException.
    virtual void Save();

    //! The stored "SchoolNth"; 0 until loaded.
    std::uint32_t schoolNth = 0;
};
