/*
 * Pins down how String and its free functions behave under GoogleTest: the text, the capacity, the
 * thrown message and whether the array is still the same one. Much of it is table driven: a row
 * pairs a starting text with a small function, and one parameterised body builds the string, runs
 * the function and compares the outcome. The allocation tests share a flag with a replaced array
 * allocator; it is armed after the string under test exists and cleared before the test ends.
 * Expected capacities encode the growth rules, so a change in how storage grows has to be matched
 * in these tables.
 */
#include "lib/text_string.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <ostream>
#include <limits>
#include <memory>
#include <new>
#include <sstream>
#include <string>
#include <vector>

// The library allocates its arrays with the non-throwing array new; this
// replacement lets a test make the next such allocation fail.
namespace {
// One-shot switch read by the replaced allocator below. A test sets it just before the call that
// should fail, because a String built while it is set could use up the failure itself.
bool failNextArray = false;
}

// Replaces the global non-throwing array new for the whole test program, so it also serves
// allocations made inside the library. Requests that are not told to fail are passed on to the
// ordinary array new.
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    if (failNextArray) {
        // Cleared before returning, so one armed flag fails exactly one allocation and later ones
        // succeed again.
        failNextArray = false;
        return nullptr;
    }
    try {
        // Memory from the ordinary array new can be released with plain delete[], which is how
        // Owned and the allocation cases free the arrays they receive.
        return ::operator new[](size);
    } catch (...) {
        // The function is noexcept, so a bad_alloc leaving it would end the program. Callers of
        // the non-throwing form expect a null pointer instead.
        return nullptr;
    }
}

