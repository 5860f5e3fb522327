// XSpec: a bounded file or folder path that can create, test and remove what it names.
//
// The path uses "/" as separator; a "\" given in any text becomes "/", so
// Windows-style texts keep working. A spec with a name part is a file spec
// (/data/Student.hef); one without is a folder spec and, when built by the
// folder operations, ends with "/" (/data/). Texts are Windows-1252 and at
// most 259 bytes. Only absolute paths reach the file system: a path that
// does not start with "/" (such as C:/Data) never exists and cannot be
// created, and a text starting with "." is refused outright. Existing path
// components are matched without regard to letter case.
//
// Failures raise XException; the code is the errno of the failed call where
// there is one.
#pragma once

#include <string>

class XSpec {
public:
    enum { MaxLength = 259 };

    XSpec() = default;
    //! set(text).
    XSpec(const char* text);

    //! Takes text as the path (null gives an empty spec). Raises "No support
    //! for relative paths: %s" for a text starting with "." and refuses a
    //! text longer than MaxLength.
    void set(const char* text);
    //! Replaces everything after the last "/" by name (a text without "/"
    //! gets one first). A null name leaves a folder spec ending in "/".
    //! Raises "Appended length (%u) would make path length exceed maximum
    //! %u." and keeps the spec when the result would not fit.
    void setName(const char* name);
    //! setName(name), then makes it a folder spec ending in "/".
    void appendFolder(const char* name);

    //! For a file spec the folder holding it; for a folder spec the folder
    //! above, or an empty spec when there is none.
    XSpec folderOf() const;
    //! Steps to the folder above. False (with the last character dropped)
    //! when there is no higher level, or for an empty spec.
    bool upOneLevel();

    //! True when something exists at the path.
    bool exists() const;
    //! Folder spec: creates the folder and any missing folders above it.
    //! File spec: creates an empty file unless something exists there.
    //! Raises "Error creating folder, volume does not exist: %s" when no
    //! existing folder lies above, "Error creating folder: %s" or "Error
    //! creating spec: %s" (errno) when the system refuses.
    void create() const;
    //! Deletes the file, or the folder with everything in it. False when
    //! nothing exists there or a folder could not be removed; raises "Could
    //! not delete spec: %s" (errno) when a file cannot be deleted.
    bool remove() const;
    //! Gives the file the path of target, replacing a file there, in one
    //! step: a reader of target sees the old file or the new one, never a
    //! part. Raises "Could not rename spec: %s to %s" (errno) on failure.
    void renameTo(const XSpec& target) const;
    //! Deletes the files of folder (not its sub-folders) whose names match
    //! pattern, letter case ignored. Returns how many were deleted.
    static int removeMatching(const XSpec& folder, const char* pattern = "*.hdu");

    const char* text() const { return text_; }
    const char* c_str() const { return text_; }
    //! The name part, "" for a folder spec.
    const char* name() const { return name_ >= 0 ? text_ + name_ : ""; }
    int length() const;
    bool isEmpty() const { return text_[0] == '\0'; }
    bool isFile() const { return name_ >= 0; }
    bool isFolder() const { return name_ < 0; }

    //! The UTF-8 path for system calls (existing components in their case
    //! on disk); "" when the path is not absolute.
    std::string systemPath() const;

private:
    void findName();

    char text_[MaxLength + 1] = {};
    int name_ = -1; // start of the name part in text_, -1 for a folder spec
};
