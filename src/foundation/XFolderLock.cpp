// XFolderLock: an exclusive flock on the lock file of an import folder.
#include "XFolderLock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

const char* const XFolderLock::fileName = ".bridge.lock";

namespace {

//! Creates path and the missing folders above it; false with errno set.
bool makeFolders(const std::string& path) {
    struct stat info;
    if (::stat(path.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode))
            return true;
        errno = ENOTDIR;
        return false;
    }
    const std::string::size_type slash = path.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && !makeFolders(path.substr(0, slash)))
        return false;
    return ::mkdir(path.c_str(), 0777) == 0 || errno == EEXIST;
}

} // namespace

XFolderLock::~XFolderLock() {
    Unlock();
}

XFolderLock::Result XFolderLock::TryLock(const std::string& folder) {
    Unlock();
    error_ = 0;
    if (folder.empty() || folder[0] != '/') {
        error_ = ENOENT; // never resolved against the working directory
        return Failed;
    }
    std::string path = folder;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    if (!makeFolders(path)) {
        error_ = errno;
        return Failed;
    }
    path += '/';
    path += fileName;
    // O_NOFOLLOW and O_NONBLOCK: a link or a FIFO planted under the lock
    // file's name must neither redirect nor stall the run. A lock file that
    // this user may only read still takes a lock.
    const int flags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
    int fd;
    do
        fd = ::open(path.c_str(), flags | O_RDWR | O_CREAT, 0666);
    while (fd < 0 && errno == EINTR);
    if (fd < 0 && errno == EACCES)
        fd = ::open(path.c_str(), flags | O_RDONLY);
    if (fd < 0) {
        error_ = errno;
        return Failed;
    }
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        error_ = EINVAL;
        return Failed;
    }
    int locked;
    do
        locked = ::flock(fd, LOCK_EX | LOCK_NB);
    while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK)
            return Busy;
        error_ = error;
        return Failed;
    }
    fd_ = fd;
    return Locked;
}

void XFolderLock::Unlock() {
    if (fd_ < 0)
        return;
    // Closing the only descriptor of the open file releases the flock.
    ::close(fd_);
    fd_ = -1;
}
