// OwnTableFile: a table file of its own export, kept only when complete.
#include "OwnTableFile.h"

OwnTableFile::OwnTableFile(const XSpec& folder, const char* fileName, bool buffered)
    : path_(folder) {
    path_.setName(fileName);
    file_.setSeparator('\t');
    file_.open(path_, XFile::Write, buffered);
}

OwnTableFile::~OwnTableFile() {
    if (complete_)
        return;
    // A second failure here must not hide the one that ended the export.
    try {
        file_.close();
    } catch (...) {
    }
    try {
        path_.remove();
    } catch (...) {
    }
}

void OwnTableFile::Complete() {
    // A buffered file reports a failed write at the latest when it closes.
    file_.close();
    complete_ = true;
}
