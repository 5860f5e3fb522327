// XVectorBase: the untyped slot array behind XVector.
#include "XVector.h"

#include "XException.h"

#include <cstdlib>
#include <cstring>

// A growBy below 1 becomes 1, so every growth adds at least one slot and appendItem never
// reallocates to the same full size.
XVectorBase::XVectorBase(int growBy) : growBy_(growBy < 1 ? 1 : growBy) {}

XVectorBase::~XVectorBase() {
    std::free(items_);
}

// Capacity 0 frees the block and leaves items_ null; otherwise realloc keeps the stored pointers
// up to the smaller of the old and new sizes, and a failed realloc throws with the old block and
// capacity untouched.
void XVectorBase::reallocate(int capacity) {
    if (capacity == 0) {
        std::free(items_);
        items_ = nullptr;
        capacity_ = 0;
        return;
    }
    void** block = static_cast<void**>(std::realloc(items_, sizeof(void*) * size_t(capacity)));
    if (!block)
        throw XException("Failed to reallocate memory.");
    items_ = block;
    capacity_ = capacity;
}

void XVectorBase::appendItem(void* item) {
    if (count_ == capacity_)
        reallocate(capacity_ + growBy_);
    items_[count_++] = item;
}

void XVectorBase::insertItemAt(void* item, int index) {
    if (index >= count_) {
        appendItem(item);
        return;
    }
    // A negative index is treated as 0, inserting at the front.
    if (index < 0)
        index = 0;
    if (count_ == capacity_)
        reallocate(capacity_ + growBy_);
    // Shifts the count_ - index slots from index one place up; the growth just above guarantees
    // room for the last of them.
    std::memmove(items_ + index + 1, items_ + index, sizeof(void*) * size_t(count_ - index));
    items_[index] = item;
    ++count_;
}

void XVectorBase::removeAt(int index) {
    if (index < 0 || index >= count_)
        return;
    std::memmove(items_ + index, items_ + index + 1, sizeof(void*) * size_t(count_ - index - 1));
    --count_;
    // Example with growBy 10: capacity 20 shrinks to 10 once count falls to 10, leaving the array
    // exactly full.
    if (count_ <= capacity_ - growBy_)
        reallocate(capacity_ - growBy_);
}

void XVectorBase::clear() {
    reallocate(0);
    count_ = 0;
}

int XVectorBase::indexOfItem(const void* item) const {
    for (int i = 0; i < count_; ++i)
        if (items_[i] == item)
            return i;
    return -1;
}
