// XFile: POSIX file access with a read-ahead window and a write buffer.
#include "XFile.h"

#include "XException.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

XFile::XFile() = default;

// While a replacement is pending, close() would rename the partial file over the old one, so
// abandon() runs instead to drop it.
XFile::~XFile() {
    if (!replacing_.isEmpty()) {
        // A replacement that was not closed is unfinished: keep the old file.
        abandon();
        return;
    }
    try {
        close();
    } catch (const XException&) {
        // Destructors must not throw; callers that care about the last
        // bytes close the file themselves and see the error there.
    }
}

// Zeroing pendingLength_ before releaseBuffers() discards the buffered bytes unwritten, and the
// ".part" file is unlinked so the old file of that name stays untouched.
void XFile::abandon() noexcept {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    mode_ = 0;
    pendingLength_ = 0;
    releaseBuffers();
    if (!replacing_.isEmpty()) {
        const std::string temp = replacing_.systemPath();
        if (!temp.empty())
            ::unlink(temp.c_str());
        replacing_ = XSpec();
    }
}

void XFile::open(const XSpec& spec, int mode, bool buffered) {
    if (spec.isFolder())
        raiseError(0, "Can't open non-file: %s", spec.text());
    close();
    spec_ = spec;
    // Replace counts only when combined with exactly Write; with Read or Append it is cleared on
    // the next line and the file is opened normally.
    const bool replace = mode == (Write | Replace);
    mode &= ~Replace;
    // Without the window, every read() goes straight to pread.
    if (buffered) {
        window_ = static_cast<char*>(std::malloc(WindowSize));
        if (!window_)
            throw XException("Failed to allocate memory.");
    }
    windowStart_ = windowEnd_ = -1;

    const XSpec folder = spec.folderOf();
    // Only absolute paths get their folders made; any other path has no system path and fails
    // below with ENOENT.
    if (!folder.isEmpty() && folder.text()[0] == '/')
        folder.create();

    int flags = O_CLOEXEC | O_CREAT;
    if ((mode & Read) && (mode & (Write | Append)))
        flags |= O_RDWR;
    else if (mode & (Write | Append))
        flags |= O_WRONLY;
    else
        flags |= O_RDONLY;
    // Only plain Write truncates; Read|Write and Write|Append keep the existing bytes.
    if (mode == Write)
        flags |= O_TRUNC;
    std::string path = spec.systemPath();
    struct stat existing;
    // A device of that name (such as /dev/null) is written in place: it
    // must never be renamed over.
    if (replace && !path.empty() &&
        !(::stat(path.c_str(), &existing) == 0 &&
          (S_ISCHR(existing.st_mode) || S_ISBLK(existing.st_mode)))) {
        XSpec temp(spec);
        // For "report.txt" the bytes go to "report.txt.part" in the same folder, which close()
        // later renames to "report.txt".
        temp.setName((XString(spec.name()) + ".part").c_str());
        replacing_ = temp;
        path = temp.systemPath();
    }
    int fd = -1;
    if (path.empty()) {
        errno = ENOENT; // never resolved against the working directory
    } else {
        // O_NONBLOCK so that a FIFO under the file's name cannot stall the
        // open; such a file is refused below.
        do
            fd = ::open(path.c_str(), flags | O_NONBLOCK, 0666);
        while (fd < 0 && errno == EINTR);
    }
    struct stat info;
    if (fd >= 0) {
        // The error code is saved before ::close, which may overwrite errno: a folder gives
        // EISDIR, a FIFO or other refused type EINVAL, and a failed fstat keeps its own errno.
        const bool known = fstat(fd, &info) == 0;
        if (!known || S_ISDIR(info.st_mode) || S_ISFIFO(info.st_mode)) {
            // A FIFO would stall the run waiting for its other end, or
            // swallow the data; it is refused like a folder.
            const int error = known && S_ISDIR(info.st_mode) ? EISDIR : known ? EINVAL : errno;
            ::close(fd);
            fd = -1;
            errno = error;
        } else {
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        }
    }
    // replacing_ is cleared so neither the destructor nor a later close() treats this failed open
    // as a pending replacement; the errno value reaches the caller through the message and
    // lastError().
    if (fd < 0) {
        lastError_ = errno;
        releaseBuffers();
        replacing_ = XSpec();
        raiseError(0, "Could not open file ( %d ): %s", lastError_, spec.text());
    }
    fd_ = fd;
    mode_ = mode;
    // A file opened only with Write starts at size 0, which matches the truncated or temporary
    // file.
    size_ = 0;
    if (mode & (Read | Append))
        size_ = fstat(fd, &info) == 0 ? info.st_size : 0;
    position_ = (mode & Append) ? size_ : 0;
}

