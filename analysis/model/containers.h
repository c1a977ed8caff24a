#ifndef DUSKMAR_ANALYSIS_MODEL_CONTAINERS_H
#define DUSKMAR_ANALYSIS_MODEL_CONTAINERS_H

#include <iterator>
#include <list>
#include <memory>
#include <stdexcept>
#include <vector>

namespace Duskmar {

// A list of heap objects that the list owns, with a cursor (unset while it
// equals end()). Destroying the list frees only its nodes: the owning
// classes call DeleteAll from their own destructors, so that a derived
// class decides when its elements go.
template <typename T>
class AutoPtrList : public std::list<T*> {
public:
    using Base = std::list<T*>;

    AutoPtrList() : cursor(this->end()) { }
    AutoPtrList(const AutoPtrList&) = delete;
    AutoPtrList& operator=(const AutoPtrList&) = delete;
    virtual ~AutoPtrList() { }

    virtual void Clear() { DeleteAll(); }

    // Deletes the elements from the last to the first; a null element only
    // loses its node.
    virtual void DeleteAll()
    {
        while (!this->empty()) {
            delete this->back();
            this->pop_back();
        }
        cursor = this->end();
    }

    // Takes the object out of item (which is left empty) and appends it;
    // the cursor moves to it. Should the node not be allocated, item keeps
    // the object.
    virtual void Append(std::unique_ptr<T>& item)
    {
        this->push_back(item.get());
        item.release();
        cursor = std::prev(this->end());
    }

    // Takes the object out of item and inserts it before the cursor's
    // element; the cursor stays on that element (without a cursor the
    // object goes to the end).
    virtual void Insert(std::unique_ptr<T>& item)
    {
        this->insert(cursor, item.get());
        item.release();
    }

    typename Base::iterator cursor;
};

// A list of objects owned elsewhere, with a cursor (unset while it equals
// end()). Nothing but DeleteAll deletes an element.
template <typename T>
class SList : public std::list<T*> {
public:
    using Base = std::list<T*>;

    SList() : cursor(this->end()) { }
    SList(const SList&) = delete;
    SList& operator=(const SList&) = delete;
    virtual ~SList() { }

    virtual void Clear() { DeleteAll(); }

    virtual void DeleteAll()
    {
        while (!this->empty()) {
            delete this->back();
            this->pop_back();
        }
        cursor = this->end();
    }

    virtual void Append(T* item)
    {
        this->push_back(item);
        cursor = std::prev(this->end());
    }

    // Shares the other list's objects in the same order; the cursor takes
    // the place the other list's cursor has.
    virtual void Assign(const SList<T>& other)
    {
        if (&other == this)
            return;
        Base copy(other.begin(), other.end());
        typename Base::const_iterator otherCursor = other.cursor;
        const bool hasCursor = otherCursor != other.end();
        const auto place = hasCursor ? std::distance(other.begin(), otherCursor) : 0;
        this->swap(copy);
        cursor = hasCursor ? std::next(this->begin(), place) : this->end();
    }

    // Inserts before the cursor's element; the cursor stays (without a
    // cursor the pointer goes to the end).
    virtual void Insert(T* item) { this->insert(cursor, item); }

    typename Base::iterator cursor;
};

// An array indexed from lowerBound. It checks no index: its users keep
// every index between lowerBound and the upper bound they allocated. The
// elements sit behind one plain pointer, so that the per-base loops reach
// them with a single load.
template <typename T>
class OffsetArray {
public:
    // Covers no index and holds no storage until Resize.
    OffsetArray() = default;
    OffsetArray(int lower, int upper) { Resize(lower, upper); }
    OffsetArray(const OffsetArray&) = delete;
    OffsetArray& operator=(const OffsetArray&) = delete;
    ~OffsetArray() = default;

    // Replaces the contents by zeroes indexed lower..upper.
    void Resize(int lower, int upper)
    {
        const long long count = static_cast<long long>(upper) - lower + 1;
        if (count < 0)
            throw std::invalid_argument("OffsetArray: upper bound below lower bound - 1");
        storage.reset(new T[static_cast<size_t>(count)]());
        lowerBound = lower;
        size = static_cast<size_t>(count);
    }

    // Gives the storage back; no index is covered any more.
    void Release()
    {
        storage.reset();
        lowerBound = 1;
        size = 0;
    }

    T& operator[](int i) { return storage[static_cast<size_t>(i - lowerBound)]; }
    const T& operator[](int i) const { return storage[static_cast<size_t>(i - lowerBound)]; }

    // The elements from lowerBound on, Size() of them (null without storage).
    T* Data() { return storage.get(); }
    const T* Data() const { return storage.get(); }
    size_t Size() const { return size; }

    // The last valid index (lowerBound - 1 for an empty array).
    int UpperBound() const { return lowerBound + static_cast<int>(size) - 1; }
    bool Covers(int i) const { return i >= lowerBound && i <= UpperBound(); }

    int lowerBound = 1;

private:
    std::unique_ptr<T[]> storage;
    size_t size = 0;
};

}  // namespace Duskmar

#endif  // DUSKMAR_ANALYSIS_MODEL_CONTAINERS_H
