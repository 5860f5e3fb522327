// HDEWriter: the bridge state file, the configuration-change check and the end of a run.
#include "HDEWriter.h"

#include "BridgeStateFile.h"
#include "XException.h"
#include "XFolderSearch.h"

// Fills the entries from the bridge state file kept in the folder. BridgeConfigurationChanged uses
// it to load schoolConfigEntries, and SaveBridgeState later updates and saves that same list.
void HDEWriter::LoadBridgeState(const XSpec& folder, XVector<BridgeStateEntry>& entries) {
    BridgeStateFile::Load(folder, entries);
}

// Gives the text this run would store for each setting. The change check and SaveBridgeState both
// call it, so the value that is compared and the value that is saved always match. SettingCount,
// or any setting not listed, yields an empty string.
XString HDEWriter::CurrentStateValue(BridgeStateFile::Setting setting) {
    switch (setting) {
    case BridgeStateFile::GlobalFolder:
        return globalFolder.text();
    case BridgeStateFile::LastBridgeLogLevel:
        // The log level is stored as the fixed text "7", whatever level the run uses.
        return "7";
    case BridgeStateFile::LastBridgeVersion:
        return Param("bridgeVersion_");
    case BridgeStateFile::LastDSN:
        return DataFolder();
    case BridgeStateFile::LastDistrict:
        return district;
    case BridgeStateFile::LastMasterFile:
        return masterFile.text();
    case BridgeStateFile::LastMasterFolder:
        return masterFolder.text();
    case BridgeStateFile::LastSchoolNumber:
        return schoolNumber;
    case BridgeStateFile::LastSchoolYear:
        return schoolYear;
    case BridgeStateFile::LastSecurityFile:
        return securityFile.text();
    case BridgeStateFile::OverlapInDays:
        return overlapDays;
    case BridgeStateFile::SIS:
        return sisName;
    case BridgeStateFile::UpdateDate:
        // Dates are stored as text in day, abbreviated month, year form. The change check ignores
        // case, so the case of the month name never counts as a change.
        return formatDate(updateDate, "dd-mmm-yyyy");
    case BridgeStateFile::UpdateDateTime:
        return formatDateTime(updateDateTime, "dd-mmm-yyyy hh:nn:ss");
    case BridgeStateFile::SettingCount:
        break;
    }
    return XString();
}

// Returns true when the saved state is not the current configuration. A count different from
// elementCount, as a missing or partial file would give, counts as changed without comparing
// values. Only elements with a changeMessage are compared, and entries that match none of them are
// ignored. The loaded entries stay in schoolConfigEntries for SaveBridgeState.
bool HDEWriter::BridgeConfigurationChanged(const XSpec& folder) {
    LoadBridgeState(folder, schoolConfigEntries);
    if (schoolConfigEntries.count() != BridgeStateFile::elementCount)
        return true;

    bool same = true;
    // The loop ends at the first differing value, so at most one change is logged.
    for (int i = 0; i < schoolConfigEntries.count() && same; ++i) {
        const BridgeStateEntry* entry = schoolConfigEntries.at(i);
        for (const BridgeStateFile::Element& known : BridgeStateFile::elements) {
            // Element and attribute names match without regard to case.
            if (!known.changeMessage || entry->element.compareNoCase(known.element) != 0 ||
                entry->attribute.compareNoCase(known.attribute) != 0)
                continue;
            const XString current = CurrentStateValue(known.setting);
            // Values are lowered on both sides, so "ABC" and "abc" count as the same.
            if (entry->value.lower() != current.lower()) {
                same = false;
                // The logged line is the element's change message, then the saved value, then "
                // new=" and the current value.
                Log(7, known.changeMessage + entry->value + " new=" + current);
            }
            // Each entry is checked against the first known element it matches and no other.
            break;
        }
    }
    return !same;
}

void HDEWriter::StartWriter() {
    Log(7, "Starting HDE Writer");
    // The global folder must be read before the check, because CurrentStateValue reports it and
    // DeleteUpdateFiles tests whether it exists.
    globalFolder = BridgeStateFile::ReadGlobalFolder(hdeFolder);
    if (BridgeConfigurationChanged(hdeFolder)) {
        Log(7, "Bridge Configuration Changed.");
        DeleteUpdateFiles(hdeFolder);
        // A value of -1 makes SaveBridgeState fall back to the date of updateDateTime.
        updateDate = -1;
    } else {
        Log(7, "Bridge Configuration Did Not Change.");
    }
    Log(7, XString("Import Folder: ") + hdeFolder.text());
}

