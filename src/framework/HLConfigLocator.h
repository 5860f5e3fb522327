// HLConfigLocator: finds the importer's HLConfig.xml below the per-user data folder.
//
// The importer keeps its school configurations in "HLConfig.xml". The bridge
// looks for it in its own data folder first; failing that it climbs to the
// enclosing "Hollimar" folder and tries every entry of that folder for a
// "Hollimar/HLQuorvex" subfolder holding the file. The defaults command
// (SISConfigDefaults.cpp) uses this; reading the file is HLConfigReader's job.
#pragma once

#include <QDir>
#include <QString>

class HLConfigLocator {
public:
    //! Searches from `dataFolder` (the bridge's data folder, an absolute path).
    //! Returns true with `fileName` set to the file to open: the file found,
    //! or, when the entries of the "Hollimar" folder gave nothing, the name
    //! "HLConfig.xml" in the folder the search entered last (which normally
    //! names no file). Returns false when no "Hollimar" folder lies above
    //! `dataFolder`, with `stopFolder` set to the folder where the climb
    //! stopped (a root folder, a folder whose parent does not exist, or
    //! `dataFolder` itself when it is not an absolute path).
    static bool locate(const QString& dataFolder, QString& fileName, QString& stopFolder);

    //! The regular file (symbolic links and special files excluded) in `dir`
    //! whose name is "HLConfig.xml" in any letter case, the exact spelling
    //! preferred. Returns its name, or an empty string when there is none.
    static QString configFileIn(const QDir& dir);
};
