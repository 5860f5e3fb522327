// XFile: an open file with an optional read-ahead window and buffered writes.
//
// The export writers write their files through XFile (usually as XTextFile).
// Writes collect in a buffer in memory and reach the file when it fills, on
// flush() and on close(); a failed write raises "Error writing to file: %s"
// (errno) at the latest from close(), so a file is never taken as complete
// when its bytes did not all arrive. Reads can go through a 1024-byte
// read-ahead window (open with buffered = true); readChar/unreadChar let
// the text reader look one character ahead.
//
// Opening makes the missing folders of the path first. A path that is not
// absolute cannot be opened ("Could not open file ( %d ): %s").
#pragma once

#include "XSpec.h"
#include "XString.h"

class XFile {
public:
    //! Replace goes with Write: the file is written as "<name>.part" and
    //! takes its own name in close() once every byte arrived. A file that is
    //! abandoned (destroyed without close, or close failing) leaves the old
    //! file of that name as it was and no ".part" behind.
    enum Mode { Read = 1, Write = 2, Append = 4, Replace = 8 };
    enum { WindowSize = 1024, WriteBufferSize = 65536 };

    XFile();
    XFile(const XFile&) = delete;
    XFile& operator=(const XFile&) = delete;
    //! Closes an open file; a write error at that point is lost, so writers
    //! call close() themselves.
    virtual ~XFile();

    //! Opens spec with a combination of Read, Write and Append. Exactly
    //! Write replaces the file; any other mode opens it, creating it empty
    //! when missing. Read and Append start with size() as the file length;
    //! Append writes at the end. An open file is closed first. Raises
    //! "Can't open non-file: %s" for a folder spec and "Could not open file
    //! ( %d ): %s" with errno when the system refuses or the path names a
    //! folder or a FIFO (which is never waited for).
    void open(const XSpec& spec, int mode, bool buffered = false);
    //! Writes what is buffered and closes; does nothing when closed. The file
    //! is closed even when the final write fails, which then raises "Error
    //! writing to file: %s".
    void close();
    bool isOpen() const { return fd_ >= 0; }

    //! Up to count bytes from the current position; returns the number
    //! delivered (0 at the end). Raises "Error reading from file: %s".
    int read(void* buffer, int count);
    //! The next byte (0-255) or -1 at the end of the file.
    int readChar();
    //! Steps back over the byte just read.
    void unreadChar();
    //! The next byte without consuming it, -1 at the end.
    int peekChar();
    bool atEnd() const { return position_ >= size_; }

    //! Writes count bytes at the current position (buffered).
    void write(const void* bytes, int count);
    void writeText(const char* text);
    void writeText(const XString& text) { write(text.c_str(), text.length()); }
    //! Hands buffered bytes to the system; raises on a write error.
    void flush();

    //! The current byte offset. Raises "Error getting file position: %s"
    //! when the file is not open.
    long long tell() const;
    //! Moves the current position (reads and writes continue there).
    void seek(long long position);
    long long size() const { return size_; }
    int mode() const { return mode_; }
    const XSpec& spec() const { return spec_; }
    //! errno of the last failed system call, 0 when none failed.
    int lastError() const { return lastError_; }

private:
    void fillWindow();
    void writeThrough(const char* bytes, long long offset, size_t count);
    void releaseBuffers();
    //! Closes without writing what is buffered and removes the temporary
    //! file of Replace; never raises.
    void abandon() noexcept;

    int fd_ = -1;
    XSpec spec_;
    //! The file written in Replace mode until close() renames it to spec_.
    XSpec replacing_;
    int mode_ = 0;
    long long size_ = 0;
    long long position_ = 0;
    char* window_ = nullptr; // read-ahead bytes of [windowStart_, windowEnd_)
    long long windowStart_ = -1;
    long long windowEnd_ = -1;
    char* pending_ = nullptr; // bytes written but not yet handed to the system
    int pendingLength_ = 0;
    long long pendingStart_ = 0;
    int lastError_ = 0;
};
