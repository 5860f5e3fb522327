// OwnTableFile: a table file of its own export, kept only when complete.
#include "OwnTableFile.h"

OwnTableFile::OwnTableFile(const XSpec& folder, const char* fileName, bool buffered) {
    XSpec path(folder);
    path.setName(fileName);
    file_.setSeparator('\t');
    // Written under a temporary name that takes the file's own name only when
    // close() succeeds; an unfinished file is dropped by the file's destructor.
    file_.open(path, XFile::Write | XFile::Replace, buffered);
}

void OwnTableFile::Complete() {
    // A buffered file reports a failed write at the latest when it closes.
    file_.close();
}
