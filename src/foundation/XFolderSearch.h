// XFolderSearch: the entries of one folder that match a Windows-style pattern.
//
// Built from a folder spec, a pattern ("*.*", "*.hdu", "AATP*"; letter case
// ignored) and flags. Each entry comes back as a spec: a file as the folder
// spec with the file's name set, a sub-folder (only with IncludeFolders) as
// the folder spec with the name appended as a folder. Symbolic links count
// as files, so removing what a search finds never follows them. Entries come
// in byte order of their names; names are converted to Windows-1252.
#pragma once

#include "XSpec.h"

#include <string>
#include <vector>

class XFolderSearch {
public:
    enum Flags { IncludeFolders = 16 };

    XFolderSearch(const XSpec& folder, const char* pattern = "*.*", int flags = 0);

    //! The first matching entry into spec; false when there is none (or the
    //! folder cannot be read).
    bool first(XSpec& spec);
    //! The next matching entry; false when no entry remains.
    bool next(XSpec& spec);

private:
    bool deliver(XSpec& spec);

    XSpec folder_;
    std::string pattern_;
    int flags_;
    std::vector<std::string> names_;
    std::vector<bool> folders_;
    size_t next_ = 0;
};
