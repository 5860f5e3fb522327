// XBuffer: a growable block of bytes, used for binary field values.
//
// The block grows and shrinks in steps of 50 bytes. Allocation failures
// raise XException with "Failed to allocate memory." or "Failed to
// reallocate memory.".
#pragma once

class XBuffer {
public:
    enum { GrowthStep = 50 };

    XBuffer() = default;
    //! A copy of length bytes from bytes (null or length <= 0: empty).
    XBuffer(const void* bytes, int length);
    XBuffer(const XBuffer& other);
    XBuffer(XBuffer&& other) noexcept;
    XBuffer& operator=(const XBuffer& other);
    XBuffer& operator=(XBuffer&& other) noexcept;
    ~XBuffer();

    const unsigned char* data() const { return data_; }
    unsigned char* data() { return data_; }
    int length() const { return length_; }
    int capacity() const { return capacity_; }
    bool isEmpty() const { return length_ == 0; }

    //! Drops the contents and makes room for length bytes (contents zeroed).
    void setLength(int length);
    //! Keeps the contents up to length; new bytes are zero.
    void resize(int length);
    //! Copies source's bytes; a null source empties this buffer.
    void copy(const XBuffer* source);
    void append(const void* bytes, int length);
    void clear() { setLength(0); }

private:
    static int roundUp(int length);

    unsigned char* data_ = nullptr;
    int length_ = 0;
    int capacity_ = 0;
};
