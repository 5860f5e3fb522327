// Prefs: the instantiated engine preference set and LoadEnginePrefs.
#include "Prefs.h"

#include <memory>

Prefs::Prefs(const XString& subkeyName) : SISExpPrefs(subkeyName) {}

Prefs::~Prefs() = default;

void LoadEnginePrefs() {
    const auto prefs = std::make_unique<Prefs>(XString("HLQuorvex"));
    prefs->Load();
}
