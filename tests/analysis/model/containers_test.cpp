/*
 * Pins down the ownership and cursor rules of two pointer lists, and the index arithmetic of an
 * array with a chosen lower bound. Tracked elements write their id to a log when they are
 * destroyed, so the log shows which elements a call deleted and in what order. Neither list
 * deletes its elements in its destructor. A test that appends heap objects therefore ends with an
 * explicit deleting call, or the objects would leak.
 */
#include "analysis/model/containers.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace Duskmar {
namespace {

// Records its destruction, so that a test sees which elements a list freed.
struct Tracked {
    Tracked(int id, std::vector<int>* log) : id(id), log(log) { }
    // Writes through the log pointer, so the log has to outlive the element. The tests declare the
    // log first, which makes it the last to be destroyed.
    virtual ~Tracked() { log->push_back(id); }
    int id;
    std::vector<int>* log;
};

// A null element shows up as 0, which is why the tests number their objects from 1.
std::vector<int> Ids(const std::list<Tracked*>& list)
{
    std::vector<int> ids;
    for (const Tracked* t : list)
        ids.push_back(t ? t->id : 0);
    return ids;
}

TEST(AutoPtrList, NewListHasNoCursorAndDeleteAllOnEmptyListDoesNothing)
{
    AutoPtrList<Tracked> list;
    EXPECT_EQ(list.cursor, list.end());
    list.DeleteAll();
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(list.cursor, list.end());
}

TEST(AutoPtrList, AppendTakesTheObjectAndMovesTheCursor)
{
    std::vector<int> log;
    AutoPtrList<Tracked> list;
    std::unique_ptr<Tracked> item(new Tracked(1, &log));
    list.Append(item);
    EXPECT_EQ(item, nullptr);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ((*list.cursor)->id, 1);
    std::unique_ptr<Tracked> second(new Tracked(2, &log));
    list.Append(second);
    EXPECT_EQ((*list.cursor)->id, 2);
    EXPECT_TRUE(log.empty());  // the emptied smart pointers delete nothing
    list.DeleteAll();
}

TEST(AutoPtrList, InsertGoesBeforeTheCursorWhichStays)
{
    std::vector<int> log;
    AutoPtrList<Tracked> list;
    std::unique_ptr<Tracked> a(new Tracked(1, &log));
    std::unique_ptr<Tracked> b(new Tracked(2, &log));
    std::unique_ptr<Tracked> c(new Tracked(3, &log));
    list.Append(a);
    list.Append(b);
    // The second Append left the cursor on b, so c lands between a and b and the order becomes 1,
    // 3, 2.
    list.Insert(c);
    EXPECT_EQ(c, nullptr);
    EXPECT_EQ(Ids(list), (std::vector<int>{1, 3, 2}));
    EXPECT_EQ((*list.cursor)->id, 2);
    list.DeleteAll();
}

TEST(AutoPtrList, DeleteAllDeletesFromLastToFirstAndSkipsNulls)
{
    std::vector<int> log;
    AutoPtrList<Tracked> list;
    for (int id = 1; id <= 3; ++id) {
        std::unique_ptr<Tracked> item(new Tracked(id, &log));
        list.Append(item);
    }
    // An empty smart pointer still adds an element, so the list holds four entries while only
    // three ids can reach the log.
    std::unique_ptr<Tracked> none;
    list.Append(none);
    // Clear deletes the objects too, unlike the clear of std::list, which would only drop the
    // pointers.
    list.Clear();
    EXPECT_EQ(log, (std::vector<int>{3, 2, 1}));
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(list.cursor, list.end());
}

TEST(AutoPtrList, DestructorFreesNodesOnly)
{
    std::vector<int> log;
    // Lives on the stack, so a list that deleted it would corrupt memory. It logs its 7 only when
    // the test function ends, after the check.
    Tracked kept(7, &log);
    {
        AutoPtrList<Tracked> list;
        list.push_back(&kept);
    }
    EXPECT_TRUE(log.empty());
}

TEST(SList, AppendInsertAndDestructionLeaveTheObjectsAlive)
{
    std::vector<int> log;
    Tracked a(1, &log), b(2, &log), c(3, &log);
    {
        SList<Tracked> list;
        EXPECT_EQ(list.cursor, list.end());
        list.Append(&a);
        list.Append(&b);
        EXPECT_EQ(*list.cursor, &b);
        list.Insert(&c);
        EXPECT_EQ(Ids(list), (std::vector<int>{1, 3, 2}));
        EXPECT_EQ(*list.cursor, &b);
    }
    EXPECT_TRUE(log.empty());
}

TEST(SList, AssignSharesThePointersAndCopiesTheCursorPlace)
{
    std::vector<int> log;
    Tracked a(1, &log), b(2, &log), c(3, &log);
    SList<Tracked> source;
    source.Append(&a);
    source.Append(&b);
    source.Append(&c);
    source.cursor = std::next(source.begin());  // on b

    SList<Tracked> copy;
    // Gives the target an element of its own, so that Assign has to replace and not append;
    // appending would give 3, 1, 2, 3.
    copy.Append(&c);
    copy.Assign(source);
    EXPECT_EQ(Ids(copy), (std::vector<int>{1, 2, 3}));
    ASSERT_NE(copy.cursor, copy.end());
    EXPECT_EQ(*copy.cursor, &b);
    // The cursor must be an iterator into the copy's own nodes. One taken over from source could
    // not be reached from copy.begin().
    EXPECT_EQ(std::distance(copy.begin(), copy.cursor), 1);

    SList<Tracked> noCursor;
    SList<Tracked> target;
    target.Append(&a);
    target.Assign(noCursor);
    EXPECT_TRUE(target.empty());
    EXPECT_EQ(target.cursor, target.end());
    EXPECT_TRUE(log.empty());
}

TEST(SList, DeleteAllDeletesTheElements)
{
    std::vector<int> log;
    SList<Tracked> list;
    list.Append(new Tracked(1, &log));
    list.Append(nullptr);
    list.Append(new Tracked(2, &log));
    list.DeleteAll();
    EXPECT_EQ(log, (std::vector<int>{2, 1}));
    EXPECT_TRUE(list.empty());
}

TEST(OffsetArray, BoundsOneToNHoldZeroesAndResizeDiscardsOldValues)
{
    OffsetArray<long> array(1, 4);
    EXPECT_EQ(array.lowerBound, 1);
    ASSERT_EQ(array.Size(), 4u);
    for (int i = 1; i <= 4; ++i)
        EXPECT_EQ(array[i], 0);
    array[1] = 11;
    array[4] = 44;
    // Data() points at the element of the lower bound, so index i is found at Data()[i -
    // lowerBound]: array[4] is Data()[3].
    EXPECT_EQ(array.Data()[0], 11);
    EXPECT_EQ(array.Data()[3], 44);
    EXPECT_EQ(array.UpperBound(), 4);

    array.Resize(1, 6);
    ASSERT_EQ(array.Size(), 6u);
    for (int i = 1; i <= 6; ++i)
        EXPECT_EQ(array[i], 0);
}

TEST(OffsetArray, EmptyRangeAndOtherLowerBounds)
{
    // An upper bound one below the lower one is the empty range: 0 - 1 + 1 = 0 elements.
    OffsetArray<float> empty(1, 0);
    EXPECT_EQ(empty.Size(), 0u);
    EXPECT_FALSE(empty.Covers(1));

    OffsetArray<char> fromZero(0, 0);
    EXPECT_EQ(fromZero.Size(), 1u);
    EXPECT_TRUE(fromZero.Covers(0));
    EXPECT_FALSE(fromZero.Covers(1));

    OffsetArray<int> negative(-2, 2);
    negative[-2] = 5;
    EXPECT_EQ(negative.Data()[0], 5);
    negative.Resize(3, 4);
    EXPECT_EQ(negative.lowerBound, 3);
    EXPECT_EQ(negative[3], 0);
}

}  // namespace
}  // namespace Duskmar
