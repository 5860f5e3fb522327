// XBuffer: byte block storage in steps of 50 bytes.
#include "XBuffer.h"

#include "XException.h"

#include <cstdlib>
#include <cstring>
#include <utility>

// Rounds up to a multiple of GrowthStep: 1 and 50 give 50, 51 gives 100, 0 gives 0.
int XBuffer::roundUp(int length) {
    return (length + GrowthStep - 1) / GrowthStep * GrowthStep;
}

XBuffer::XBuffer(const void* bytes, int length) {
    if (bytes && length > 0) {
        setLength(length);
        std::memcpy(data_, bytes, size_t(length));
    }
}

XBuffer::XBuffer(const XBuffer& other) {
    copy(&other);
}

// The moved-from buffer is left with no block and zero length, as after default construction.
XBuffer::XBuffer(XBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), length_(std::exchange(other.length_, 0)),
      capacity_(std::exchange(other.capacity_, 0)) {}

XBuffer& XBuffer::operator=(const XBuffer& other) {
    if (this != &other)
        copy(&other);
    return *this;
}

XBuffer& XBuffer::operator=(XBuffer&& other) noexcept {
    if (this != &other) {
        std::free(data_);
        data_ = std::exchange(other.data_, nullptr);
        length_ = std::exchange(other.length_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
    }
    return *this;
}

XBuffer::~XBuffer() {
    std::free(data_);
}

void XBuffer::setLength(int length) {
    if (length < 0)
        length = 0;
    // The old block is freed before the new one is allocated, so the contents are lost even when
    // the new length would fit. calloc zeroes the new bytes.
    std::free(data_);
    data_ = nullptr;
    length_ = 0;
    capacity_ = 0;
    if (length == 0)
        return;
    const int capacity = roundUp(length);
    data_ = static_cast<unsigned char*>(std::calloc(size_t(capacity), 1));
    if (!data_)
        throw XException("Failed to allocate memory.");
    capacity_ = capacity;
    length_ = length;
}

void XBuffer::resize(int length) {
    if (length < 0)
        length = 0;
    // Reallocates when growing past capacity, or when shrinking leaves a whole step unused. With
    // capacity 150, length 100 shrinks the block to 100, while 101 keeps 150, so small changes do
    // not reallocate each time.
    if (length > capacity_ || length <= capacity_ - GrowthStep) {
        const int capacity = roundUp(length);
        if (capacity == 0) {
            std::free(data_);
            data_ = nullptr;
        } else {
            auto* block = static_cast<unsigned char*>(std::realloc(data_, size_t(capacity)));
            if (!block)
                throw XException("Failed to reallocate memory.");
            data_ = block;
        }
        capacity_ = capacity;
    }
    // realloc does not zero added bytes, so the gap between the old and new length is cleared
    // here.
    if (length > length_)
        std::memset(data_ + length_, 0, size_t(length - length_));
    length_ = length;
}

void XBuffer::copy(const XBuffer* source) {
    if (source == this)
        return;
    // An empty or null source frees this block rather than keeping a zero-length allocation.
    if (!source || source->length_ == 0) {
        setLength(0);
        return;
    }
    setLength(source->length_);
    std::memcpy(data_, source->data_, size_t(source->length_));
}

void XBuffer::append(const void* bytes, int length) {
    if (!bytes || length <= 0)
        return;
    const auto* source = static_cast<const unsigned char*>(bytes);
    // The pointer is tested against the whole allocated block. A match is first copied into a
    // separate buffer, so the recursive call sees bytes outside this block and takes the plain
    // path below.
    if (data_ && source >= data_ && source < data_ + capacity_) {
        // Appending a piece of ourselves: the block may move while growing.
        XBuffer copy(bytes, length);
        append(copy.data_, length);
        return;
    }
    // The old length is saved because resize changes length_ and may move data_.
    const int at = length_;
    resize(length_ + length);
    std::memcpy(data_ + at, bytes, size_t(length));
}