// Both buffers are freed without writing, so callers that need the pending bytes must flush()
// first.
void XFile::releaseBuffers() {
    std::free(window_);
    window_ = nullptr;
    windowStart_ = windowEnd_ = -1;
    std::free(pending_);
    pending_ = nullptr;
    pendingLength_ = 0;
}

// The order matters: flush, close the descriptor, then rename; the error is raised only after
// every resource is released, so the object can be opened again.
void XFile::close() {
    if (fd_ < 0)
        return;
    int failure = 0;
    try {
        flush();
    } catch (const XException& e) {
        // A flush error without an errno still counts, as EIO, so the ".part" file is never
        // renamed over the old file.
        failure = e.code() ? e.code() : EIO;
    }
    if (::close(fd_) != 0 && failure == 0 && (mode_ & (Write | Append)))
        failure = errno;
    fd_ = -1;
    mode_ = 0;
    pendingLength_ = 0;
    releaseBuffers();
    if (!replacing_.isEmpty()) {
        const std::string temp = replacing_.systemPath();
        replacing_ = XSpec();
        // The complete file takes the name in one step; an incomplete one
        // never does.
        if (failure == 0 && std::rename(temp.c_str(), spec_.systemPath().c_str()) != 0)
            failure = errno;
        if (failure)
            ::unlink(temp.c_str());
    }
    if (failure) {
        lastError_ = failure;
        raiseError(failure, "Error writing to file: %s", spec_.text());
    }
}

// pwrite at an explicit offset means the descriptor's own offset is never used, so position_ is
// the only position; short writes loop until every byte is written.
void XFile::writeThrough(const char* bytes, long long offset, size_t count) {
    while (count > 0) {
        ssize_t written = ::pwrite(fd_, bytes, count, offset);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            lastError_ = errno;
            raiseError(lastError_, "Error writing to file: %s", spec_.text());
        }
        bytes += written;
        offset += written;
        count -= size_t(written);
    }
}

void XFile::flush() {
    if (pendingLength_ == 0 || fd_ < 0)
        return;
    // The buffer is emptied first: a failing disk reports once, not again
    // from close() with the same bytes.
    const int length = pendingLength_;
    pendingLength_ = 0;
    writeThrough(pending_, pendingStart_, size_t(length));
}

// The pending buffer always holds one contiguous run starting at pendingStart_, which is why a
// write elsewhere flushes it first.
void XFile::write(const void* bytes, int count) {
    if (fd_ < 0)
        raiseError(EBADF, "Error writing to file: %s", spec_.text());
    if (count <= 0)
        return;
    // With a window of [0,1024), writing 10 bytes at position 500 overlaps it, so the window is
    // dropped and the next read fetches the new bytes.
    if (windowStart_ >= 0 && position_ < windowEnd_ && position_ + count > windowStart_)
        windowStart_ = windowEnd_ = -1; // the read-ahead bytes are stale now
    if (pendingLength_ > 0 && pendingStart_ + pendingLength_ != position_)
        flush();
    // Large writes bypass the buffer, and flushing first keeps earlier buffered bytes from landing
    // after them.
    if (count >= WriteBufferSize) {
        flush();
        writeThrough(static_cast<const char*>(bytes), position_, size_t(count));
    } else {
        if (!pending_) {
            pending_ = static_cast<char*>(std::malloc(WriteBufferSize));
            if (!pending_)
                throw XException("Failed to allocate memory.");
        }
        // With 60000 bytes pending, a 10000-byte write would exceed 65536, so the pending bytes go
        // out and the 10000 start a new run at position_.
        if (pendingLength_ + count > WriteBufferSize)
            flush();
        if (pendingLength_ == 0)
            pendingStart_ = position_;
        std::memcpy(pending_ + pendingLength_, bytes, size_t(count));
        pendingLength_ += count;
    }
    position_ += count;
    if (position_ > size_)
        size_ = position_;
}

