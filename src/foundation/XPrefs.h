// XPrefs: a preference set kept per user and per machine, read user first.
//
// The preference store has two levels like the registry it stands in for:
// an INI file per user under $XDG_CONFIG_HOME (~/.config) and one per
// machine under the first folder of $XDG_CONFIG_DIRS (/etc/xdg). A key path
// such as Software\Veltrana Software\Hollimar Vantrel\HLQuorvex names the
// file <root>/Veltrana Software/Hollimar Vantrel.ini and the group HLQuorvex
// in it (a leading "Software" is dropped; the first part is the
// organisation, the second the application, the rest the group). Reads take
// the per-user value when there is one, else the per-machine value; writes
// go to both levels and ignore failures. Opening creates the per-user file.
//
// Derived sets (the engine's preferences) add their values and load or save
// them between open() and close().
#pragma once

#include "XString.h"
#include "XVersion.h"

#include <memory>

class XPrefs;
class QSettings;

//! One value of a preference set that loads and saves itself.
class XPrefItem {
public:
    //! Registers the item at the end of owner's item list.
    XPrefItem(XPrefs* owner, const char* valueName);
    virtual ~XPrefItem();
    XPrefItem(const XPrefItem&) = delete;
    XPrefItem& operator=(const XPrefItem&) = delete;

    virtual void load() = 0;
    virtual void save() = 0;

    const XString& valueName() const { return valueName_; }
    XPrefItem* next() const { return next_; }

protected:
    XPrefs* owner() const { return owner_; }

private:
    friend class XPrefs;
    XString valueName_;
    XPrefs* owner_;
    XPrefItem* next_ = nullptr;
};

//! A version stored as its dotted text.
class XPrefVersion : public XPrefItem, public XVersion {
public:
    XPrefVersion(XPrefs* owner, const char* valueName, unsigned value = 0);
    void load() override;
    void save() override;
};

class XPrefs {
public:
    enum Access { ReadAccess = 1, WriteAccess = 2 };

    //! key: the key path (either separator); currentVersion: the layout
    //! version of this program's preferences (a packed XVersion).
    XPrefs(const char* key, unsigned currentVersion);
    virtual ~XPrefs();
    XPrefs(const XPrefs&) = delete;
    XPrefs& operator=(const XPrefs&) = delete;

    //! Opens (save: for writing) and loads or saves every item, the stored
    //! version first; when loading finds a stored version other than the
    //! current one, the other items keep their values. Saving stores the
    //! current version. Closes again; returns true.
    virtual bool loadOrSaveAll(bool save);

    //! Opens the levels with a combination of ReadAccess and WriteAccess.
    //! Creates the per-user file (and its folders) when missing and raises
    //! XException with the system's error text when that fails. The
    //! per-machine level is opened when its file can be read (and, for
    //! writing, created); otherwise it is silently left out. Returns true.
    bool open(int access);
    //! Writes pending values and closes both levels.
    void close();
    bool isOpen() const;
    bool isMachineLevelOpen() const;

    //! The value name as an integer, per user first; defaultValue when
    //! neither level holds an integer under that name.
    int readInt(const char* name, int defaultValue) const;
    //! The value name as text, per user first; "" when neither has it.
    XString readString(const char* name) const;
    void writeInt(const char* name, int value);
    void writeString(const char* name, const char* text);
    //! Opens for reading, reads name and parses it into version when it is
    //! not empty, closes.
    void readVersion(const char* name, XVersion& version);
    //! Opens for writing, writes the dotted text of version, closes.
    void writeVersion(const char* name, const XVersion& version);

    const XString& key() const { return key_; }
    unsigned currentVersion() const { return currentVersion_; }
    const XPrefVersion& version() const { return version_; }

    //! The INI files of key under the two roots currently in effect.
    static XString userFile(const char* key);
    static XString machineFile(const char* key);
    //! Replaces the per-user and per-machine roots (for tests); a null or
    //! empty root returns to the default.
    static void setRoots(const char* userRoot, const char* machineRoot);

private:
    friend class XPrefItem;
    void addItem(XPrefItem* item);
    void removeItem(XPrefItem* item);

    XString key_;
    unsigned currentVersion_;
    XPrefItem* items_ = nullptr;
    std::unique_ptr<QSettings> user_;
    std::unique_ptr<QSettings> machine_;
    XString group_;
    XPrefVersion version_;
};
