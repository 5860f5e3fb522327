// XVector: the growable pointer array of the export side.
//
// XVector<T> holds pointers to T that it does not own, except through
// deleteAll. Without a compare function it keeps insertion order; with one
// it keeps itself sorted: add() inserts after every item that compares equal
// (so equal items stay in insertion order) and find() and bisect() search by
// halving. The array grows and shrinks by a fixed step. The untyped storage
// lives in XVectorBase; the typed front end adds ordering and deletion.
#pragma once

#include "XString.h"

#include <type_traits>

class XVectorBase {
public:
    //! growBy: how many slots each growth adds (at least 1).
    explicit XVectorBase(int growBy = 10);
    XVectorBase(const XVectorBase&) = delete;
    XVectorBase& operator=(const XVectorBase&) = delete;
    //! Frees the array only; the items stay alive.
    virtual ~XVectorBase();

    int count() const { return count_; }
    bool isEmpty() const { return count_ == 0; }
    int capacity() const { return capacity_; }
    int growBy() const { return growBy_; }

    //! Removes the slot at index (the item is not deleted); out of range
    //! does nothing. Shrinks the array when a whole step falls free.
    void removeAt(int index);
    //! Empties the vector and frees the array; the items stay alive.
    void clear();

protected:
    void* itemAt(int index) const { return items_[index]; }
    void appendItem(void* item);
    void insertItemAt(void* item, int index);
    //! Index of the first slot holding exactly item, -1 when absent.
    int indexOfItem(const void* item) const;
    void** items() const { return items_; }

private:
    void reallocate(int capacity);

    void** items_ = nullptr;
    int growBy_;
    int capacity_ = 0;
    int count_ = 0;
};

template <class T> class XVector : public XVectorBase {
public:
    //! Ordering of two items: negative, 0 or positive as strcmp.
    using Compare = int (*)(const T* a, const T* b);

    explicit XVector(int growBy = 10, Compare compare = nullptr)
        : XVectorBase(growBy), compare_(compare) {}

    //! Sets the ordering; the caller sorts nothing that is already stored.
    void setCompare(Compare compare) { compare_ = compare; }
    Compare compare() const { return compare_; }

    T* at(int index) const { return static_cast<T*>(itemAt(index)); }
    T* operator[](int index) const { return at(index); }
    T* const* begin() const { return reinterpret_cast<T* const*>(items()); }
    T* const* end() const { return begin() + count(); }

    void append(T* item) { appendItem(item); }
    //! index >= count appends.
    void insertAt(T* item, int index) { insertItemAt(item, index); }

    //! Appends, or with a compare function inserts after the last item that
    //! compares equal (before the first greater one). Returns the index.
    int add(T* item) {
        if (!compare_) {
            append(item);
            return count() - 1;
        }
        int lo = 0;
        int hi = count();
        while (lo < hi) {
            int mid = lo + (hi - lo) / 2;
            if (compare_(item, at(mid)) < 0)
                hi = mid;
            else
                lo = mid + 1;
        }
        insertAt(item, lo);
        return lo;
    }

    //! Halving search: returns an item comparing equal to item (null when
    //! none) and in index the last slot examined (-1 for an empty vector).
    //! Without a compare function it looks for the very pointer.
    T* bisect(const T* item, int& index) const {
        index = -1;
        if (!compare_) {
            index = indexOfItem(item);
            return index >= 0 ? at(index) : nullptr;
        }
        int lo = 0;
        int hi = count() - 1;
        while (lo <= hi) {
            index = lo + (hi - lo) / 2;
            int c = compare_(item, at(index));
            if (c == 0)
                return at(index);
            if (c < 0)
                hi = index - 1;
            else
                lo = index + 1;
        }
        return nullptr;
    }

    //! With a compare function: bisection for an equal item; without: the
    //! first slot holding this very pointer. index is -1 when not found.
    bool find(const T* item, int& index) const {
        if (compare_) {
            bool found = bisect(item, index) != nullptr;
            if (!found)
                index = -1;
            return found;
        }
        index = indexOfItem(item);
        return index >= 0;
    }

    //! First item whose key text equals key byte for byte, null when none.
    //! The key of an item is the item itself when T is an XString, else its
    //! member `key`.
    T* findByKey(const char* key) const {
        for (int i = 0; i < count(); ++i) {
            const T* item = at(i);
            if (item && keyOf(*item).equals(key))
                return at(i);
        }
        return nullptr;
    }

    //! Deletes every item (stopping at the first null slot), frees the
    //! array and empties the vector.
    void deleteAll() {
        for (int i = 0; i < count(); ++i) {
            T* item = at(i);
            if (!item)
                break;
            delete item;
        }
        clear();
    }

private:
    static const XString& keyOf(const T& item) {
        if constexpr (std::is_base_of_v<XString, T>)
            return item;
        else
            return item.key;
    }

    Compare compare_;
};