// Removes everything the earlier configuration produced: .hdu files, the state file, the PAT and
// DAT folders, AATP* and AATD* entries, the attendance cache, and the two attendance tables of the
// global folder. An XException from any step, including one from DeleteCacheDatabase, is reported
// through LogAndThrow at level 2.
void HDEWriter::DeleteUpdateFiles(const XSpec& folder) {
    try {
        XSpec path(folder);
        Log(8, "DeleteUpdateFiles: Assigned import folder");
        XSpec::removeMatching(path, "*.hdu");
        Log(8, "Deleted hdu files");

        path.setName(BridgeStateFile::fileName);
        Log(8, "Changed FileName to SchoolConfig");
        path.remove();
        Log(8, "Deleted SchoolConfig");

        // The folder of the state file is the import folder itself.
        path = path.folderOf();
        Log(8, "Got Parent Folder");
        path.appendFolder("PAT");
        Log(8, "Appended PAT");
        if (path.exists()) {
            Log(8, "Found PAT Folder");
            path.remove();
            Log(8, "Deleted PAT Folder");
        }

        path = folder;
        Log(8, "Reset HDE Folder");
        path.appendFolder("DAT");
        Log(8, "Appended DAT Folder");
        if (path.exists()) {
            Log(8, "Found DAT Folder");
            path.remove();
            Log(8, "Deleted DAT Folder");
        }

        // Each pattern is paired with the text logged once its search has been set up.
        const struct {
            const char* pattern;
            const char* assigned;
        } scratch[] = {{"AATP*", "Assigned AATP Iterator"}, {"AATD*", "Assigned AATD Iterator"}};
        for (const auto& kind : scratch) {
            // Collect first: removing entries while the search runs could
            // skip some of them.
            XVector<XSpec> found(10);
            // IncludeFolders lets folders that match the pattern be found and removed as well.
            XFolderSearch search(folder, kind.pattern, XFolderSearch::IncludeFolders);
            Log(8, kind.assigned);
            XSpec entry;
            for (bool more = search.first(entry); more; more = search.next(entry))
                found.append(new XSpec(entry));
            for (int i = 0; i < found.count(); ++i) {
                Log(8, "Iterating AATP Folder");
                found.at(i)->remove();
                Log(8, "Deleted AATP Folder");
            }
            // The vector holds heap copies made with new, and deleteAll frees them before the next
            // pattern.
            found.deleteAll();
        }

        DeleteCacheDatabase();
        // The tables are dropped only when the global folder exists and it could be set as the
        // attendance database.
        if (globalFolder.exists() && SetAttendanceDatabase(globalFolder)) {
            DropCacheTable("PERIOD_ATT");
            DropCacheTable("DAILY_ATT");
        }
    } catch (const XException& e) {
        LogAndThrow(2,
                    XString("Error: Failed while trying to remove HDU Files.\n Please manually "
                            "remove all .hdu files from the Import Directory, and try extracting "
                            "again.\n") +
                        e.what() + "\nExiting Extractor.");
    }
}

// Statements are released before the open cache is closed, and only then are the files removed. A
// failure is logged at level 3 and raised again as an XException that keeps the original code.
void HDEWriter::DeleteCacheDatabase() {
    if (cache.IsOpen()) {
        ReleaseCacheStatements();
        cache.Close();
    }
    XSpec path(hdeFolder);
    path.appendFolder("Attendance");
    try {
        // A journal left behind would be played back into the next cache
        // made under the same name.
        for (const char* name :
             {"Attendance.db", "Attendance.db-journal", "Attendance.db-wal", "Attendance.db-shm"}) {
            // The same Attendance folder path is reused, and only its file name changes for each
            // of the four names.
            path.setName(name);
            // A folder in the file's place that cannot be emptied is not
            // raised by remove(), only left there.
            if (!path.remove() && path.exists())
                throw XException(XString::format("Could not delete spec: %s", path.text()));
        }
    } catch (const XException& e) {
        Log(3, "Attendance: Database could not be deleted");
        throw XException(XString("Attendance cache of the earlier configuration could not be "
                                 "deleted: ") +
                             e.what(),
                         e.code());
    }
}

void HDEWriter::DeleteHDEFiles() {
    try {
        Log(8, "DeleteHDEFiles: Assigned import folder");
        XSpec::removeMatching(hdeFolder, "*.hde");
    } catch (const XException& e) {
        LogAndThrow(2, XString("Error: Failed while trying to remove HDE Files.\n Please manually "
                               "remove all .hde (except for CustomFieldConfig.hde) files from the "
                               "Import Directory, and try extracting again.\n") +
                           e.what() + "\nExiting Extractor.");
    }
}

// For example, with updateDate 0 and updateDateTime.date 45000, day becomes 45000 and the saved
// UpdateDate is 44999. If both are -1, day becomes 0 and the saved UpdateDate is -1.
void HDEWriter::SaveBridgeState() {
    // The saved update date is the day before the last attendance export, so
    // that the next run re-reads that day as well.
    int day = updateDate;
    if (day == -1 || day == 0)
        day = updateDateTime.date;
    if (day == -1)
        day = 0;
    updateDate = day - 1;
    // The date of updateDateTime also moves back one day, with -1 treated as 0 first. A time of -1
    // becomes 0.
    updateDateTime.date = (updateDateTime.date == -1 ? 0 : updateDateTime.date) - 1;
    if (updateDateTime.time == -1)
        updateDateTime.time = 0;

    // Each setting replaces its entry; the entries keep the file's order
    // whatever order they are set in.
    for (const BridgeStateFile::Element& known : BridgeStateFile::elements)
        BridgeStateFile::SetEntry(schoolConfigEntries, known.element, known.attribute,
                                  CurrentStateValue(known.setting));
    // The values are read after the dates were shifted, so the decremented dates are the ones
    // stored.
    BridgeStateFile::Save(hdeFolder, schoolConfigEntries);
    // The entries are freed once saved, leaving the list empty.
    schoolConfigEntries.deleteAll();
}

// The state is saved before the headers are cleared. The completion signal carries -1 as its
// progress value.
void HDEWriter::EndExtraction() {
    SaveBridgeState();
    ClearHeaders();
    Log(5, "Export complete.");
    emit writeProgress("bridge_complete", -1);
}
