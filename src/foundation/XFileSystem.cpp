// XFileSystem: case-insensitive path resolution, folder listing and pattern matching.
#include "XFileSystem.h"

#include "XCodePage.h"

#include <QString>

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>

namespace {

bool entryExists(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

bool matchWildcard(const QString& name, qsizetype n, const QString& pattern, qsizetype p) {
    // Iterative glob with one back-tracking point per "*".
    qsizetype starAt = -1, matchAt = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == u'?' || pattern[p] == name[n])) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == u'*') {
            starAt = p++;
            matchAt = n;
        } else if (starAt >= 0) {
            p = starAt + 1;
            n = ++matchAt;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == u'*')
        ++p;
    return p == pattern.size();
}

// The entry of folder whose name equals name without regard to case; the
// first in byte order when several do. A "?" in name also stands for any one
// character, because that is what a character without a Windows-1252 byte
// became when the name was read from the folder. "" when nothing matches.
std::string caseInsensitiveEntry(const std::string& folder, const std::string& name) {
    const QString wanted = QString::fromUtf8(name.data(), qsizetype(name.size())).toCaseFolded();
    const bool wildcard = wanted.contains(u'?');
    std::string found;
    DIR* dir = opendir(folder.empty() ? "/" : folder.c_str());
    if (!dir)
        return found;
    while (dirent* entry = readdir(dir)) {
        const char* candidate = entry->d_name;
        if (std::strcmp(candidate, ".") == 0 || std::strcmp(candidate, "..") == 0)
            continue;
        const QString onDisk = QString::fromUtf8(candidate).toCaseFolded();
        const bool same =
            wildcard ? onDisk.size() == wanted.size() && matchWildcard(onDisk, 0, wanted, 0)
                     : onDisk == wanted;
        if (same && (found.empty() || found > candidate))
            found = candidate;
    }
    closedir(dir);
    return found;
}

} // namespace

namespace XFileSystem {

std::string systemPath(const char* ansiPath) {
    if (!ansiPath || ansiPath[0] != '/')
        return std::string();
    const std::string path = XCodePage::ansiToUtf8(ansiPath, int(std::strlen(ansiPath)));
    if (entryExists(path))
        return path;
    std::string resolved;
    bool missing = false; // once a component is missing, the rest is kept as given
    size_t start = 1;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        const std::string component = path.substr(start, end - start);
        if (!component.empty()) {
            std::string candidate = resolved + "/" + component;
            if (!missing && !entryExists(candidate) && component != "." && component != "..") {
                const std::string onDisk = caseInsensitiveEntry(resolved, component);
                if (onDisk.empty())
                    missing = true;
                else
                    candidate = resolved + "/" + onDisk;
            }
            resolved = candidate;
        }
        start = end + 1;
    }
    if (resolved.empty() || path.back() == '/')
        resolved += '/';
    return resolved;
}

bool matchesPattern(const std::string& name, const char* pattern) {
    const QString folded = QString::fromUtf8(name.data(), qsizetype(name.size())).toCaseFolded();
    const std::string utf8 = XCodePage::ansiToUtf8(pattern, int(std::strlen(pattern)));
    const QString wanted = QString::fromUtf8(utf8.data(), qsizetype(utf8.size())).toCaseFolded();
    if (matchWildcard(folded, 0, wanted, 0))
        return true;
    // "*.*" and "name.*" also match names without an extension, as on Windows.
    if (wanted.endsWith(u".*") && !folded.contains(u'.'))
        return matchWildcard(folded, 0, wanted.left(wanted.size() - 2), 0);
    return false;
}

std::vector<Entry> listFolder(const std::string& systemPath) {
    std::vector<Entry> entries;
    DIR* dir = opendir(systemPath.c_str());
    if (!dir)
        return entries;
    while (dirent* entry = readdir(dir)) {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        bool folder = entry->d_type == DT_DIR;
        if (entry->d_type == DT_UNKNOWN) {
            std::string full = systemPath;
            if (full.empty() || full.back() != '/')
                full += '/';
            struct stat info;
            folder = lstat((full + name).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
        }
        entries.push_back({name, folder});
    }
    closedir(dir);
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return a.name < b.name; });
    return entries;
}

} // namespace XFileSystem
