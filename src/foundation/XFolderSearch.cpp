// XFolderSearch: matching folder entries delivered as specs.
#include "XFolderSearch.h"

#include "XException.h"
#include "XFileSystem.h"
#include "XString.h"

XFolderSearch::XFolderSearch(const XSpec& folder, const char* pattern, int flags)
    : folder_(folder), pattern_(pattern ? pattern : "*.*"), flags_(flags) {
    if (folder_.isFile()) {
        // A spec without the trailing "/" still means the folder it names.
        XString inside(folder.text());
        inside.append('/');
        folder_.set(inside.c_str());
    }
}

bool XFolderSearch::first(XSpec& spec) {
    names_.clear();
    folders_.clear();
    next_ = 0;
    const std::string path = folder_.systemPath();
    if (path.empty())
        return false;
    for (const XFileSystem::Entry& entry : XFileSystem::listFolder(path)) {
        if (entry.folder && !(flags_ & IncludeFolders))
            continue;
        if (!XFileSystem::matchesPattern(entry.name, pattern_.c_str()))
            continue;
        names_.push_back(entry.name);
        folders_.push_back(entry.folder);
    }
    return deliver(spec);
}

bool XFolderSearch::next(XSpec& spec) {
    return deliver(spec);
}

bool XFolderSearch::deliver(XSpec& spec) {
    while (next_ < names_.size()) {
        const size_t at = next_++;
        const XString name = XString::fromUtf8(names_[at].c_str());
        spec = folder_;
        try {
            if (folders_[at])
                spec.appendFolder(name.c_str());
            else
                spec.setName(name.c_str());
        } catch (const XException&) {
            continue; // a name too long for a path cannot be reached through a spec
        }
        return true;
    }
    names_.clear();
    folders_.clear();
    return false;
}
