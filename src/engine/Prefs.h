// Prefs: the engine preference set as it is instantiated, and the load the defaults command makes.
#pragma once

#include "SISExpPrefs.h"

class Prefs : public SISExpPrefs {
public:
    explicit Prefs(const XString& subkeyName);
    ~Prefs() override;
};

//! Creates the preference set of the subkey "HLQuorvex", loads it and
//! discards it, so that the per-user key exists afterwards. A per-user key
//! that cannot be created raises XException, which is left to the caller.
void LoadEnginePrefs();
