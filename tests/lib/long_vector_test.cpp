/*
 * Checks a growing array of longs that carries a cursor: its growth, copies, edits, sorting and
 * the texts it throws for bad arguments. Of builds a vector by single appends, Elements reads the
 * result straight from the array, and Thrown turns a thrown text into a string to compare. The
 * cursor is the shared state to watch: Get, Set, Next and Previous move it, appends and inserts
 * leave it, and removals put it back to 0. Refused calls are followed in several tests by a check
 * that the elements are unchanged.
 */
#include "lib/long_vector.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <vector>

namespace Duskmar {
namespace {

using LongVector = Vector<long>;

const char* const kOutOfRange = "ERROR: Vector array parameter is out of range";
const char* const kCannotAllocate = "ERROR: Can not allocate memory for vector array";

// The text that action throws as a const char*, or "" when it throws none.
std::string Thrown(const std::function<void()>& action)
{
    // Exceptions of other types pass through and fail the test in gtest.
    try {
        action();
    } catch (const char* message) {
        return message;
    }
    return "";
}

// Reads the array directly because Get would move the cursor that many tests go on to check.
std::vector<long> Elements(const LongVector& v)
{
    return std::vector<long>(v.data, v.data + v.size);
}

// Appending one by one fixes the capacity as well: three or four values give 4, five give 10.
// Tests below rely on these numbers.
LongVector Of(std::initializer_list<long> values)
{
    LongVector v;
    for (long x : values)
        v.Append(x);
    return v;
}

TEST(LongVectorTest, AppendsGrowToTwiceTheNeededSize)
{
    LongVector v;
    EXPECT_EQ(1, v.capacity);
    EXPECT_EQ(0, v.size);
    EXPECT_EQ(0, v.cursor);
    // When an append does not fit, the capacity becomes twice the size then needed: the second
    // needs 2 and gives 4, the fifth gives 10, the eleventh 22.
    const int expected[] = {1, 4, 4, 4, 10, 10, 10, 10, 10, 10, 22};
    for (int i = 0; i < 11; ++i) {
        v.Append(static_cast<long>(i));
        EXPECT_EQ(expected[i], v.capacity) << "after append " << i + 1;
    }
    EXPECT_EQ(11, v.size);
    EXPECT_EQ(0, v.cursor) << "appends leave the cursor";
}

TEST(LongVectorTest, CursorWalksAndThrowsAtTheEnds)
{
    LongVector v = Of({5, 6, 7});
    EXPECT_EQ(5, v.Next());
    EXPECT_EQ(6, v.Next());
    EXPECT_EQ(7, v.Next());
    // The third Next left the cursor at 3, one past the last element, where there is nothing to
    // read.
    EXPECT_EQ(kOutOfRange, Thrown([&] { v.Next(); }));
    EXPECT_EQ(kOutOfRange, Thrown([&] { v.Current(); }));
    EXPECT_EQ(kOutOfRange, Thrown([&] { v.Previous(); })) << "no element at the cursor";
    EXPECT_EQ(6, v.Get(1));
    // Get(1) put the cursor on 6. Previous returns the element at the cursor and then steps back,
    // so it gives 6 and leaves the cursor on 5.
    EXPECT_EQ(6, v.Previous());
    EXPECT_EQ(5, v.Current());
    // There is no place to step back to, so the first element can be read with Current but not
    // with Previous.
    EXPECT_EQ(kOutOfRange, Thrown([&] { v.Previous(); })) << "cursor at 0";
    EXPECT_EQ(0, v.cursor);
}

TEST(LongVectorTest, AssignFromVectorPutsTheCursorAtTheEnd)
{
    LongVector source = Of({1, 2, 3});
    LongVector v;
    v.Assign(source);
    // Unlike a fresh vector, this one cannot be walked with Next until something such as Set or
    // Get moves the cursor.
    EXPECT_EQ(3, v.cursor);
    EXPECT_EQ(3, v.capacity) << "exactly the other's size";
    EXPECT_EQ(kOutOfRange, Thrown([&] { v.Next(); }));
    EXPECT_EQ(kOutOfRange, Thrown([&] { v.Current(); }));
    EXPECT_EQ(kOutOfRange, Thrown([&] { v.Previous(); }));
    v.Set(9, 0);
    EXPECT_EQ(0, v.cursor);
    EXPECT_EQ(9, v.Next());
    EXPECT_EQ((std::vector<long>{9, 2, 3}), Elements(v));
    EXPECT_EQ((std::vector<long>{1, 2, 3}), Elements(source));
}

TEST(LongVectorTest, CopiesAndAssignments)
{
    LongVector source = Of({1, 2, 3, 4, 5});  // capacity 10
    // Puts the source's cursor at 2, a value that neither kind of copy may take over.
    source.Get(2);
    LongVector copy(source);
    EXPECT_EQ(10, copy.capacity);
    EXPECT_EQ(0, copy.cursor);
    EXPECT_EQ(Elements(source), Elements(copy));

    LongVector assigned;
    // The copy constructor sets the cursor to 0 and assignment sets it to the size, which is why
    // result and assigned differ below.
    LongVector result = (assigned = source);
    EXPECT_EQ(10, assigned.capacity) << "operator= takes the other's capacity";
    EXPECT_EQ(5, assigned.cursor);
    EXPECT_EQ(Elements(source), Elements(assigned));
    EXPECT_EQ(Elements(source), Elements(result));
    EXPECT_EQ(0, result.cursor);

    // Assigning to itself must not release or overwrite the elements before they are copied.
    assigned = assigned;
    EXPECT_EQ(Elements(source), Elements(assigned));

    const long values[] = {7, 8, 9, 10, 11, 12};
    LongVector v;
    v.Assign(values, 6);
    EXPECT_EQ(6, v.capacity);
    EXPECT_EQ(0, v.cursor);
    v.Assign(values, 2);
    EXPECT_EQ(6, v.capacity) << "never shrinks";
    EXPECT_EQ((std::vector<long>{7, 8}), Elements(v));
    v.Assign(42L);
    EXPECT_EQ((std::vector<long>{42}), Elements(v));
    EXPECT_EQ(0, v.cursor);
}

TEST(LongVectorTest, ArraysOut)
{
    LongVector v = Of({3, -4, 5});
    // The array is a separate allocation that the caller has to release with delete[].
    long* array = v.ToArray();
    EXPECT_EQ(-4, array[1]);
    EXPECT_EQ(5, array[2]);
    delete[] array;

    long out[5] = {0, 0, 0, 0, 99};
    // The second argument is the room in the target. Three elements are copied into the five
    // places here, and two of the three into the smaller array below, which must not be overrun.
    v.CopyTo(out, 5);
    EXPECT_EQ(-4, out[1]);
    EXPECT_EQ(0, out[3]) << "only size elements";
    long two[2] = {0, 0};
    v.CopyTo(two, 2);
    EXPECT_EQ(-4, two[1]);
    EXPECT_TRUE(v.Contains(-4));
    EXPECT_FALSE(v.Contains(4));
}

TEST(LongVectorTest, SetMovesTheCursorPutDoesNot)
{
    LongVector v = Of({1, 2, 3});
    v.Set(20, 1);
    EXPECT_EQ(1, v.cursor);
    v.Put(30, 2);
    EXPECT_EQ(1, v.cursor);
    EXPECT_EQ((std::vector<long>{1, 20, 30}), Elements(v));
    // The position equal to the size is refused: Put replaces elements and does not append.
    EXPECT_EQ(kOutOfRange, Thrown([&] { v.Put(0, 3); }));
    EXPECT_EQ(kOutOfRange, Thrown([&] { v.Set(0, -1); }));
    EXPECT_EQ(kOutOfRange, Thrown([&] { v.Get(3); }));
}

// Position plus count must be less than the size, so the last element cannot be replaced this way.
// With 4 elements, 3 + 1 and 2 + 2 are refused, while 2 + 1 and 1 + 2 pass.
TEST(LongVectorTest, OverwriteMustEndBeforeTheLastElement)
{
    LongVector v = Of({1, 2, 3, 4});
    EXPECT_EQ(kOutOfRange, Thrown([&] { v.Overwrite(Of({9}), 3); }));
    v.Overwrite(Of({9}), 2);
    EXPECT_EQ((std::vector<long>{1, 2, 9, 4}), Elements(v));
    const long values[] = {7, 8};
    EXPECT_EQ(kOutOfRange, Thrown([&] { v.Overwrite(values, 2, 2); }));
    EXPECT_EQ(kOutOfRange, Thrown([&] { v.Overwrite(values, -1, 0); }));
    EXPECT_EQ(kOutOfRange, Thrown([&] { v.Overwrite(values, 1, -1); }));
    v.Overwrite(values, 2, 1);
    EXPECT_EQ((std::vector<long>{1, 7, 8, 4}), Elements(v));
}

TEST(LongVectorTest, InsertsAtAnyPositionUpToTheEnd)
{
    LongVector v = Of({1, 2, 3});
    v.Get(1);
    v.Insert(0L, 0);
    v.Insert(9L, 4);
    const long pair[] = {5, 6};
    // The arguments are the array, the count and then the position. The vector is {0, 1, 2, 3, 9}
    // before this and {0, 1, 5, 6, 2, 3, 9} after it.
    v.Insert(pair, 2, 2);
    v.Insert(Of({-1}), 1);
    EXPECT_EQ((std::vector<long>{0, -1, 1, 5, 6, 2, 3, 9}), Elements(v));
    EXPECT_EQ(1, v.cursor) << "inserts leave the cursor";
    // The size is 8 by now, so 8 would still be accepted as the end and 9 is the first position
    // refused.
    EXPECT_EQ(kOutOfRange, Thrown([&] { v.Insert(1L, 9); }));
    EXPECT_EQ(kOutOfRange, Thrown([&] { v.Insert(1L, -1); }));
    EXPECT_EQ(kOutOfRange, Thrown([&] { v.Insert(pair, -1, 0); }));
    EXPECT_EQ(kOutOfRange, Thrown([&] { v.Append(pair, -1); }));
    EXPECT_EQ(8, v.size);
}

TEST(LongVectorTest, AppendingOrInsertingItselfDoublesTheElements)
{
    LongVector v = Of({1, 2, 3});  // capacity 4: the first copy must grow
    v.Append(v);
    EXPECT_EQ((std::vector<long>{1, 2, 3, 1, 2, 3}), Elements(v));

    LongVector w = Of({1, 2, 3});
    // Six elements do not fit in 4, and the gap at 1 shifts the source as well; what goes in must
    // still be the original three.
    w.Insert(w, 1);
    EXPECT_EQ((std::vector<long>{1, 1, 2, 3, 2, 3}), Elements(w));

    LongVector x = Of({1, 2, 3, 4});
    // The pointer leads into the vector's own array, which has to grow here, so the two values
    // must be read before that array is released.
    x.Insert(x.data + 2, 2, 0);
    EXPECT_EQ((std::vector<long>{3, 4, 1, 2, 3, 4}), Elements(x));
    x.Append(x.data, 1);
    EXPECT_EQ(3, x.data[6]);
}

TEST(LongVectorTest, RemovalsResetTheCursor)
{
    LongVector v = Of({1, 2, 3, 4, 5});
    v.Get(4);
    v.RemoveAt(0);
    EXPECT_EQ(0, v.cursor);
    v.Get(3);
    // With one argument this removes by index: 3 stood at index 1 of {2, 3, 4, 5}. The form with
    // two takes index and count, and returns the number removed.
    v.Remove(1);
    EXPECT_EQ((std::vector<long>{2, 4, 5}), Elements(v));
    EXPECT_EQ(0, v.cursor);
    EXPECT_EQ(2, v.Remove(1, 2)) << "i + n = size removes the tail";
    EXPECT_EQ((std::vector<long>{2}), Elements(v));
    EXPECT_EQ(kOutOfRange, Thrown([&] { v.Remove(1, 0); })) << "i = size throws even for n 0";
    EXPECT_EQ(kOutOfRange, Thrown([&] { v.Remove(0, 2); }));
    EXPECT_EQ(kOutOfRange, Thrown([&] { v.Remove(0, -1); }));
    EXPECT_EQ(kOutOfRange, Thrown([&] { v.RemoveAt(1); }));
    EXPECT_EQ(0, v.Remove(0, 0));
    EXPECT_EQ(1, v.size);
}

TEST(LongVectorTest, TruncateBelowTheSizeOnly)
{
    LongVector v = Of({1, 2, 3});
    // The new size must be below the current one, so even keeping the size as it is throws.
    EXPECT_EQ(kOutOfRange, Thrown([&] { v.Truncate(3); }));
    EXPECT_EQ(kOutOfRange, Thrown([&] { v.Truncate(-1); }));
    v.Get(2);
    v.Truncate(0);
    EXPECT_EQ(0, v.size);
    EXPECT_EQ(0, v.cursor);
    // Emptying keeps the array, and the two values appended next fit without growth.
    EXPECT_EQ(4, v.capacity);
    v.Append(Of({1, 2}));
    v.Clear();
    EXPECT_EQ(0, v.size);
    EXPECT_EQ(4, v.capacity);
}

TEST(LongVectorTest, SortsAscendingAsSignedValues)
{
    LongVector v = Of({3, 1, 2, 3, 0});
    v.Sort();
    EXPECT_EQ((std::vector<long>{0, 1, 2, 3, 3}), Elements(v));

    LongVector empty;
    // Sorting no elements must not run into the check that refuses bad ranges.
    empty.Sort();
    EXPECT_EQ(0, empty.size);

    // The extreme values would overflow a comparison made by subtraction.
    LongVector mixed = Of({5, -7, LONG_MAX, LONG_MIN, 0, -7});
    mixed.Sort();
    EXPECT_EQ((std::vector<long>{LONG_MIN, -7, -7, 0, 5, LONG_MAX}), Elements(mixed));

    LongVector part = Of({9, 8, 7, 6, 5});
    // Both bounds are inclusive: 8, 7 and 6 at indexes 1 to 3 are sorted, and 9 and 5 stay. Equal
    // or reversed bounds within the vector leave it alone.
    part.Sort(1, 3);
    EXPECT_EQ((std::vector<long>{9, 6, 7, 8, 5}), Elements(part));
    part.Sort(3, 3);
    part.Sort(4, 1);
    EXPECT_EQ((std::vector<long>{9, 6, 7, 8, 5}), Elements(part));
}

TEST(LongVectorTest, SortRejectsARangeOutsideTheElements)
{
    LongVector v = Of({3, 2, 1});
    // As the upper bound is inclusive, 3 is already past the end of three elements.
    EXPECT_EQ(kOutOfRange, Thrown([&] { v.Sort(0, 3); }));
    EXPECT_EQ(kOutOfRange, Thrown([&] { v.Sort(-1, 2); }));
    EXPECT_EQ((std::vector<long>{3, 2, 1}), Elements(v));
}

// Records how deeply the sort calls itself.
class DepthVector : public LongVector {
public:
    // Counts on the way in and out around the base sort, which reaches this override again for its
    // parts because the call is virtual. It hides the Sort without arguments, so the tests call
    // that one as LongVector::Sort.
    void Sort(int lo, int hi) override
    {
        ++calls;
        ++depth;
        deepest = depth > deepest ? depth : deepest;
        LongVector::Sort(lo, hi);
        --depth;
    }
    int calls = 0;
    int depth = 0;
    int deepest = 0;
};

TEST(LongVectorTest, SortedRunsKeepTheCallsShallow)
{
    const int n = 3000;
    for (bool ascending : {true, false}) {
        DepthVector v;
        for (int i = 0; i < n; ++i)
            v.Append(static_cast<long>(ascending ? i : n - i));
        v.LongVector::Sort();
        // Halving 3000 elements takes about 12 levels, so 13 leaves little slack; splitting off
        // one element at a time would go thousands deep.
        EXPECT_LE(v.deepest, 13) << (ascending ? "ascending" : "descending");
        for (int i = 1; i < n; ++i)
            ASSERT_LE(v.data[i - 1], v.data[i]);
    }
    DepthVector shuffled;
    for (int i = 0; i < 1000; ++i)
        shuffled.Append(static_cast<long>((i * 7919) % 1000));
    shuffled.LongVector::Sort();
    EXPECT_GT(shuffled.calls, 1) << "the parts are sorted through the virtual Sort";
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(i, shuffled.data[i]);
}

TEST(LongVectorTest, GrowthBeyondIntThrowsTheAllocationText)
{
    LongVector v = Of({1, 2});
    long value = 0;
    // The needed size of 1073741825 fits an int but twice that does not. In the insert below, the
    // sum of size and count overflows by itself.
    EXPECT_EQ(kCannotAllocate, Thrown([&] { v.Append(&value, INT_MAX / 2); }));
    // Just one long stands behind the pointer, so the refusal has to come before anything is read
    // from it.
    EXPECT_EQ(kCannotAllocate, Thrown([&] { v.Insert(&value, INT_MAX - 1, 0); }));
    EXPECT_EQ((std::vector<long>{1, 2}), Elements(v));
    EXPECT_EQ(4, v.capacity);
}

TEST(LongVectorTest, MessagesAreTheFixedTexts)
{
    // Compares characters, not addresses, as the expected texts above are separate constants.
    EXPECT_STREQ(kOutOfRange, LongVector::kOutOfRange);
    EXPECT_STREQ(kCannotAllocate, LongVector::kCannotAllocate);
}

}  // namespace
}  // namespace Duskmar