namespace Duskmar {
namespace {

// The three texts are std::string objects so that the comparison with the result of Thrown is by
// content; two const char* values would be compared by address.
const std::string kInvalid = "ERROR: String parameter is invalid";
const std::string kRange = "ERROR: String position is out of range";
const std::string kAlloc = "ERROR: String can not be allocated.";

using Operation = std::function<void(String&)>;

// A string holding text in an array of exactly the given capacity.
String Made(const char* text, int capacity)
{
    // The count constructor reserves one element more than its argument for the NUL, so capacity
    // 10 comes from String(9) and capacity 1 from String(0). Assign never shrinks the array, so
    // the capacity stays as asked provided the text is shorter than it; a longer text would make
    // Assign grow the array.
    String s(capacity - 1);
    s.Assign(text);
    return s;
}

// Takes over an array that the caller must free, such as the result of Duplicate, Left, Mid,
// IntToText or DoubleToText. The returned std::string is built before owner goes out of scope, so
// the chars are copied before delete[] runs. Never pass it s.data, which still belongs to its
// String.
std::string Owned(char* text)
{
    std::unique_ptr<char[]> owner(text);
    return std::string(owner.get());
}

// Runs op and returns the text it threw ("" when nothing was thrown).
std::string Thrown(const std::function<void()>& op)
{
    try {
        op();
    } catch (const char* message) {
        // Just thrown C texts are caught here. An exception of another type passes through and
        // GoogleTest reports it as a failure, so it cannot be mistaken for an expected message.
        return message;
    }
    return "";
}

// Checks the invariants that link the three public members after an operation: there is an array
// even for the empty text, it has room for the NUL, and the NUL stands exactly at length. It is
// called after the text comparison because a stale length or a stray NUL can go unnoticed there.
void ExpectConsistent(const String& s)
{
    // An ASSERT leaves this helper at once, which keeps strlen below from reading through a null
    // pointer. It does not end the calling test.
    ASSERT_NE(s.data, nullptr);
    EXPECT_GE(s.capacity, s.length + 1);
    // Catches both kinds of mismatch: a NUL written too early makes strlen smaller than length,
    // and a missing NUL makes it run on past it.
    EXPECT_EQ(static_cast<int>(std::strlen(s.data)), s.length);
}

// ---- storage rules ----------------------------------------------------------------

struct StorageCase {
    // Becomes part of the test name through the generator given to INSTANTIATE_TEST_SUITE_P, so it
    // must be unique within the table and made of letters and digits, without spaces or dashes.
    const char* name;
    const char* text;
    // Size of the starting array including the NUL, so "abc" needs at least 4. Choosing it exactly
    // full or with spare room decides whether the operation has to grow the array.
    int capacity;
    Operation op;
    const char* expectedText;
    // Also counts the NUL: 4 for "abc" means an exact fit, 8 means spare room was kept or added.
    int expectedCapacity;
};

// GoogleTest finds this overload by argument-dependent lookup when it describes a parameter.
// Without it, a failure would show the raw bytes of the struct.
void PrintTo(const StorageCase& c, std::ostream* out)
{
    *out << c.name;
}

class StorageRules : public ::testing::TestWithParam<StorageCase> { };

TEST_P(StorageRules, TextAndCapacityAfterOperation)
{
    const StorageCase& c = GetParam();
    String s = Made(c.text, c.capacity);
    // Stops the case if the setup did not yield the wanted capacity; otherwise a wrong starting
    // size would be blamed on the operation under test.
    ASSERT_EQ(s.capacity, c.capacity);
    c.op(s);
    EXPECT_EQ(s.AsStdString(), c.expectedText);
    EXPECT_EQ(s.capacity, c.expectedCapacity);
    ExpectConsistent(s);
}

// The capacities follow from the needed length. "123456789x" needs 10, which reaches capacity 10,
// so the array becomes 20; "12345abcd" needs 9 and stays at 10. AppendWith gives 6, not 4, because
// "a1," is measured once as 3 chars; growing separately for '1' and ',' would stop at 4. Exact
// rows end at length + 1. Reserve(n) promises n chars plus the NUL, so Reserve(4) turns 4 into 5
// while Reserve(3) changes nothing. ReplaceFrom drops what follows the new text, "abcd" to "abz",
// whereas Overwrite keeps it, "abcd" to "aXYd".
const StorageCase kStorageCases[] = {
    // growing rule: twice the needed length once it reaches the capacity
    {"AppendCharToEmpty", "", 1, [](String& s) { s.Append('a'); }, "a", 2},
    {"AppendTwoChars", "", 1,
        [](String& s) {
            // The first char needs length 1, which reaches capacity 1, so the array becomes 2. The
            // second needs 2, which reaches 2, so it becomes 4.
            s.Append('a');
            s.Append('b');
        },
        "ab", 4},
    {"AppendReachingCapacity", "123456789", 10, [](String& s) { s.Append('x'); }, "123456789x", 20},
    {"AppendInPlace", "12345", 10, [](String& s) { s.Append("abcd"); }, "12345abcd", 10},
    {"AppendInt", "n", 2, [](String& s) { s.Append(-42); }, "n-42", 8},
    {"AppendDouble", "", 1, [](String& s) { s.Append(2.5); }, "2.5", 6},
    {"AppendString", "ab", 3, [](String& s) { s.Append(String("cd")); }, "abcd", 8},
    {"PlusEqualsChains", "", 1, [](String& s) { (s += "ab") += 7; }, "ab7", 4},
    {"AppendWith", "a", 2, [](String& s) { s.AppendWith(1, ','); }, "a1,", 6},
    {"AppendWord", "a", 8, [](String& s) { s.AppendWord("bc"); }, "abc ", 8},
    {"AppendLine", "", 1, [](String& s) { s.AppendLine('x'); }, "x\n", 4},
    {"AppendNewline", "ab", 3, [](String& s) { s.AppendNewline(); }, "ab\n", 6},
    {"AppendPartText", "", 1, [](String& s) { s.AppendPart("abcdef", 2, 3); }, "cde", 6},
    {"AppendPartTextRest", "", 10, [](String& s) { s.AppendPart("abcdef", 2, 0); }, "cdef", 10},
    {"AppendPartTextAtEnd", "x", 2, [](String& s) { s.AppendPart("abc", 3, 0); }, "x", 2},
    {"AppendPartStringTooMany", "", 10, [](String& s) { s.AppendPart(String("abc"), 1, 9); }, "bc",
        10},
    {"AppendPartFirstN", "", 10, [](String& s) { s.AppendPart("abc", 2); }, "ab", 10},
    {"AppendPartFirstAll", "", 10, [](String& s) { s.AppendPart(String("abc"), 0); }, "abc", 10},
    // the compact appends and assignments fit the array to the text
    {"AppendCompactDouble", "abc", 4, [](String& s) { s.AppendCompact(5.5); }, "abc5.5", 7},
    {"AppendCompactInt", "abc", 4, [](String& s) { s.AppendCompact(42); }, "abc42", 6},
    {"AppendCompactShrinks", "abc", 20, [](String& s) { s.AppendCompact('d'); }, "abcd", 5},
    {"AssignCompactShrinks", "abcdef", 7, [](String& s) { s.AssignCompact("ab"); }, "ab", 3},
    {"AssignCompactGrows", "ab", 3, [](String& s) { s.AssignCompact(String("abcdef")); }, "abcdef",
        7},
    {"AssignCompactDouble", "", 30, [](String& s) { s.AssignCompact(0.25); }, "0.25", 5},
    // exact rule: the needed length plus the NUL, never shrinking
    {"AssignGrowsExactly", "", 4, [](String& s) { s.Assign("abcdef"); }, "abcdef", 7},
    {"AssignKeepsLargerArray", "abcdef", 7, [](String& s) { s.Assign("ab"); }, "ab", 7},
    {"AssignInt", "", 1, [](String& s) { s.Assign(-1234); }, "-1234", 6},
    {"AssignDouble", "", 1, [](String& s) { s.Assign(0.001); }, "0.001", 6},
    {"AssignCharGivesTwo", "", 1, [](String& s) { s.Assign('q'); }, "q", 2},
    {"AssignBuffer", "", 1, [](String& s) { s.Assign("abcdef", 3); }, "abc", 4},
    {"CopyAssignment", "", 1, [](String& s) { s = String("abcd"); }, "abcd", 5},
    {"AssignRight", "", 1, [](String& s) { s.AssignRight("abcdef", 2); }, "ef", 3},
    {"AssignRightAll", "", 1, [](String& s) { s.AssignRight(String("abc"), 0); }, "abc", 4},
    {"AssignFrom", "", 1, [](String& s) { s.AssignFrom("abcdef", 4); }, "ef", 3},
    {"AssignFromEnd", "xy", 3, [](String& s) { s.AssignFrom(String("abc"), 3); }, "", 3},
    {"AssignMidString", "", 1, [](String& s) { s.AssignMid(String("abcdef"), 1, 3); }, "bcd", 4},
    {"AssignMidStringZero", "xy", 3, [](String& s) { s.AssignMid(String("abc"), 1, 0); }, "", 3},
    {"AssignMidStringLong", "", 1, [](String& s) { s.AssignMid(String("abc"), 1, 10); }, "bc", 3},
    {"AssignMidBytes", "", 1, [](String& s) { s.AssignMid("abcdef", 2, 2); }, "cd", 3},
    {"AssignLeftZeroIsAll", "", 1, [](String& s) { s.AssignLeft("abc", 0); }, "abc", 4},
    {"AssignLeft", "", 1, [](String& s) { s.AssignLeft(String("abc"), 2); }, "ab", 3},
    // growing rule for the assignments that add a separator
    {"AssignWith", "", 1, [](String& s) { s.AssignWith("abc", ':'); }, "abc:", 8},
    {"AssignWordInt", "zzzzzz", 10, [](String& s) { s.AssignWord(12); }, "12 ", 10},
    {"FillGrows", "", 1, [](String& s) { s.Fill('x', 5); }, "xxxxx", 10},
    {"FillInPlace", "abcdef", 10, [](String& s) { s.Fill('-', 2); }, "--", 10},
    {"FillEveryChar", "abc", 4, [](String& s) { s.Fill('z'); }, "zzz", 4},
    {"AssignHexPrefixCounts", "", 1, [](String& s) { s.AssignHex(255, 4, true); }, "0x00FF", 12},
    // writing into or beside the text
    {"Prepend", "cd", 3, [](String& s) { s.Prepend("ab"); }, "abcd", 8},
    {"PrependChar", "bc", 10, [](String& s) { s.Prepend('a'); }, "abc", 10},
    {"InsertChar", "ab", 3, [](String& s) { s.Insert('x', 1); }, "axb", 6},
    {"InsertAtEnd", "ab", 10, [](String& s) { s.Insert(String("cd"), 2); }, "abcd", 10},
    {"ReplaceFromInPlace", "abcd", 5, [](String& s) { s.ReplaceFrom("XYZ", 1); }, "aXYZ", 5},
    {"ReplaceFromIntGrows", "abcd", 5, [](String& s) { s.ReplaceFrom(12, 4); }, "abcd12", 12},
    {"ReplaceFromDouble", "abcd", 5, [](String& s) { s.ReplaceFrom(1.5, 0); }, "1.5", 5},
    {"ReplaceFromChar", "abcd", 5, [](String& s) { s.ReplaceFrom('z', 2); }, "abz", 5},
    {"OverwriteExtends", "abcd", 5, [](String& s) { s.Overwrite("XY", 3); }, "abcXY", 10},
    {"OverwriteCounted", "abcd", 5, [](String& s) { s.Overwrite("XYZ", 1, 2); }, "aXYd", 5},
    {"OverwriteStringInside", "abcdef", 7, [](String& s) { s.Overwrite(String("XY"), 2); },
        "abXYef", 7},
    // storage forms
    {"ReserveGrows", "abc", 4, [](String& s) { s.Reserve(5); }, "abc", 6},
    {"ReserveAtCapacity", "abc", 4, [](String& s) { s.Reserve(4); }, "abc", 5},
    {"ReserveBelowCapacity", "abc", 4, [](String& s) { s.Reserve(3); }, "abc", 4},
    {"SetCapacityCuts", "abcdef", 7, [](String& s) { s.SetCapacity(3); }, "ab", 3},
    {"SetCapacityGrows", "abc", 4, [](String& s) { s.SetCapacity(10); }, "abc", 10},
    {"CompactShrinks", "abc", 21, [](String& s) { s.Compact(); }, "abc", 4},
    {"CompactNeverGrows", "abc", 4, [](String& s) { s.Compact(); }, "abc", 4},
    {"ClearKeepsArray", "abc", 8, [](String& s) { s.Clear(); }, "", 8},
    // removing keeps the array
    {"Chop", "abcdef", 7, [](String& s) { s.Chop(2); }, "abcd", 7},
    {"ChopMore", "abc", 4, [](String& s) { s.Chop(10); }, "", 4},
    {"ChopLeft", "abcdef", 7, [](String& s) { s.ChopLeft(4); }, "ef", 7},
    {"ChopLeftMore", "abc", 4, [](String& s) { s.ChopLeft(5); }, "", 4},
    {"Truncate", "abcdef", 7, [](String& s) { s.Truncate(2); }, "ab", 7},
    {"EraseCounted", "abcdef", 7, [](String& s) { s.Erase(1, 2); }, "adef", 7},
    {"EraseToEnd", "abcdef", 7, [](String& s) { s.Erase(2, 100); }, "ab", 7},
    {"EraseOne", "abcdef", 7, [](String& s) { s.Erase(5); }, "abcde", 7},
    {"Trim", " \t ab c\n ", 12, [](String& s) { s.Trim(); }, "ab c", 12},
    {"TrimLeft", "  ab ", 6, [](String& s) { s.TrimLeft(); }, "ab ", 6},
    {"TrimRight", "  ab \r\n", 8, [](String& s) { s.TrimRight(); }, "  ab", 8},
    {"TrimAllWhite", " \t\n", 4, [](String& s) { s.Trim(); }, "", 4},
    // chars and conversions
    {"SetAt", "abc", 4, [](String& s) { s.SetAt('X', 2); }, "abX", 4},
    {"ToUpper", "aBc1-", 6, [](String& s) { s.ToUpper(); }, "ABC1-", 6},
    {"ToLower", "AbC1-", 6, [](String& s) { s.ToLower(); }, "abc1-", 6},
    {"Reverse", "abcd", 5, [](String& s) { s.Reverse(); }, "dcba", 5},
    {"ReverseOdd", "abc", 4, [](String& s) { s.Reverse(); }, "cba", 4},
};

// The generator names each case after its row, giving names such as
// String/StorageRules.TextAndCapacityAfterOperation/Chop that can be picked with a test filter.
INSTANTIATE_TEST_SUITE_P(String, StorageRules, ::testing::ValuesIn(kStorageCases),
    [](const ::testing::TestParamInfo<StorageCase>& info) { return info.param.name; });

// Covers the array size chosen by each constructor. A count reserves room without adding text, so
// String(7) is empty with capacity 8, and a negative count is treated like zero. The others fit
// the array to the text: 42 followed by " reads" is 8 chars, so the capacity is 9.
TEST(StringConstruction, CapacitiesOfEachConstructor)
{
    struct Case {
        const char* name;
        // A factory rather than a finished String, so that construction runs inside the loop and
        // under the trace that names the case.
        std::function<String()> make;
        const char* text;
        int capacity;
    };
    const Case cases[] = {
        {"default", [] { return String(); }, "", 1},
        {"count", [] { return String(7); }, "", 8},
        {"negative count", [] { return String(-5); }, "", 1},
        {"char", [] { return String('c'); }, "c", 2},
        {"C text", [] { return String("abc"); }, "abc", 4},
        {"repeated char", [] { return String('c', 3); }, "ccc", 4},
        {"no repeated char", [] { return String('c', 0); }, "", 1},
        {"int and suffix", [] { return String(42, String(" reads")); }, "42 reads", 9},
        {"double and suffix", [] { return String(2.5, String("x")); }, "2.5x", 5},
        {"std::string", [] { return String(std::string("hello")); }, "hello", 6},
    };
    for (const Case& c : cases) {
        // Adds the case name to a failure message from this pass of the loop. Names here may
        // contain spaces because they are not test names.
        SCOPED_TRACE(c.name);
        const String s = c.make();
        EXPECT_EQ(s.AsStdString(), c.text);
        EXPECT_EQ(s.capacity, c.capacity);
        ExpectConsistent(s);
    }
}

// A copy takes over the spare room as well as the text: three chars in an array of 21 are copied
// into another array of 21. Changing the original afterwards shows that the two do not share
// storage.
TEST(StringConstruction, CopyIsDeepAndKeepsCapacity)
{
    String original = Made("abc", 21);
    String copy(original);
    EXPECT_EQ(copy.capacity, 21);
    EXPECT_NE(copy.data, original.data);
    original.SetAt('X', 0);
    EXPECT_EQ(copy.AsStdString(), "abc");
}

// Each call hands back a fresh array that the caller frees, here through Owned. Zero means
// different things: Left(0) is empty, while Mid(2, 0) runs to the end and gives "cdef". The
// assigning forms do the opposite in the table above, where AssignLeft with 0 takes the whole text
// and AssignMid on a String with 0 takes nothing. Counts beyond the end are cut, so Mid(5, 9)
// gives "f".
TEST(StringConstruction, DuplicateLeftAndMidAreNewArrays)
{
    const String s("abcdef");
    EXPECT_EQ(Owned(s.Duplicate()), "abcdef");
    EXPECT_EQ(Owned(s.Left(0)), "");
    EXPECT_EQ(Owned(s.Left(2)), "ab");
    EXPECT_EQ(Owned(s.Left(99)), "abcdef");
    EXPECT_EQ(Owned(s.Mid(2, 0)), "cdef");
    EXPECT_EQ(Owned(s.Mid(2, 3)), "cde");
    EXPECT_EQ(Owned(s.Mid(5, 9)), "f");
}

TEST(StringConstruction, AsStdStringHoldsTheWholeText)
{
    EXPECT_EQ(String().AsStdString(), "");
    EXPECT_EQ(String("ab cd\n").AsStdString(), "ab cd\n");
    String grown("ab");
    // Creates spare room after the text, so the next check shows that the conversion stops at the
    // length and does not take in the unused part of the array.
    grown.Reserve(64);
    EXPECT_EQ(grown.AsStdString(), "ab");
}

// The arguments are the count first and then, in the longer form, the position. A count of 0 means
// the rest of the text, and a count past the end is cut to what is there.
TEST(StringConstruction, CopyToWithAndWithoutNul)
{
    const String s("abcdef");
    char buffer[16];
    // A known filler makes it visible whether a NUL was written: after copying 3 chars without
    // one, the fourth must still be '#'.
    std::memset(buffer, '#', sizeof buffer);
    s.CopyTo(buffer, 3, false);
    EXPECT_EQ(std::string(buffer, 4), "abc#");
    s.CopyTo(buffer, 0, true);
    EXPECT_STREQ(buffer, "abcdef");
    // Two chars starting at index 3, so "de". Reading the arguments as position then count would
    // give "cde".
    s.CopyTo(buffer, 2, 3, true);
    EXPECT_STREQ(buffer, "de");
    s.CopyTo(buffer, 0, 4, true);
    EXPECT_STREQ(buffer, "ef");
    // From index 1 there are five chars left, so the count of 50 is reduced to 5. The buffer still
    // needs room for those and the NUL.
    s.CopyTo(buffer, 50, 1, true);
    EXPECT_STREQ(buffer, "bcdef");
}

TEST(StringFreeFunctions, ConcatenationSizesExactly)
{
    struct Case {
        const char* name;
        std::function<String()> make;
        const char* text;
    };
    // The large capacity is deliberate input: results must be sized from the lengths, so "abab"
    // has capacity 5 even though both operands have 30. The lambdas below hold ab by reference, so
    // it has to be declared before them and outlive the loop.
    const String ab = Made("ab", 30);
    const Case cases[] = {
        {"char+String", [&] { return 'x' + ab; }, "xab"},
        {"text+String", [&] { return "xy" + ab; }, "xyab"},
        {"String+int", [&] { return ab + -12; }, "ab-12"},
        {"String+char", [&] { return ab + 'c'; }, "abc"},
        {"String+text", [&] { return ab + "cd"; }, "abcd"},
        {"String+String", [&] { return ab + ab; }, "abab"},
        {"String+double", [&] { return ab + 0.5; }, "ab0.5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const String s = c.make();
        EXPECT_EQ(s.AsStdString(), c.text);
        EXPECT_EQ(s.capacity, s.length + 1);
    }
}

// Chaining a char after the String shows that the operator returns the stream, and the exact match
// shows that no NUL or padding is written.
TEST(StringFreeFunctions, StreamOutputWritesText)
{
    std::ostringstream out;
    out << String("ab c") << '|';
    EXPECT_EQ(out.str(), "ab c|");
}

// ---- positions, counts and their messages ----------------------------------------

struct ErrorCase {
    // Used as the test name in two suites, so it must be unique within its own table and contain
    // no spaces or punctuation.
    const char* name;
    const char* text;
    std::function<void(String&)> op;
    // The exact text expected from Thrown. An operation that throws nothing yields "", which
    // matches none of the three messages.
    std::string message;
};

void PrintTo(const ErrorCase& c, std::ostream* out)
{
    *out << c.name;
}

class StringErrors : public ::testing::TestWithParam<ErrorCase> { };

// Checks that bad arguments are rejected before anything is changed: same text, same capacity and
// the same array, not an equal copy of it.
TEST_P(StringErrors, ThrowsItsTextAndLeavesTheStringUnchanged)
{
    const ErrorCase& c = GetParam();
    // Room for 16 is more than any text in the table needs, so an unchanged capacity also shows
    // that the operation did not refit the array before throwing.
    String s = Made(c.text, 16);
    const char* array = s.data;
    EXPECT_EQ(Thrown([&] { c.op(s); }), c.message);
    EXPECT_EQ(s.AsStdString(), c.text);
    EXPECT_EQ(s.capacity, 16);
    EXPECT_EQ(s.data, array);
}

// Target for the CopyTo rows. It lives outside the lambdas so they need no captures.
char scratch[64];

// Several rows fix the order of the checks: Erase(9, -1) on "abc" has a bad position and a bad
// count and must report the count. The limit for a position differs too. Insert and ReplaceFrom
// accept a position equal to the length, since text can be added there, so they fail from 4 on
// "abc"; Erase, Overwrite, Truncate, At and MatchAt need an existing char and fail at 3.
// AppendPart accepts the length for a C text but not for a String. In the last row the needed
// 1073741824 doubles to 2147483648, one more than INT_MAX.
const ErrorCase kErrorCases[] = {
    {"EraseAtLength", "abcdef", [](String& s) { s.Erase(6, 1); }, kRange},
    {"EraseCountBeforePosition", "abc", [](String& s) { s.Erase(9, -1); }, kInvalid},
    {"EraseOneAtLength", "abc", [](String& s) { s.Erase(3); }, kRange},
    {"EraseNegativePosition", "abc", [](String& s) { s.Erase(-1, 1); }, kRange},
    {"AppendPartStringAtLength", "", [](String& s) { s.AppendPart(String("abc"), 3, 0); }, kRange},
    {"AppendPartTextPastEnd", "", [](String& s) { s.AppendPart("abc", 4, 0); }, kRange},
    {"AppendPartNegativeCountFirst", "", [](String& s) { s.AppendPart("abc", 9, -1); }, kInvalid},
    {"AppendPartStringNegativeCount", "", [](String& s) { s.AppendPart(String("abc"), 9, -1); },
        kInvalid},
    {"AppendPartFirstNegative", "", [](String& s) { s.AppendPart("abc", -1); }, kInvalid},
    {"AppendPartStringFirstNegative", "", [](String& s) { s.AppendPart(String("abc"), -2); },
        kInvalid},
    {"AssignBufferNegative", "x", [](String& s) { s.Assign("abc", -1); }, kInvalid},
    {"AssignRightNegative", "x", [](String& s) { s.AssignRight("abc", -1); }, kInvalid},
    {"AssignRightStringNegative", "x", [](String& s) { s.AssignRight(String("abc"), -1); },
        kInvalid},
    {"AssignFromPastEnd", "x", [](String& s) { s.AssignFrom("abc", 4); }, kRange},
    {"AssignFromStringNegative", "x", [](String& s) { s.AssignFrom(String("abc"), -1); }, kRange},
    {"AssignMidPastEnd", "x", [](String& s) { s.AssignMid(String("abc"), 4, 1); }, kRange},
    {"AssignMidCountFirst", "x", [](String& s) { s.AssignMid(String("abc"), 9, -1); }, kInvalid},
    {"AssignMidBytesNegative", "x", [](String& s) { s.AssignMid("abc", 0, -1); }, kInvalid},
    {"AssignLeftNegative", "x", [](String& s) { s.AssignLeft("abc", -1); }, kInvalid},
    {"AssignLeftStringNegative", "x", [](String& s) { s.AssignLeft(String("abc"), -1); }, kInvalid},
    {"InsertPastEnd", "abc", [](String& s) { s.Insert('x', 4); }, kRange},
    {"InsertNegative", "abc", [](String& s) { s.Insert("x", -1); }, kRange},
    {"InsertStringPastEnd", "abc", [](String& s) { s.Insert(String("x"), 4); }, kRange},
    {"ReplaceFromPastEnd", "abc", [](String& s) { s.ReplaceFrom("x", 4); }, kRange},
    {"ReplaceFromIntNegative", "abc", [](String& s) { s.ReplaceFrom(5, -1); }, kRange},
    {"OverwriteAtLength", "abc", [](String& s) { s.Overwrite("x", 3); }, kRange},
    {"OverwriteCountedNegative", "abc", [](String& s) { s.Overwrite(String("x"), -1, 1); }, kRange},
    {"OverwriteEmptyString", "", [](String& s) { s.Overwrite("x", 0); }, kRange},
    {"ChopNegative", "abc", [](String& s) { s.Chop(-1); }, kInvalid},
    {"ChopLeftNegative", "abc", [](String& s) { s.ChopLeft(-1); }, kInvalid},
    {"TruncateAtLength", "abc", [](String& s) { s.Truncate(3); }, kRange},
    {"TruncateEmpty", "", [](String& s) { s.Truncate(0); }, kRange},
    {"TruncateNegative", "abc", [](String& s) { s.Truncate(-1); }, kRange},
    {"AtLength", "abc", [](String& s) { s.At(3); }, kRange},
    {"AtNegative", "abc", [](String& s) { s.At(-1); }, kRange},
    {"SetAtLength", "abc", [](String& s) { s.SetAt('x', 3); }, kRange},
    {"CharIsLength", "abc", [](String& s) { s.CharIs('x', 3); }, kRange},
    {"MatchAtLength", "abc", [](String& s) { s.MatchAt("c", 3); }, kRange},
    {"MatchAtEmptyString", "", [](String& s) { s.MatchAt(String(""), 0); }, kRange},
    {"CopyToNegative", "abc", [](String& s) { s.CopyTo(scratch, -1, true); }, kInvalid},
    {"CopyToCountFirst", "abc", [](String& s) { s.CopyTo(scratch, -1, 99, true); }, kInvalid},
    {"CopyToPastEnd", "abc", [](String& s) { s.CopyTo(scratch, 1, 3, true); }, kRange},
    {"LeftNegative", "abc", [](String& s) { s.Left(-1); }, kInvalid},
    {"MidCountFirst", "abc", [](String& s) { s.Mid(-1, -1); }, kInvalid},
    {"MidPastEnd", "abc", [](String& s) { s.Mid(3, 1); }, kRange},
    {"FormattedNegativeWidth", "abc", [](String& s) { s.AssignFormatted(1, -1, ""); }, kInvalid},
    {"AppendFormattedNegativeWidth", "abc", [](String& s) { s.AppendFormatted("x", -1, "JR"); },
        kInvalid},
    {"ReserveBeyondInt", "abc", [](String& s) { s.Reserve(INT_MAX); }, kAlloc},
    // The doubled size of a growth past half the int range cannot be held.
    {"GrowthOverflowsInt", "abc", [](String& s) { s.Fill('x', INT_MAX / 2 + 1); }, kAlloc},
};

INSTANTIATE_TEST_SUITE_P(String, StringErrors, ::testing::ValuesIn(kErrorCases),
    [](const ::testing::TestParamInfo<ErrorCase>& info) { return info.param.name; });

// The rows above act on an existing string, so the constructor gets a test of its own. The extra
// element for the NUL would take the array size one past INT_MAX.
TEST(StringErrors, ConstructorBeyondIntThrowsAllocation)
{
    EXPECT_EQ(Thrown([] { String s(INT_MAX); }), kAlloc);
}

// ---- allocation failure ---------------------------------------------------------------

class FailedAllocation : public ::testing::TestWithParam<ErrorCase> { };

// Checks that a failed allocation throws the allocation message and leaves the string as it was.
// This requires an operation to obtain its new array before it releases or overwrites the old one.
TEST_P(FailedAllocation, ThrowsAndKeepsTheOldArray)
{
    const ErrorCase& c = GetParam();
    // An exactly full array, 4 for "abc", so that longer results cannot fit without a new
    // allocation.
    String s = Made(c.text, static_cast<int>(std::strlen(c.text)) + 1);
    const int capacity = s.capacity;
    // Kept just for comparing addresses; if an operation had replaced the array, this pointer must
    // not be read through.
    const char* array = s.data;
    // Armed after Made has finished, since building the string allocates as well.
    failNextArray = true;
    const std::string message = Thrown([&] { c.op(s); });
    // Disarms the flag in case the operation allocated nothing; otherwise the leftover failure
    // would hit whichever test allocates next.
    failNextArray = false;
    EXPECT_EQ(message, kAlloc);
    EXPECT_EQ(s.data, array);
    EXPECT_EQ(s.AsStdString(), c.text);
    EXPECT_EQ(s.capacity, capacity);
}

// Shrinking is covered as well as growing: AssignCompact("a") and SetCapacity(2) need a smaller
// array and so must allocate. Whichever array an operation asks for first is the one that fails,
// including one that holds the text of a number. The rows for Duplicate and Left free their result
// so that nothing leaks if no exception arrives.
const ErrorCase kAllocationCases[] = {
    {"Append", "abc", [](String& s) { s.Append("def"); }, kAlloc},
    {"AppendSelf", "abc", [](String& s) { s.Append(s); }, kAlloc},
    {"AppendCompact", "abc", [](String& s) { s.AppendCompact(1); }, kAlloc},
    {"Assign", "abc", [](String& s) { s.Assign("abcdef"); }, kAlloc},
    {"AssignCompact", "abc", [](String& s) { s.AssignCompact("a"); }, kAlloc},
    {"CopyAssignment", "abc",
        [](String& s) {
            static const String six("abcdef");
            s = six;
        },
        kAlloc},
    {"AssignWith", "abc", [](String& s) { s.AssignWith("abc", ';'); }, kAlloc},
    {"Fill", "abc", [](String& s) { s.Fill('x', 9); }, kAlloc},
    {"AssignHex", "abc", [](String& s) { s.AssignHex(65535, 1, true); }, kAlloc},
    {"Prepend", "abc", [](String& s) { s.Prepend('x'); }, kAlloc},
    {"Insert", "abc", [](String& s) { s.Insert(s, 1); }, kAlloc},
    {"ReplaceFrom", "abc", [](String& s) { s.ReplaceFrom(2.5, 3); }, kAlloc},
    {"Overwrite", "abc", [](String& s) { s.Overwrite("xyz", 2); }, kAlloc},
    {"Reserve", "abc", [](String& s) { s.Reserve(10); }, kAlloc},
    {"SetCapacity", "abc", [](String& s) { s.SetCapacity(2); }, kAlloc},
    {"Duplicate", "abc", [](String& s) { delete[] s.Duplicate(); }, kAlloc},
    {"Left", "abc", [](String& s) { delete[] s.Left(1); }, kAlloc},
    {"AssignFormatted", "abc", [](String& s) { s.AssignFormatted(1.5, 8, "JR"); }, kAlloc},
    {"AppendFormatted", "abc", [](String& s) { s.AppendFormatted("ab", 4, ""); }, kAlloc},
    {"PadToLeft", "abc", [](String& s) { s.PadTo(6, true); }, kAlloc},
    {"PadToRight", "abc", [](String& s) { s.PadTo(6, false); }, kAlloc},
};

INSTANTIATE_TEST_SUITE_P(String, FailedAllocation, ::testing::ValuesIn(kAllocationCases),
    [](const ::testing::TestParamInfo<ErrorCase>& info) { return info.param.name; });

// These free functions have no String whose state could be checked, so the message alone is
// compared.
TEST(FailedAllocationOfTexts, IntAndDoubleTextsThrowTheMessage)
{
    failNextArray = true;
    EXPECT_EQ(Thrown([] { delete[] IntToText(5); }), kAlloc);
    // Armed again because the first failure has already cleared the flag.
    failNextArray = true;
    EXPECT_EQ(Thrown([] { delete[] DoubleToText(5.0); }), kAlloc);
    // Keeps a failure that was not used up from reaching a later test.
    failNextArray = false;
}

// ---- operations whose source is the string itself ---------------------------------------

struct SelfCase {
    const char* name;
    int capacity;  // 4 makes the operation grow the array, 32 keeps it
    // Receives the one string and uses it, or a pointer into its array, as the source too.
    Operation op;
    const char* expected;
};

void PrintTo(const SelfCase& c, std::ostream* out)
{
    *out << c.name;
}

class SelfSource : public ::testing::TestWithParam<SelfCase> { };

// Passing a string to its own member is risky in two ways. When the array grows, the source lies
// in the old array, which must not be freed before it is read; when it does not grow, moving the
// text can overwrite the source. That is why many operations appear with both capacities.
TEST_P(SelfSource, ReadsTheSourceBeforeChangingStorage)
{
    const SelfCase& c = GetParam();
    String s = Made("abc", c.capacity);
    c.op(s);
    EXPECT_EQ(s.AsStdString(), c.expected);
    ExpectConsistent(s);
}

// InsertOwnTailInPlace shows the second danger. The source at index 2 of "abc" is "c" and goes in
// at index 1, giving "acbc"; shifting first would leave "abbc" in the array, so a late read at
// index 2 would fetch 'b'. In OverwriteInPlace a plain forward copy from index 0 to 1 would repeat
// 'a' instead of giving "aabc". In the last row the text is widened to 4 with its one space in
// front, so "abc" is followed by " abc".
const SelfCase kSelfCases[] = {
    {"AppendGrowing", 4, [](String& s) { s.Append(s); }, "abcabc"},
    {"AppendInPlace", 32, [](String& s) { s.Append(s); }, "abcabc"},
    {"AppendWith", 4, [](String& s) { s.AppendWith(s, '|'); }, "abcabc|"},
    {"AppendCompact", 32, [](String& s) { s.AppendCompact(s); }, "abcabc"},
    {"AppendPartOfSelf", 4, [](String& s) { s.AppendPart(s, 1, 1); }, "abcb"},
    {"AppendOwnTail", 4, [](String& s) { s.Append(s.data + 1); }, "abcbc"},
    {"PrependGrowing", 4, [](String& s) { s.Prepend(s); }, "abcabc"},
    {"PrependInPlace", 32, [](String& s) { s.Prepend(s); }, "abcabc"},
    {"PrependOwnTailInPlace", 32, [](String& s) { s.Prepend(s.data + 1); }, "bcabc"},
    {"InsertGrowing", 4, [](String& s) { s.Insert(s, 1); }, "aabcbc"},
    {"InsertInPlace", 32, [](String& s) { s.Insert(s, 1); }, "aabcbc"},
    {"InsertOwnTailInPlace", 32, [](String& s) { s.Insert(s.data + 2, 1); }, "acbc"},
    {"ReplaceFromGrowing", 4, [](String& s) { s.ReplaceFrom(s, 2); }, "ababc"},
    {"ReplaceFromInPlace", 32, [](String& s) { s.ReplaceFrom(s, 1); }, "aabc"},
    {"OverwriteGrowing", 4, [](String& s) { s.Overwrite(s, 2); }, "ababc"},
    {"OverwriteInPlace", 32, [](String& s) { s.Overwrite(s, 1); }, "aabc"},
    {"CopyAssignSelf", 4, [](String& s) { s = s; }, "abc"},
    {"AssignCompactSelf", 32, [](String& s) { s.AssignCompact(s); }, "abc"},
    {"AssignFromSelf", 4, [](String& s) { s.AssignFrom(s, 1); }, "bc"},
    {"AssignRightSelf", 4, [](String& s) { s.AssignRight(s, 2); }, "bc"},
    {"AssignMidSelf", 4, [](String& s) { s.AssignMid(s, 1, 1); }, "b"},
    {"AssignLeftSelf", 4, [](String& s) { s.AssignLeft(s, 2); }, "ab"},
    {"AssignWithSelfGrowing", 4, [](String& s) { s.AssignWith(s, '!'); }, "abc!"},
    {"AssignOwnTail", 4, [](String& s) { s.Assign(s.data + 1); }, "bc"},
    {"AssignFormattedSelf", 4, [](String& s) { s.AssignFormatted(s, 6, "JR"); }, "   abc"},
    {"AppendFormattedSelf", 4, [](String& s) { s.AppendFormatted(s, 4, "JC"); }, "abc abc"},
};

INSTANTIATE_TEST_SUITE_P(String, SelfSource, ::testing::ValuesIn(kSelfCases),
    [](const ::testing::TestParamInfo<SelfCase>& info) { return info.param.name; });

// Equal text is not enough here: the address must stay the same, so neither form may rebuild the
// array. The capacity of 4 already fits "abc" exactly, which leaves AssignCompact nothing to
// shrink.
TEST(SelfSource, SelfAssignmentKeepsTheArray)
{
    String s = Made("abc", 4);
    const char* array = s.data;
    String& alias = s;
    s = alias;
    EXPECT_EQ(s.data, array);
    s.AssignCompact(alias);
    EXPECT_EQ(s.data, array);
    EXPECT_EQ(s.AsStdString(), "abc");
}

// ---- comparing and searching ---------------------------------------------------------------

struct SearchCase {
    const char* name;
    const char* text;
    // Returns long so that one table can hold true or false as 1 or 0, an index, a char code as in
    // the row At, and the combined value from WithPos.
    std::function<long(const String&)> query;
    long expected;
};

void PrintTo(const SearchCase& c, std::ostream* out)
{
    *out << c.name;
}

class StringSearches : public ::testing::TestWithParam<SearchCase> { };

TEST_P(StringSearches, Result)
{
    const SearchCase& c = GetParam();
    // Built const, so these rows can only call members that promise not to change the string.
    const String s(c.text);
    EXPECT_EQ(c.query(s), c.expected);
}

// Runs a Find-like member with a position in and out: the result and
// the position come back as result * 100 + position.
long WithPos(int pos, const std::function<bool(int&)>& find)
{
    // The call must finish before pos is read, because find changes it through the reference.
    // Written as one sum, the two operands could be evaluated in either order.
    const bool found = find(pos);
    // A hit at index 3 gives 103, and a miss from 6 gives 6, which also proves that a failed
    // search left the position alone. The coding is unambiguous as long as positions stay below
    // 100, so the texts must be short.
    return (found ? 100 : 0) + pos;
}

// Empty texts and whole matches are not treated alike. StartsWith accepts the whole text, but
// EndsWith wants an ending shorter than the text, so "abc" does not end with "abc" and "" does not
// end with "". Contains("") is false although IndexOf("") is 0, and LastIndexOf("") is the last
// index, 5 for "banana". A start of -1 makes Find fail, while FindLast takes it as the end of the
// text. The start of FindLast is included: from 3 it finds the 'a' at 3.
const SearchCase kSearchCases[] = {
    {"StartsWithChar", "abc", [](const String& s) { return s.StartsWith('a'); }, 1},
    {"StartsWithCharEmpty", "", [](const String& s) { return s.StartsWith('\0'); }, 0},
    {"StartsWithWhole", "abc", [](const String& s) { return s.StartsWith("abc"); }, 1},
    {"StartsWithLonger", "abc", [](const String& s) { return s.StartsWith(String("abcd")); }, 0},
    {"StartsWithEmpty", "", [](const String& s) { return s.StartsWith(""); }, 1},
    {"EndsWithWholeIsFalse", "abc", [](const String& s) { return s.EndsWith("abc"); }, 0},
    {"EndsWithTail", "xabc", [](const String& s) { return s.EndsWith(String("abc")); }, 1},
    {"EndsWithEmptyText", "x", [](const String& s) { return s.EndsWith(""); }, 1},
    {"EndsWithEmptyOnEmpty", "", [](const String& s) { return s.EndsWith(""); }, 0},
    {"EndsWithChar", "abc", [](const String& s) { return s.EndsWith('c'); }, 1},
    {"EndsWithCharEmpty", "", [](const String& s) { return s.EndsWith('c'); }, 0},
    {"EndsWithNewline", "ab\n", [](const String& s) { return s.EndsWithNewline(); }, 1},
    {"EndsWithNewlineNot", "ab\r", [](const String& s) { return s.EndsWithNewline(); }, 0},
    {"MatchAt", "abcd", [](const String& s) { return s.MatchAt("cd", 2); }, 1},
    {"MatchAtPastRest", "abcd", [](const String& s) { return s.MatchAt(String("cde"), 2); }, 0},
    {"MatchAtMismatch", "abcd", [](const String& s) { return s.MatchAt("bd", 1); }, 0},
    {"ContainsChar", "abc", [](const String& s) { return s.Contains('b'); }, 1},
    {"ContainsNul", "abc", [](const String& s) { return s.Contains('\0'); }, 0},
    {"ContainsText", "abc", [](const String& s) { return s.Contains("bc"); }, 1},
    {"ContainsEmpty", "abc", [](const String& s) { return s.Contains(String("")); }, 0},
    {"ContainsMissing", "abc", [](const String& s) { return s.Contains("ca"); }, 0},
    {"IsIn", "bc", [](const String& s) { return s.IsIn("abcd"); }, 1},
    {"IsInNot", "bd", [](const String& s) { return s.IsIn("abcd"); }, 0},
    {"EmptyIsInAll", "", [](const String& s) { return s.IsIn(""); }, 1},
    {"FindCharFromPos", "banana",
        [](const String& s) { return WithPos(2, [&](int& p) { return s.Find('a', p); }); }, 103},
    {"FindCharNone", "banana",
        [](const String& s) { return WithPos(0, [&](int& p) { return s.Find('z', p); }); }, 0},
    {"FindPosAtLength", "banana",
        [](const String& s) { return WithPos(6, [&](int& p) { return s.Find('a', p); }); }, 6},
    {"FindNegativePos", "banana",
        [](const String& s) { return WithPos(-1, [&](int& p) { return s.Find("an", p); }); }, -1},
    {"FindText", "banana",
        [](const String& s) { return WithPos(2, [&](int& p) { return s.Find("an", p); }); }, 103},
    {"FindTextNone", "banana",
        [](const String& s) { return WithPos(4, [&](int& p) { return s.Find(String("an"), p); }); },
        4},
    {"FindOnEmpty", "",
        [](const String& s) { return WithPos(0, [&](int& p) { return s.Find('a', p); }); }, 0},
    {"IndexOfChar", "banana", [](const String& s) { return s.IndexOf('n'); }, 2},
    {"IndexOfCharNone", "banana", [](const String& s) { return s.IndexOf('z'); }, -1},
    {"IndexOfText", "banana", [](const String& s) { return s.IndexOf("nan"); }, 2},
    {"IndexOfEmpty", "banana", [](const String& s) { return s.IndexOf(""); }, 0},
    {"IndexOfString", "banana", [](const String& s) { return s.IndexOf(String("ab")); }, -1},
    {"FindLastChar", "banana", [](const String& s) { return s.FindLast('a'); }, 5},
    {"FindLastCharNone", "banana", [](const String& s) { return s.FindLast('x'); }, -1},
    {"FindLastFromEnd", "banana",
        [](const String& s) { return WithPos(-1, [&](int& p) { return s.FindLast('a', p); }); },
        105},
    {"FindLastFromPos", "banana",
        [](const String& s) { return WithPos(4, [&](int& p) { return s.FindLast('a', p); }); },
        103},
    {"FindLastInclusive", "banana",
        [](const String& s) { return WithPos(3, [&](int& p) { return s.FindLast('a', p); }); },
        103},
    {"FindLastPastEnd", "banana",
        [](const String& s) { return WithPos(6, [&](int& p) { return s.FindLast('a', p); }); }, 6},
    {"FindLastTextFromEnd", "banana",
        [](const String& s) { return WithPos(-1, [&](int& p) { return s.FindLast("an", p); }); },
        103},
    {"FindLastTextFromPos", "banana",
        [](const String& s) {
            // "an" begins at 1 and at 3 in "banana". The position limits where a match may begin,
            // so from 2 the later one is out of reach and the answer is 1, coded as 101.
            return WithPos(2, [&](int& p) { return s.FindLast(String("an"), p); });
        },
        101},
    {"FindLastTextLonger", "ab",
        [](const String& s) { return WithPos(-1, [&](int& p) { return s.FindLast("abc", p); }); },
        -1},
    {"FindLastTextNone", "banana",
        [](const String& s) { return WithPos(0, [&](int& p) { return s.FindLast("an", p); }); }, 0},
    {"FindLastOnEmpty", "",
        [](const String& s) { return WithPos(-1, [&](int& p) { return s.FindLast('a', p); }); },
        -1},
    {"LastIndexOf", "banana", [](const String& s) { return s.LastIndexOf("ana"); }, 3},
    {"LastIndexOfEmpty", "banana", [](const String& s) { return s.LastIndexOf(""); }, 5},
    {"LastIndexOfLonger", "ab", [](const String& s) { return s.LastIndexOf(String("abc")); }, -1},
    {"LastIndexOfOnEmpty", "", [](const String& s) { return s.LastIndexOf(""); }, -1},
    {"LastIndexOfNone", "banana", [](const String& s) { return s.LastIndexOf("nab"); }, -1},
    {"CharIs", "abc", [](const String& s) { return s.CharIs('b', 1); }, 1},
    {"CharIsNot", "abc", [](const String& s) { return s.CharIs('c', 1); }, 0},
    {"At", "abc", [](const String& s) { return s.At(2); }, 'c'},
    {"HasText", " \t x ", [](const String& s) { return s.HasText(); }, 1},
    {"HasNoText", " \t\n ", [](const String& s) { return s.HasText(); }, 0},
    {"HasNoTextEmpty", "", [](const String& s) { return s.HasText(); }, 0},
};

INSTANTIATE_TEST_SUITE_P(String, StringSearches, ::testing::ValuesIn(kSearchCases),
    [](const ::testing::TestParamInfo<SearchCase>& info) { return info.param.name; });

// ---- tests and conversions -------------------------------------------------------------------

TEST(StringIsNumber, AcceptsExactlyTheNumberForms)
{
    const struct {
        const char* text;
        bool number;
    } cases[] = {
        {"12", true},
        {"-1.5e+3", true},
        {".5", true},
        {"7 apples", true},
        {"+3", true},
        {"1E5", true},
        {"0.25\tx", true},
        {"-.5e-2", true},
        {"5.", false},
        {"1e", false},
        {" 3", false},
        {"", false},
        {"0x1F", false},
        {"+", false},
        {"-.", false},
        {"1e+", false},
        {"1.5x", false},
        {"e5", false},
        {"1..2", false},
        {"12,5", false},
    };
    for (const auto& c : cases) {
        // The text is added to the failure message because the loop sets no trace; the quotes make
        // the empty and the blank-led case visible.
        EXPECT_EQ(String(c.text).IsNumber(), c.number) << '"' << c.text << '"';
    }
}

// Digits are read up to the first char that is not one: "0x1fz" gives 1 * 16 + 15 = 31. The prefix
// is skipped once and just in lower case, so "0X10" reads its leading 0 and stops at 'X', and
// "0x0x1" stops at the second 'x'. With no digit at all the value is 0, so 0 does not tell a bad
// text from a real zero.
TEST(StringHex, HexValueReadsDigitsAfterLowerCasePrefix)
{
    const struct {
        const char* text;
        int value;
    } cases[] = {
        {"0x1fz", 31},
        {"0X10", 0},
        {"ff", 255},
        {"0x", 0},
        {"", 0},
        {"1A2b", 0x1A2B},
        {"g1", 0},
        {"0x0x1", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(String(c.text).HexValue(), c.value) << '"' << c.text << '"';
    }
}

TEST(StringHex, AssignHexDigitsAndPrefix)
{
    const struct {
        int value;
        // Least number of digits, filled up with zeros and not counting the prefix: 255 with 4
        // gives "0x00FF". Zero or a negative value still produces one digit, and a larger value is
        // not cut, as 4096 with 1 shows.
        int minDigits;
        bool prefix;
        const char* text;
    } cases[] = {
        {255, 4, true, "0x00FF"},
        {0, 0, false, "0"},
        {0, 3, false, "000"},
        {4096, 1, true, "0x1000"},
        {171, 1, false, "AB"},
        {-1, 1, false, "F"},
        {0, -5, true, "0x0"},
        {0x7FFFFFFF, 0, false, "7FFFFFFF"},
    };
    for (const auto& c : cases) {
        String s;
        s.AssignHex(c.value, c.minDigits, c.prefix);
        EXPECT_EQ(s.AsStdString(), c.text) << c.value << ' ' << c.minDigits;
    }
}

// A long run of leading zeros: 256 digits for the value 1 put the '1' at index 255, so the digits
// are in the right order and none is lost.
TEST(StringHex, AssignHexStopsAtTheMostDigits)
{
    String s;
    s.AssignHex(1, 256, false);
    EXPECT_EQ(s.length, 256);
    EXPECT_EQ(s.data[255], '1');
    EXPECT_EQ(s.data[0], '0');
}

// ---- number texts -------------------------------------------------------------------------------

struct DoubleCase {
    double value;
    const char* text;
};

void PrintTo(const DoubleCase& c, std::ostream* out)
{
    *out << c.text;
}

class DoubleTexts : public ::testing::TestWithParam<DoubleCase> { };

// Goes through both routes, the free function and Assign, so that a double reads the same
// whichever way it becomes text.
TEST_P(DoubleTexts, TextOfValue)
{
    const DoubleCase& c = GetParam();
    EXPECT_EQ(Owned(DoubleToText(c.value)), c.text);
    String s;
    s.Assign(c.value);
    EXPECT_EQ(s.AsStdString(), c.text);
}

// Values are rounded to 15 significant digits and trailing zeros dropped, so 0.1 + 0.2 gives "0.3"
// and 2.0 / 3.0 ends in 7. Rounding can carry through: 999999999999999.9 becomes
// "1000000000000000". Plain notation is used for 1e15 and 1e-6, the exponent form for 1e16 and
// 1e-7. There the point stays even with no digits after it, as in "1.e-07". Negative zero loses
// its sign.
const DoubleCase kDoubleCases[] = {
    {0.0, "0"},
    {-0.0, "0"},
    {1234.5, "1234.5"},
    {0.001, "0.001"},
    {1e-7, "1.e-07"},
    {2.5e-9, "2.5e-09"},
    {-42.0, "-42"},
    {1e16, "1.e+16"},
    {0.1 + 0.2, "0.3"},
    {1.0 / 3.0, "0.333333333333333"},
    {2.0 / 3.0, "0.666666666666667"},
    {-0.25, "-0.25"},
    {100.0, "100"},
    {1e15, "1000000000000000"},
    {999999999999999.9, "1000000000000000"},
    {1e-6, "0.000001"},
    {-1.5e-6, "-0.0000015"},
    {123456789012345678.0, "1.23456789012346e+17"},
    {1e100, "1.e+100"},
    {-3.25e-120, "-3.25e-120"},
    {1.7976931348623157e308, "1.79769313486232e+308"},
    {std::numeric_limits<double>::infinity(), "inf"},
    {-std::numeric_limits<double>::infinity(), "-inf"},
    {std::numeric_limits<double>::quiet_NaN(), "nan"},
};

// No name generator here: texts such as "-0.25" are not valid test names, and "0" occurs twice.
// The cases are numbered by their index instead.
INSTANTIATE_TEST_SUITE_P(String, DoubleTexts, ::testing::ValuesIn(kDoubleCases));

// INT_MIN is the row to watch: its magnitude, 2147483648, does not fit in an int, so simply
// negating the value before taking its digits would overflow.
TEST(IntTexts, TextOfValue)
{
    const struct {
        int value;
        const char* text;
    } cases[] = {
        {0, "0"},
        {7, "7"},
        {-7, "-7"},
        {1000, "1000"},
        {INT_MAX, "2147483647"},
        {INT_MIN, "-2147483648"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Owned(IntToText(c.value)), c.text);
        String s;
        s.Assign(c.value);
        EXPECT_EQ(s.AsStdString(), c.text);
    }
}

// ---- reading lines from a stream ---------------------------------------------------------------

TEST(StringGetLine, KeepsCarriageReturnAndFailsWhenExhausted)
{
    std::istringstream in("ab\r\ncd");
    // Starts with longer text so that the first read also shows that GetLine replaces the content
    // and does not append to it.
    String s("old text");
    EXPECT_TRUE(GetLine(in, s));
    // Just the "\n" is removed as the line end; a caller reading text with "\r\n" endings has to
    // drop the '\r' itself.
    EXPECT_EQ(s.AsStdString(), "ab\r");
    // The last line has no "\n": its chars arrive, and the read that met
    // the end has failed the stream.
    GetLine(in, s);
    EXPECT_EQ(s.AsStdString(), "cd");
    EXPECT_TRUE(in.eof());
    // Clears the end and fail states but not the read position, so the next call makes a real
    // attempt at the end of the input and fails by itself, not because of the earlier state.
    in.clear();
    EXPECT_FALSE(GetLine(in, s));
    // A failed read still empties the string, so the last line cannot be taken for a new one.
    EXPECT_EQ(s.AsStdString(), "");
    EXPECT_TRUE(in.fail());
}

// One string is reused for three lines, so the array left by one read is the starting size for the
// next. The capacities checked here therefore depend on the order of the lines.
TEST(StringGetLine, EmptyLinesAndGrowthByDoubling)
{
    std::istringstream in("\nabc\nabcdefgh\n");
    String s;
    EXPECT_TRUE(GetLine(in, s));
    EXPECT_EQ(s.AsStdString(), "");
    // An empty line stores nothing, so even the smallest array, which holds just the NUL, is
    // enough.
    EXPECT_EQ(s.capacity, 1);
    EXPECT_TRUE(GetLine(in, s));
    EXPECT_EQ(s.AsStdString(), "abc");
    EXPECT_EQ(s.capacity, 4);  // 1 -> 2 -> 4 as the stored count reached the capacity
    EXPECT_TRUE(GetLine(in, s));
    EXPECT_EQ(s.AsStdString(), "abcdefgh");
    // The fourth char fills the array of 4 and doubles it to 8, and the eighth does the same at 8,
    // which leaves room for the NUL.
    EXPECT_EQ(s.capacity, 16);  // 4 -> 8 -> 16
    ExpectConsistent(s);
}

}  // namespace
}  // namespace Duskmar
