// XFolderLock: one extraction at a time per import folder.
//
// A run holds an exclusive flock on the lock file ".bridge.lock" inside its
// import folder from before its first write to its end. The kernel drops the
// lock when the process ends in any way, so a crashed run never blocks the
// next one; the file itself stays and is reused. The lock is advisory: it
// keeps bridge runs apart, nothing else.
#pragma once

#include <string>

class XFolderLock {
public:
    enum Result {
        Locked, //!< this object holds the folder's lock
        Busy,   //!< another process holds it
        Failed  //!< the folder or its lock file could not be created or opened
    };

    //! ".bridge.lock"
    static const char* const fileName;

    XFolderLock() = default;
    XFolderLock(const XFolderLock&) = delete;
    XFolderLock& operator=(const XFolderLock&) = delete;
    //! Releases the lock.
    ~XFolderLock();

    //! Takes the lock of folder (an absolute UTF-8 system path), creating the
    //! folder and the lock file when missing; never waits. A lock already
    //! held by this object is released first. After Failed, error() holds
    //! the errno.
    Result TryLock(const std::string& folder);
    //! Releases the lock; nothing happens when none is held.
    void Unlock();

    bool IsLocked() const { return fd_ >= 0; }
    int error() const { return error_; }

private:
    int fd_ = -1;
    int error_ = 0;
};
