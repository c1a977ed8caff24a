/*
 * Keeps values in one heap array that is replaced when it becomes too small, and sorts them in
 * place. Appends and inserts go through InsertValues, which checks the position, makes room with
 * GrowFor and shifts the tail. A new array is allocated and filled before Replace releases the old
 * one, so a failed allocation leaves the elements intact. Removals send the cursor back to 0,
 * while inserts leave its index as it is.
 */
#include "lib/long_vector.h"

#include <algorithm>
#include <climits>
#include <functional>
#include <new>
#include <utility>
#include <vector>

namespace Duskmar {

template <typename T>
const char* const Vector<T>::kOutOfRange = "ERROR: Vector array parameter is out of range";

template <typename T>
const char* const Vector<T>::kCannotAllocate = "ERROR: Can not allocate memory for vector array";

template <typename T>
T* Vector<T>::Allocate(long long n)
{
    // A size that int cannot count is as unobtainable as a failed allocation.
    if (n < 0 || n > INT_MAX)
        throw kCannotAllocate;
    // A size of 0 still gets one element, so that an empty vector has a data[0] too; assigning a
    // single value writes there without a check.
    T* array = new (std::nothrow) T[n > 0 ? n : 1];
    if (!array)
        throw kCannotAllocate;
    return array;
}

// Takes ownership of array, which must already hold the elements to keep; size and cursor are left
// to the caller.
template <typename T>
void Vector<T>::Replace(T* array, int newCapacity)
{
    delete[] data;
    data = array;
    capacity = newCapacity;
}

template <typename T>
void Vector<T>::GrowFor(long long needed)
{
    if (needed <= capacity)
        return;
    // With a capacity of 4 and 5 elements needed, the new array has 10 places. A need above
    // INT_MAX / 2 is refused by Allocate, since its double no longer fits int.
    long long grown = 2 * needed;
    T* array = Allocate(grown);
    std::copy(data, data + size, array);
    Replace(array, static_cast<int>(grown));
}

template <typename T>
void Vector<T>::CheckIndex(int i) const
{
    if (i < 0 || i >= size)
        throw kOutOfRange;
}

template <typename T>
Vector<T>::Vector() : data(Allocate(1)), size(0), capacity(1), cursor(0)
{
}

template <typename T>
Vector<T>::Vector(const Vector& other)
    : data(Allocate(other.capacity)), size(other.size), capacity(other.capacity), cursor(0)
{
    std::copy(other.data, other.data + other.size, data);
}

template <typename T>
Vector<T>::~Vector()
{
    delete[] data;
}

template <typename T>
void Vector<T>::Clear()
{
    size = 0;
    cursor = 0;
}

template <typename T>
T Vector<T>::Current()
{
    if (cursor < 0 || cursor >= size)
        throw kOutOfRange;
    return data[cursor];
}

template <typename T>
T Vector<T>::Next()
{
    T v = Current();
    ++cursor;
    return v;
}

template <typename T>
T Vector<T>::Previous()
{
    // The element under the cursor is returned before the step back. Cursor 0 is refused, so
    // element 0 is read through Current or Get.
    if (cursor == 0)
        throw kOutOfRange;
    T v = Current();
    --cursor;
    return v;
}

template <typename T>
void Vector<T>::Set(T v, int i)
{
    CheckIndex(i);
    data[i] = v;
    cursor = i;
}

template <typename T>
T Vector<T>::Get(int i)
{
    CheckIndex(i);
    cursor = i;
    return data[i];
}

template <typename T>
Vector<T> Vector<T>::operator=(const Vector& other)
{
    // The array is replaced even by a smaller one, so that both capacities agree. A vector
    // assigned to itself has equal capacities and copies nothing.
    if (capacity != other.capacity) {
        T* array = Allocate(other.capacity);
        std::copy(other.data, other.data + other.size, array);
        Replace(array, other.capacity);
    } else if (this != &other) {
        std::copy(other.data, other.data + other.size, data);
    }
    size = other.size;
    cursor = other.size;
    // The result is a separate vector with its cursor at 0, which costs one more allocation per
    // assignment.
    return Vector(*this);
}

template <typename T>
void Vector<T>::Assign(const Vector& other)
{
    if (capacity < other.size) {
        T* array = Allocate(other.size);
        std::copy(other.data, other.data + other.size, array);
        Replace(array, other.size);
    } else if (this != &other) {
        std::copy(other.data, other.data + other.size, data);
    }
    size = other.size;
    cursor = other.size;
}

template <typename T>
void Vector<T>::Assign(const T* values, int n)
{
    if (n < 0)
        throw kOutOfRange;
    if (capacity < n) {
        T* array = Allocate(n);
        std::copy(values, values + n, array);
        Replace(array, n);
    } else {
        std::copy_n(values, n, data);
    }
    size = n;
    cursor = 0;
}

template <typename T>
void Vector<T>::Assign(T v)
{
    data[0] = v;
    size = 1;
    cursor = 0;
}

template <typename T>
T* Vector<T>::ToArray()
{
    T* array = Allocate(size);
    std::copy(data, data + size, array);
    return array;
}

template <typename T>
void Vector<T>::CopyTo(T* out, int n)
{
    // The count is held within 0..size: for 3 elements and n = 5, out gets 3 values and its other
    // places stay untouched.
    std::copy(data, data + std::max(0, std::min(n, size)), out);
}

template <typename T>
void Vector<T>::InsertValues(const T* values, int n, int i)
{
    if (n < 0 || i < 0 || i > size)
        throw kOutOfRange;
    // Values taken from this vector's own array are copied out first: the
    // array may be replaced, and its elements move.
    std::vector<T> own;
    // std::less orders unrelated pointers too, for which plain < promises no order.
    std::less<const T*> before;
    if (n > 0 && !before(values, data) && before(values, data + capacity)) {
        try {
            own.assign(values, values + n);
        } catch (const std::bad_alloc&) {
            throw kCannotAllocate;
        }
        values = own.data();
    }
    GrowFor(static_cast<long long>(size) + n);
    // The tail moves right over itself, so it is copied from the back. Inserting 8, 9 at index 1
    // of 1, 2, 3 first moves 2 and 3 to indexes 3 and 4, then fills the gap: 1, 8, 9, 2, 3.
    std::copy_backward(data + i, data + size, data + size + n);
    std::copy(values, values + n, data + i);
    size += n;
}

template <typename T>
void Vector<T>::Append(const Vector& other)
{
    InsertValues(other.data, other.size, size);
}

template <typename T>
void Vector<T>::Append(const T* values, int n)
{
    InsertValues(values, n, size);
}

template <typename T>
void Vector<T>::Append(T v)
{
    InsertValues(&v, 1, size);
}

template <typename T>
void Vector<T>::Overwrite(const Vector& other, int i)
{
    Overwrite(other.data, other.size, i);
}

template <typename T>
void Vector<T>::Overwrite(const T* values, int n, int i)
{
    if (n < 0 || i < 0 || static_cast<long long>(i) + n >= size)
        throw kOutOfRange;
    std::copy_n(values, n, data + i);
}

template <typename T>
void Vector<T>::Put(T v, int i)
{
    CheckIndex(i);
    data[i] = v;
}

template <typename T>
void Vector<T>::Insert(const Vector& other, int i)
{
    InsertValues(other.data, other.size, i);
}

template <typename T>
void Vector<T>::Insert(const T* values, int n, int i)
{
    InsertValues(values, n, i);
}

template <typename T>
void Vector<T>::Insert(T v, int i)
{
    InsertValues(&v, 1, i);
}

template <typename T>
void Vector<T>::RemoveAt(int i)
{
    Remove(i, 1);
}

template <typename T>
void Vector<T>::Remove(int i)
{
    Remove(i, 1);
}

template <typename T>
int Vector<T>::Remove(int i, int n)
{
    if (i < 0 || i >= size || n < 0 || static_cast<long long>(i) + n > size)
        throw kOutOfRange;
    // Moving left, a forward copy reads each element before it is overwritten: removing 2 elements
    // at index 1 of 1, 2, 3, 4, 5 leaves 1, 4, 5.
    std::copy(data + i + n, data + size, data + i);
    size -= n;
    cursor = 0;
    return n;
}

template <typename T>
void Vector<T>::Truncate(int n)
{
    if (n < 0 || n >= size)
        throw kOutOfRange;
    size = n;
    cursor = 0;
}

template <typename T>
bool Vector<T>::Contains(T v)
{
    return std::find(data, data + size, v) != data + size;
}

template <typename T>
void Vector<T>::Sort()
{
    // An empty vector gives hi = -1, on which the called Sort returns before its range check.
    Sort(0, size - 1);
}

// Brings the element at lo to its final place and returns that index. In the loop, lo + 1..b holds
// the values below the pivot and b + 1..j - 1 the others: 5, 8, 3, 9, 1 becomes 5, 3, 1, 9, 8, and
// the last swap gives 1, 3, 5, 9, 8 with b = 2.
template <typename T>
int Vector<T>::Partition(int lo, int hi)
{
    const T pivot = data[lo];
    int b = lo;
    for (int j = lo + 1; j <= hi; ++j) {
        if (data[j] < pivot && ++b != j)
            std::swap(data[b], data[j]);
    }
    if (b > lo)
        std::swap(data[lo], data[b]);
    return b;
}

template <typename T>
void Vector<T>::Sort(int lo, int hi)
{
    if (lo >= hi)
        return;
    if (lo < 0 || hi >= size)
        throw kOutOfRange;
    // The smaller part is sorted by a call, the larger one by the loop, so
    // that the depth of calls stays logarithmic also for sorted runs, where
    // the first-element pivot leaves one part empty at every step.
    while (lo < hi) {
        // Element b is final and belongs to neither part, so the range shrinks at every step.
        int b = Partition(lo, hi);
        if (b - lo < hi - b) {
            if (b - 1 > lo)
                Sort(lo, b - 1);
            lo = b + 1;
        } else {
            if (hi > b + 1)
                Sort(b + 1, hi);
            hi = b - 1;
        }
    }
}

template class Vector<long>;

}  // namespace Duskmar
