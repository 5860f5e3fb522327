// LookupTable: sorted key/value pairs with exact look-up.
#include "LookupTable.h"

// CompareKeys orders the entries by key text, which Find's binary search depends on.
LookupTable::LookupTable() : entries(5, &LookupTable::CompareKeys) {}

// The table owns its entries and frees them here.
LookupTable::~LookupTable() {
    entries.deleteAll();
}

void LookupTable::Clear() {
    entries.deleteAll();
}

void LookupTable::Add(const XString& key, const XString& value) {
    entries.add(new LookupEntry{key, value});
}

// For example, with keys A, B, B, C and a search for B, the bounds narrow to index 1, the first B.
const LookupEntry* LookupTable::Find(const XString& key) const {
    // Lower bound, so that of several equal keys the first one added answers.
    int lo = 0;
    int hi = entries.count();
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (entries.at(mid)->key.compare(key.c_str()) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    // lo equals the count when the key is greater than every stored key.
    if (lo < entries.count() && entries.at(lo)->key == key)
        return entries.at(lo);
    return nullptr;
}

XString LookupTable::ValueOr(const XString& key) const {
    const LookupEntry* entry = Find(key);
    // A missing key gives back the key itself.
    return entry ? entry->value : key;
}

int LookupTable::CompareKeys(const LookupEntry* a, const LookupEntry* b) {
    return a->key.compare(b->key.c_str());
}
