// OwnTableFile: a table file that an export writes line by line itself.
//
// The exports that do not go through the table writer (grades, terms,
// section schedule, incident persons) write their file through this object.
// The file counts as written only once Complete has closed it; an export that
// ends early (a read error, a lost connection) leaves no file behind, so a
// table whose records were not all read is never passed off as complete.
#pragma once

#include "XSpec.h"
#include "XTextFile.h"

class OwnTableFile {
public:
    //! Opens fileName in folder for writing (TAB-separated), replacing an
    //! older file. Throws XException when it cannot be created.
    OwnTableFile(const XSpec& folder, const char* fileName, bool buffered = false);
    //! Without Complete: closes and removes the file, quietly.
    ~OwnTableFile();
    OwnTableFile(const OwnTableFile&) = delete;
    OwnTableFile& operator=(const OwnTableFile&) = delete;

    XTextFile& File() { return file_; }
    //! Closes the file; a write that failed raises here, and the file is
    //! then removed like an unfinished one.
    void Complete();

private:
    XSpec path_;
    XTextFile file_;
    bool complete_ = false;
};
