#ifndef DUSKMAR_LIB_LONG_VECTOR_H
#define DUSKMAR_LIB_LONG_VECTOR_H

namespace Duskmar {

// The library's growable integer array with an internal cursor. Misuse
// throws one of two fixed const char* texts (kOutOfRange, kCannotAllocate)
// before anything changes. Appends and inserts that need more room replace
// the array by one of twice the needed size; assignments size it exactly;
// nothing shrinks it. The only instance is Vector<long>.
template <typename T>
class Vector {
public:
    static const char* const kOutOfRange;
    static const char* const kCannotAllocate;

    Vector();
    Vector(const Vector& other);

    // Sorts elements lo..hi ascending in place (nothing when lo >= hi).
    virtual void Sort(int lo, int hi);
    virtual ~Vector();

    virtual void Clear();
    virtual T Current();
    virtual T Next();
    virtual T Previous();
    virtual void Set(T v, int i);
    // Moves the cursor to i and returns element i.
    virtual T Get(int i);
    // Copies other with its capacity; the cursor goes past the end. Returns
    // a copy of this vector.
    virtual Vector operator=(const Vector& other);
    virtual void Assign(const Vector& other);
    virtual void Assign(const T* values, int n);
    virtual void Assign(T v);
    // A new array of the elements that the caller releases with delete[].
    virtual T* ToArray();
    virtual void CopyTo(T* out, int n);
    virtual void Append(const Vector& other);
    virtual void Append(const T* values, int n);
    virtual void Append(T v);
    virtual void Overwrite(const Vector& other, int i);
    virtual void Overwrite(const T* values, int n, int i);
    // As Set, but the cursor stays.
    virtual void Put(T v, int i);
    virtual void Insert(const Vector& other, int i);
    virtual void Insert(const T* values, int n, int i);
    virtual void Insert(T v, int i);
    virtual void RemoveAt(int i);
    virtual void Remove(int i);
    virtual int Remove(int i, int n);
    virtual void Truncate(int n);
    virtual bool Contains(T v);
    virtual void Sort();

    T* data;
    int size;
    int capacity;
    int cursor;

private:
    static T* Allocate(long long n);
    void Replace(T* array, int newCapacity);
    void GrowFor(long long needed);
    void CheckIndex(int i) const;
    void InsertValues(const T* values, int n, int i);
    int Partition(int lo, int hi);
};

extern template class Vector<long>;

}  // namespace Duskmar

#endif  // DUSKMAR_LIB_LONG_VECTOR_H
