// XSpec: path editing and the create, test and remove operations.
#include "XSpec.h"

#include "XException.h"
#include "XFileSystem.h"
#include "XFolderSearch.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// target must hold length+1 bytes. Each backslash becomes "/", so "C:\\Data\\x" is stored as
// "C:/Data/x".
void copyWithSlashes(char* target, const char* source, size_t length) {
    for (size_t i = 0; i < length; ++i)
        target[i] = source[i] == '\\' ? '/' : source[i];
    target[length] = '\0';
}

} // namespace

XSpec::XSpec(const char* text) {
    set(text);
}

int XSpec::length() const {
    return static_cast<int>(std::strlen(text_));
}

// name_ is the offset just after the last "/", or -1 when the text is empty or ends in "/".
// Examples: "/data/x.hef" gives 6, "/data/" gives -1 and "abc" gives 0.
void XSpec::findName() {
    const char* slash = std::strrchr(text_, '/');
    if (!slash)
        name_ = text_[0] ? 0 : -1;
    else
        name_ = slash[1] ? static_cast<int>(slash + 1 - text_) : -1;
}

void XSpec::set(const char* text) {
    if (!text) {
        text_[0] = '\0';
        name_ = -1;
        return;
    }
    if (text[0] == '.')
        raiseError(0, "No support for relative paths: %s", text);
    const size_t length = std::strlen(text);
    // 259 bytes plus the terminator fit exactly in text_, which holds MaxLength+1 bytes.
    if (length > MaxLength)
        raiseError(0, "Path length (%u) exceeds maximum %u: %s", unsigned(length),
                   unsigned(MaxLength), text);
    copyWithSlashes(text_, text, length);
    findName();
}

// Without a "/", base is one past the end, so the new "/" replaces the terminator: "abc" with name
// "x" becomes "abc/x". The length check runs before anything is written, so a refused name leaves
// the spec unchanged, and base+nameLength up to 259 keeps the terminator inside text_.
void XSpec::setName(const char* name) {
    const char* slash = std::strrchr(text_, '/');
    size_t base = slash ? size_t(slash + 1 - text_) : std::strlen(text_) + 1;
    const size_t nameLength = name ? std::strlen(name) : 0;
    if (base + nameLength > MaxLength)
        raiseError(0, "Appended length (%u) would make path length exceed maximum %u.",
                   unsigned(nameLength), unsigned(base > MaxLength ? 0 : MaxLength - base));
    if (!slash) {
        text_[base - 1] = '/';
        text_[base] = '\0';
    }
    copyWithSlashes(text_ + base, name ? name : "", nameLength);
    findName();
}

void XSpec::appendFolder(const char* name) {
    setName(name);
    const size_t length = std::strlen(text_);
    // A null or empty name already left the text ending in "/", so no second "/" is added.
    if (length == 0 || text_[length - 1] != '/') {
        if (length + 1 > MaxLength)
            raiseError(0, "Appended length (%u) would make path length exceed maximum %u.", 1u, 0u);
        text_[length] = '/';
        text_[length + 1] = '\0';
    }
    name_ = -1;
}

// A file spec without any "/" (name_ 0) yields an empty spec. For a folder spec, "/data/sub/"
// gives "/data/" and "/" gives an empty spec.
XSpec XSpec::folderOf() const {
    XSpec folder;
    if (isFile()) {
        const char* slash = std::strrchr(text_, '/');
        if (slash) {
            std::memcpy(folder.text_, text_, size_t(slash + 1 - text_));
            folder.text_[slash + 1 - text_] = '\0';
        }
        return folder;
    }
    folder = *this;
    if (!folder.upOneLevel())
        return XSpec();
    return folder;
}