void XFile::writeText(const char* text) {
    if (text)
        write(text, static_cast<int>(std::strlen(text)));
}

// The window never reaches past size_, so a position at or beyond the known size leaves it empty,
// which read() takes as the end of the file.
void XFile::fillWindow() {
    long long want = size_ - position_;
    if (want > WindowSize)
        want = WindowSize;
    windowStart_ = windowEnd_ = -1;
    if (want <= 0)
        return;
    ssize_t got;
    do
        got = ::pread(fd_, window_, size_t(want), position_);
    while (got < 0 && errno == EINTR);
    if (got < 0) {
        lastError_ = errno;
        raiseError(lastError_, "Error reading from file: %s", spec_.text());
    }
    windowStart_ = position_;
    windowEnd_ = position_ + got;
}

// Flushing first makes bytes written through this object visible to the pread calls below.
int XFile::read(void* buffer, int count) {
    if (fd_ < 0)
        raiseError(EBADF, "Error reading from file: %s", spec_.text());
    flush();
    char* out = static_cast<char*>(buffer);
    int delivered = 0;
    while (delivered < count) {
        if (windowStart_ >= 0 && position_ >= windowStart_ && position_ < windowEnd_) {
            long long available = windowEnd_ - position_;
            int n = int(available < count - delivered ? available : count - delivered);
            std::memcpy(out + delivered, window_ + (position_ - windowStart_), size_t(n));
            delivered += n;
            position_ += n;
            continue;
        }
        const int rest = count - delivered;
        // Only requests that fit in the window go through it; a 4000-byte request with 100 bytes
        // left in the window copies those 100 and reads the remaining 3900 directly into the
        // caller's buffer.
        if (window_ && rest <= WindowSize) {
            fillWindow();
            if (windowStart_ < 0 || windowEnd_ <= position_)
                break; // end of file
            continue;
        }
        ssize_t got;
        do
            got = ::pread(fd_, out + delivered, size_t(rest), position_);
        while (got < 0 && errno == EINTR);
        if (got < 0) {
            lastError_ = errno;
            raiseError(lastError_, "Error reading from file: %s", spec_.text());
        }
        if (got == 0)
            break;
        delivered += int(got);
        position_ += got;
    }
    if (position_ > size_)
        size_ = position_; // the file grew since it was opened
    return delivered;
}

// The fast path skips read() and its flush; this is consistent because write() drops any window it
// overlaps.
int XFile::readChar() {
    if (window_ && windowStart_ >= 0 && position_ >= windowStart_ && position_ < windowEnd_)
        return static_cast<unsigned char>(window_[position_++ - windowStart_]);
    unsigned char c;
    return read(&c, 1) == 1 ? c : -1;
}

// Only position_ moves, so the byte is served again from the window or the file; at offset 0
// nothing changes.
void XFile::unreadChar() {
    if (position_ > 0)
        --position_;
}

int XFile::peekChar() {
    int c = readChar();
    if (c >= 0)
        unreadChar();
    return c;
}

long long XFile::tell() const {
    if (fd_ < 0)
        raiseError(0, "Error getting file position: %s", spec_.text());
    return position_;
}

// Negative positions clamp to 0, and positions past the end are allowed; pending bytes are flushed
// lazily by the next non-contiguous write or the next read.
void XFile::seek(long long position) {
    if (fd_ < 0)
        raiseError(0, "Error getting file position: %s", spec_.text());
    position_ = position < 0 ? 0 : position;
}
