// BridgeStateFile: reading and writing SchoolConfig.xml, the bridge state file.
//
// The state file in the import folder remembers what the last run exported:
// the school and database identity, the bridge version and the update date
// from which the next attendance export re-reads. It is a small tag file:
// "<SchoolConfig>", one "<Element Attribute="value"/>" line per entry in
// byte order of the element names, "</SchoolConfig>", CR LF line ends, no
// escaping. A missing or unreadable file is not an error: the readers give
// their defaults.
#pragma once

#include "BridgeStateEntry.h"
#include "XDate.h"
#include "XSpec.h"
#include "XString.h"
#include "XVector.h"

class BridgeStateFile {
public:
    //! The fourteen remembered settings, in byte order of their element
    //! names (the order of the file); each indexes `elements`.
    enum Setting {
        GlobalFolder,
        LastBridgeLogLevel,
        LastBridgeVersion,
        LastDSN,
        LastDistrict,
        LastMasterFile,
        LastMasterFolder,
        LastSchoolNumber,
        LastSchoolYear,
        LastSecurityFile,
        OverlapInDays,
        SIS,
        UpdateDate,
        UpdateDateTime,
        SettingCount
    };
    //! How one setting is written in the file and compared.
    struct Element {
        Setting setting;
        const char* element;
        const char* attribute;
        //! Start of the log line of a change; null for settings the change
        //! check ignores.
        const char* changeMessage;
    };
    //! The one list of the settings, indexed by Setting: the readers, Load,
    //! Save's callers and the change check all walk or index it.
    static constexpr Element elements[SettingCount] = {
        {GlobalFolder, "GlobalFolder", "GlobalFolderValue", nullptr},
        {LastBridgeLogLevel, "LastBridgeLogLevel", "LastBridgeLogLevelValue", nullptr},
        {LastBridgeVersion, "LastBridgeVersion", "LastBridgeVersionValue", "Version Changed. Old="},
        {LastDSN, "LastDSN", "LastDSNValue", "DSN Changed. Old="},
        {LastDistrict, "LastDistrict", "LastDistrictValue", "District Changed. Old="},
        {LastMasterFile, "LastMasterFile", "LastMasterFileValue", "MasterFile Changed. Old="},
        {LastMasterFolder, "LastMasterFolder", "LastMasterFolderValue",
         "MasterFolder Changed. Old="},
        {LastSchoolNumber, "LastSchoolNumber", "LastSchoolNumberValue", "School Changed. Old="},
        {LastSchoolYear, "LastSchoolYear", "LastSchoolYearValue", "Year Changed. Old="},
        {LastSecurityFile, "LastSecurityFile", "LastSecurityFileValue",
         "Security File Changed. Old="},
        // The one attribute that is not the element's name + "Value".
        {OverlapInDays, "OverlapInDays", "OverlapValue", nullptr},
        {SIS, "SIS", "SISValue", "SIS Changed. Old="},
        {UpdateDate, "UpdateDate", "UpdateDateValue", nullptr},
        {UpdateDateTime, "UpdateDateTime", "UpdateDateTimeValue", nullptr},
    };
    static constexpr int elementCount = SettingCount;

    //! "SchoolConfig.xml"
    static const char* const fileName;

    //! The UpdateDate ("dd-mmm-yyyy") of the file in folder; -1 when absent.
    static int ReadUpdateDate(const XSpec& folder);
    //! The UpdateDateTime ("dd-mmm-yyyy hh:nn:ss"); unset when absent.
    static XDateTime ReadUpdateDateTime(const XSpec& folder);
    //! The OverlapInDays text; empty when absent or not a valid overlap.
    static XString ReadOverlapInDays(const XSpec& folder);
    //! True when text, after leading blanks, starts with one to four decimal
    //! digits (no sign): an overlap of 0 to 9999 days.
    static bool IsValidOverlap(const XString& text);
    enum { MaxOverlapDigits = 4 };
    //! The GlobalFolder as a folder path; empty when absent.
    static XSpec ReadGlobalFolder(const XSpec& folder);

    //! Replaces entries by the known settings of the file (later lines win).
    static void Load(const XSpec& folder, XVector<BridgeStateEntry>& entries);
    //! Writes entries (kept ordered by element name) as the file in folder,
    //! replacing it. A failed write raises XException.
    static void Save(const XSpec& folder, const XVector<BridgeStateEntry>& entries);

    //! Replaces the entry of element in entries, or inserts it in order.
    static void SetEntry(XVector<BridgeStateEntry>& entries, const char* element,
                         const char* attribute, const XString& value);
    //! Ordering of entries by element name (byte comparison).
    static int CompareEntries(const BridgeStateEntry* a, const BridgeStateEntry* b);
    //! The setting named element (exact), null when unknown.
    static const Element* FindElement(const XString& element);

    //! True when every element sits at the index of its setting and the
    //! names ascend in byte order, the order of the file.
    static constexpr bool InFileOrder() {
        for (int i = 0; i < SettingCount; ++i) {
            if (elements[i].setting != i)
                return false;
            if (i == 0)
                continue;
            const char* a = elements[i - 1].element;
            const char* b = elements[i].element;
            while (*a && *a == *b)
                ++a, ++b;
            if (static_cast<unsigned char>(*a) >= static_cast<unsigned char>(*b))
                return false;
        }
        return true;
    }
};

static_assert(BridgeStateFile::InFileOrder(), "the settings must be listed in the file's order");