// Dropping the last character first removes a folder spec's trailing "/", so the search finds the
// slash before the last component: "/data/sub/" becomes "/data/". "/" becomes empty and returns
// false.
bool XSpec::upOneLevel() {
    size_t length = std::strlen(text_);
    if (length == 0)
        return false;
    text_[--length] = '\0';
    name_ = -1;
    char* slash = std::strrchr(text_, '/');
    if (!slash)
        return false;
    slash[1] = '\0';
    return true;
}

std::string XSpec::systemPath() const {
    return XFileSystem::systemPath(text_);
}

bool XSpec::exists() const {
    if (isEmpty())
        return false;
    const std::string path = systemPath();
    if (path.empty())
        return false;
    struct stat info;
    // lstat does not follow links, so a dangling symbolic link counts as present.
    if (lstat(path.c_str(), &info) == 0)
        return true;
    // A stale network mount counts as present, so nothing is created below it.
    return errno == ESTALE;
}

// Parent folders are created first by recursing upward, but only for a folder spec. A file spec
// whose folder is missing fails in open.
void XSpec::create() const {
    if (isFolder()) {
        XSpec above = *this;
        if (above.upOneLevel()) {
            if (!above.exists())
                above.create();
        } else if (!exists()) {
            // Reached only at the top of the path: "/" itself missing, or a text such as "C:/"
            // with no level above.
            raiseError(0, "Error creating folder, volume does not exist: %s", above.text_);
        }
    }
    if (exists())
        return;
    const std::string path = systemPath();
    if (isFile()) {
        int fd =
            path.empty() ? -1 : ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0)
            raiseError(path.empty() ? ENOENT : errno, "Error creating spec: %s", text_);
        ::close(fd);
        return;
    }
    std::string folder = path;
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    // EEXIST is accepted, so a folder created at the same time by someone else counts as success.
    if (folder.empty() || (mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST))
        raiseError(folder.empty() ? ENOENT : errno, "Error creating folder: %s", text_);
}

bool XSpec::remove() const {
    if (!exists())
        return false;
    const std::string path = systemPath();
    struct stat info;
    // A symbolic link to a folder is not a directory to lstat, so it is unlinked as a file and its
    // target stays.
    if (lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
        XSpec folder = *this;
        if (folder.isFile()) {
            // A file spec naming a directory: search inside it.
            const size_t length = std::strlen(folder.text_);
            // The spec is returned to unchanged and nothing is removed.
            if (length + 1 > MaxLength)
                return false;
            folder.text_[length] = '/';
            folder.text_[length + 1] = '\0';
            folder.name_ = -1;
        }
        XFolderSearch search(folder, "*.*", XFolderSearch::IncludeFolders);
        XSpec entry;
        // Each entry's remove recurses into sub-folders. A file that cannot be deleted raises and
        // ends the whole removal. A sub-folder left in place keeps this folder non-empty, so rmdir
        // fails and false is returned.
        for (bool more = search.first(entry); more; more = search.next(entry))
            entry.remove();
        std::string target = path;
        while (target.size() > 1 && target.back() == '/')
            target.pop_back();
        return rmdir(target.c_str()) == 0;
    }
    if (unlink(path.c_str()) != 0)
        raiseError(errno, "Could not delete spec: %s", text_);
    return true;
}

void XSpec::renameTo(const XSpec& target) const {
    const std::string from = systemPath();
    const std::string to = target.systemPath();
    if (from.empty() || to.empty() || std::rename(from.c_str(), to.c_str()) != 0)
        raiseError(from.empty() || to.empty() ? ENOENT : errno, "Could not rename spec: %s to %s",
                   text_, target.text_);
}

// Flags 0 keep sub-folders out of the search. Symbolic links come back as file specs and are
// themselves removed, not their targets.
int XSpec::removeMatching(const XSpec& folder, const char* pattern) {
    int removed = 0;
    XFolderSearch search(folder, pattern, 0);
    XSpec entry;
    for (bool more = search.first(entry); more; more = search.next(entry))
        if (entry.isFile() && entry.remove())
            ++removed;
    return removed;
}
