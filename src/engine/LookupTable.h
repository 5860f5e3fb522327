// LookupTable: a key/value table of the engine, kept sorted by key.
//
// The engine fills one table per Quorvex code list (relationships, weapons,
// health-office actions...) and one of the students whose rows may be
// exported, then asks them for the text behind a code while the exports run.
// Keys are ordered byte by byte (as strcmp); an added key goes after any equal
// keys already present, and a look-up matches the key exactly, case included.
// The same entry type carries the school list handed to the bridge.
#pragma once

#include "XString.h"
#include "XVector.h"

//! One key and its value.
struct LookupEntry {
    XString key;
    XString value;
};

class LookupTable {
public:
    LookupTable();
    ~LookupTable();
    LookupTable(const LookupTable&) = delete;
    LookupTable& operator=(const LookupTable&) = delete;

    //! Deletes every entry.
    void Clear();
    //! Inserts the pair at its sorted place, after entries with an equal key.
    void Add(const XString& key, const XString& value);
    //! The first entry whose key equals key byte for byte; null when none.
    const LookupEntry* Find(const XString& key) const;
    bool Contains(const XString& key) const { return Find(key) != nullptr; }
    //! The value stored under key, or key itself when the table lacks it.
    XString ValueOr(const XString& key) const;

    int Count() const { return entries.count(); }
    //! The entry at a position in key order.
    const LookupEntry* At(int index) const { return entries.at(index); }

    //! Byte order of the keys, as strcmp; the ordering of every sorted
    //! vector of LookupEntry (lookup tables and the school list).
    static int CompareKeys(const LookupEntry* a, const LookupEntry* b);

private:
    XVector<LookupEntry> entries;
};
