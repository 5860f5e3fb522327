// XFileSystem: the POSIX side of paths, used by XSpec, XFolderSearch and XFile.
//
// Internal to the foundation library. Paths arrive as Windows-1252 text with
// "/" separators and leave as UTF-8 system paths. Nothing is ever resolved
// against the working directory: a path that does not start with "/" has no
// system path. Where a component of an existing path is spelled with other
// letter case than on disk, the name on disk is used, as Windows would.
#pragma once

#include <string>
#include <vector>

namespace XFileSystem {

//! The UTF-8 system path of ansiPath with existing components matched
//! case-insensitively; "" when ansiPath is not absolute. A trailing "/" is
//! kept.
std::string systemPath(const char* ansiPath);

//! True when name (UTF-8) matches pattern (Windows-1252) the way a Windows
//! folder search does: "*" and "?" wildcards, letter case ignored, and a
//! trailing ".*" also matching names without any dot.
bool matchesPattern(const std::string& name, const char* pattern);

struct Entry {
    std::string name; // UTF-8, as on disk
    bool folder;      // a real directory (symbolic links count as files)
};

//! The entries of the folder at systemPath, without "." and "..", sorted
//! by name. Empty when the folder cannot be read.
std::vector<Entry> listFolder(const std::string& systemPath);

} // namespace XFileSystem
