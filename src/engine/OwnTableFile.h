// OwnTableFile: a table file that an export writes line by line itself.
//
// The exports that do not go through the table writer (grades, terms,
// section schedule, incident persons) write their file through this object.
// The file counts as written only once Complete has closed it; an export that
// ends early (a read error, a lost connection, a full disk) leaves the older
// file of that name as it was and no partial one, so a table whose records
// were not all read is never passed off as complete.
#pragma once

#include "XSpec.h"
#include "XTextFile.h"

class OwnTableFile {
public:
    //! Opens fileName in folder for writing (TAB-separated); it replaces an
    //! older file only in Complete. Throws XException when it cannot be created.
    OwnTableFile(const XSpec& folder, const char* fileName, bool buffered = false);
    OwnTableFile(const OwnTableFile&) = delete;
    OwnTableFile& operator=(const OwnTableFile&) = delete;

    XTextFile& File() { return file_; }
    //! Closes the file and puts it in place; a write that failed raises here,
    //! and the file is then dropped like an unfinished one.
    void Complete();

private:
    XTextFile file_;
};
