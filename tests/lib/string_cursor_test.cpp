/*
 * Checks the reads and moves of a StringCursor, a position that walks over a String. One table
 * repeats a read until it reports the end and compares the pieces; another makes a single move
 * from a given index and compares the result and the new index. The plain tests cover what the
 * tables do not show, such as where a read leaves the position, how the output String grows, and
 * which text the cursor owns or merely points into.
 */
#include "lib/text_string.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace Duskmar {
namespace {

// The position as an offset into the text. It holds only as long as the text keeps the array that
// the cursor points into.
int Index(const StringCursor& cursor)
{
    return static_cast<int>(cursor.pos - cursor.text->data);
}

// ---- reading pieces: every piece until the read reports nothing left ------------

using Reader = std::function<bool(StringCursor&, String&)>;

struct PieceCase {
    const char* name;
    const char* text;
    Reader read;
    std::vector<std::string> pieces;
};

void PrintTo(const PieceCase& c, std::ostream* out)
{
    *out << c.name;
}

class CursorPieces : public ::testing::TestWithParam<PieceCase> { };

TEST_P(CursorPieces, ReadsEachPieceThenReportsTheEnd)
{
    const PieceCase& c = GetParam();
    String text(c.text);
    StringCursor cursor(text);
    // Starts with old content, so that a last read that leaves the output untouched instead of
    // emptying it is noticed.
    String out("stale");
    std::vector<std::string> pieces;
    // The bound stops a reader that never reports the end: at most two pieces more than expected
    // are collected, and the comparison then fails.
    while (pieces.size() <= c.pieces.size() + 1 && c.read(cursor, out))
        pieces.push_back(out.AsStdString());
    EXPECT_EQ(pieces, c.pieces);
    EXPECT_EQ(out.AsStdString(), "");
    EXPECT_EQ(*cursor.pos, '\0');
}

Reader Word()
{
    return [](StringCursor& c, String& out) { return c.GetWord(out); };
}
Reader Line()
{
    return [](StringCursor& c, String& out) { return c.GetLine(out); };
}
Reader Until(char stop)
{
    // The stop char is captured by value, because the lambda is kept in the table after this call
    // has returned.
    return [stop](StringCursor& c, String& out) { return c.GetUntil(out, stop); };
}
Reader Chunk(int n)
{
    return [n](StringCursor& c, String& out) { return c.Get(out, n); };
}
Reader Rest()
{
    return [](StringCursor& c, String& out) { return c.GetRest(out); };
}
Reader Wrapped(int width)
{
    return [width](StringCursor& c, String& out) { return c.GetWrapped(out, width); };
}

// For GetLine a newline ends a line rather than separating two, so "a\n" is a single piece.
// GetWrapped drops nothing: its pieces put together are the text again. It breaks after the last
// blank within the width, so "a bcdefg" at 4 gives "a " and then "bcde". Blanks that follow a full
// piece go with it, which makes "abcde   " longer than its width of 5. A single blank at the very
// start is no place to break, so " abcdefg" at 4 gives " abc".
const PieceCase kPieceCases[] = {
    {"WordsOfTwo", "alpha beta", Word(), {"alpha", "beta"}},
    {"WordsAmongWhiteSpace", "  a\t\tbc \n d\n", Word(), {"a", "bc", "d"}},
    {"WordsOfNothing", " \t\n", Word(), {}},
    {"LinesWithEmptyOne", "a\n\nb", Line(), {"a", "", "b"}},
    {"LineEndingInNewline", "a\n", Line(), {"a"}},
    {"LineKeepsCarriageReturn", "x\r\ny", Line(), {"x\r", "y"}},
    {"LinesOfEmptyText", "", Line(), {}},
    {"RunStartingAtStop", ":x", Until(':'), {"", "x"}},
    {"RunsWithEmptyOne", "a:b::c", Until(':'), {"a", "b", "", "c"}},
    {"RunWithoutStop", "abc", Until(':'), {"abc"}},
    {"ChunksOfTwo", "abcde", Chunk(2), {"ab", "cd", "e"}},
    {"ChunkLargerThanText", "abc", Chunk(10), {"abc"}},
    {"Rest", "ab cd", Rest(), {"ab cd"}},
    {"WrappedAtBlank", "the quick brown fox", Wrapped(10), {"the quick ", "brown fox"}},
    {"WrappedLongWord", "abcdefghijklmnop", Wrapped(10), {"abcdefghij", "klmnop"}},
    {"WrappedAtNewline", "ab\ncd", Wrapped(10), {"ab\n", "cd"}},
    {"WrappedNewlinesFirst", "\n\nab", Wrapped(5), {"\n", "\n", "ab"}},
    {"WrappedBlankRunAtWidth", "abcde   fgh", Wrapped(5), {"abcde   ", "fgh"}},
    {"WrappedRunTakesLineBreaks", "ab \n cd", Wrapped(2), {"ab \n ", "cd"}},
    {"WrappedNearestBlank", "a bcdefg", Wrapped(4), {"a ", "bcde", "fg"}},
    {"WrappedLeadingBlanks", "   abcdefgh", Wrapped(4), {"   ", "abcd", "efgh"}},
    {"WrappedBlankOnlyAtStart", " abcdefg", Wrapped(4), {" abc", "defg"}},
    {"WrappedExactWidth", "abcd", Wrapped(4), {"abcd"}},
    {"WrappedNewlineAtWidth", "abcd\nef", Wrapped(4), {"abcd\n", "ef"}},
};

INSTANTIATE_TEST_SUITE_P(StringCursor, CursorPieces, ::testing::ValuesIn(kPieceCases),
    [](const ::testing::TestParamInfo<PieceCase>& info) { return info.param.name; });

TEST(CursorPieces, WordLeavesPositionOnTheNextWord)
{
    String text("alpha beta");
    StringCursor cursor(text);
    String out;
    EXPECT_TRUE(cursor.GetWord(out));
    EXPECT_EQ(out.AsStdString(), "alpha");
    // GetWord also passes the blank behind the word, so the position is already on the next word.
    EXPECT_EQ(*cursor.pos, 'b');
    EXPECT_TRUE(cursor.GetWord(out));
    EXPECT_EQ(*cursor.pos, '\0');
}

TEST(CursorPieces, RunLeavesPositionPastTheStop)
{
    String text(":x");
    StringCursor cursor(text);
    String out;
    EXPECT_TRUE(cursor.GetUntil(out, ':'));
    EXPECT_EQ(out.AsStdString(), "");
    EXPECT_EQ(*cursor.pos, 'x');
}

TEST(CursorPieces, ZeroCountGivesEmptyPieceWithoutMoving)
{
    String text("ab");
    StringCursor cursor(text);
    String out("x");
    // A row in the table could not show this: the position stays where it is and the call
    // succeeds, so the reading loop would never see the end.
    EXPECT_TRUE(cursor.Get(out, 0));
    EXPECT_EQ(out.AsStdString(), "");
    EXPECT_EQ(Index(cursor), 0);
}

TEST(CursorPieces, PieceReplacesOutputByTheGrowingRule)
{
    String text("hello world");
    StringCursor cursor(text);
    String out;  // capacity 1
    cursor.GetWord(out);
    EXPECT_EQ(out.AsStdString(), "hello");
    // "hello" needs 6 with its NUL and gets twice its length, 10; the next word fits in that, so
    // the capacity stays.
    EXPECT_EQ(out.capacity, 10);
    cursor.GetWord(out);
    EXPECT_EQ(out.AsStdString(), "world");
    EXPECT_EQ(out.capacity, 10);
}

TEST(CursorPieces, PieceMayBeReadIntoTheTextItself)
{
    String text("ab cd");
    StringCursor cursor(text);
    cursor.SetPosition(3);
    // The word is read out of the same String it is written to, so its chars must survive until
    // they are copied. The position is not used afterwards, as the text under it has changed.
    cursor.GetWord(text);
    EXPECT_EQ(text.AsStdString(), "cd");
}

TEST(CursorPieces, BeforeCopiesUpToPosition)
{
    String text("key=value");
    StringCursor cursor(text);
    String out("old");
    // With nothing before the position the output is emptied, not left alone.
    cursor.GetBefore(out);
    EXPECT_EQ(out.AsStdString(), "");
    cursor.SkipTo('=');
    cursor.GetBefore(out);
    EXPECT_EQ(out.AsStdString(), "key");
    EXPECT_EQ(*cursor.pos, '=');
}

TEST(CursorPieces, StdStringReads)
{
    StringCursor cursor("  first second  tail end");
    EXPECT_EQ(cursor.NextWordAsStdString(), "first");
    EXPECT_EQ(*cursor.pos, 's');
    EXPECT_EQ(cursor.NextWordAsStdString(), "second");
    // NextWordAsStdString passes just one white space char behind the word, so one of the two
    // blanks after "second" is left for the rest.
    EXPECT_EQ(cursor.RestAsStdString(), " tail end");
    EXPECT_EQ(cursor.RestAsStdString(), "");
    EXPECT_EQ(cursor.NextWordAsStdString(), "");
}

// ---- moving ------------------------------------------------------------------------

struct MoveCase {
    const char* name;
    const char* text;
    int start;
    std::function<bool(StringCursor&)> move;
    bool result;
    int end;
};

void PrintTo(const MoveCase& c, std::ostream* out)
{
    *out << c.name;
}

class CursorMoves : public ::testing::TestWithParam<MoveCase> { };

TEST_P(CursorMoves, ResultAndPosition)
{
    const MoveCase& c = GetParam();
    String text(c.text);
    StringCursor cursor(text);
    // Set directly, because SetPosition refuses the index of the terminating NUL, where several
    // rows start.
    cursor.pos = text.data + c.start;
    EXPECT_EQ(c.move(cursor), c.result);
    EXPECT_EQ(Index(cursor), c.end);
}

// Gives a move without a result the bool that the table asks for. The move is captured by value,
// since the returned function outlives the parameter.
std::function<bool(StringCursor&)> Done(const std::function<void(StringCursor&)>& move)
{
    return [move](StringCursor& c) {
        move(c);
        return true;
    };
}

// Forward and SkipTo tell whether the position is on a char, so reaching the end of "abc" gives
// false at 3, while SkipPast may succeed there. Back stops at 0 when asked for more, whereas
// SetPosition and the Find methods leave the position alone when they fail. BackTo passes a match
// just before the position and stops behind an earlier one: in "a:b:c" it goes from 4 over the ':'
// at 3 to 2, just after the ':' at 1. Find and FindFirst search from the start of the text,
// wherever the position is.
const MoveCase kMoveCases[] = {
    {"ForwardOntoEnd", "abc", 0, [](StringCursor& c) { return c.Forward(3); }, false, 3},
    {"ForwardPastEnd", "abc", 1, [](StringCursor& c) { return c.Forward(9); }, false, 3},
    {"ForwardInside", "abc", 0, [](StringCursor& c) { return c.Forward(2); }, true, 2},
    {"ForwardZero", "ab", 0, [](StringCursor& c) { return c.Forward(0); }, true, 0},
    {"ForwardZeroAtEnd", "ab", 2, [](StringCursor& c) { return c.Forward(0); }, false, 2},
    {"BackInside", "abc", 3, [](StringCursor& c) { return c.Back(2); }, true, 1},
    {"BackToFirst", "abc", 3, [](StringCursor& c) { return c.Back(3); }, true, 0},
    {"BackPastFirst", "abc", 2, [](StringCursor& c) { return c.Back(4); }, false, 0},
    {"SetPosition", "abc", 0, [](StringCursor& c) { return c.SetPosition(2); }, true, 2},
    {"SetPositionAtLength", "abc", 1, [](StringCursor& c) { return c.SetPosition(3); }, false, 1},
    {"SetPositionNegative", "abc", 1, [](StringCursor& c) { return c.SetPosition(-1); }, false, 1},
    {"SkipTo", "ab:c", 0, [](StringCursor& c) { return c.SkipTo(':'); }, true, 2},
    {"SkipToResting", "ab:c", 2, [](StringCursor& c) { return c.SkipTo(':'); }, true, 2},
    {"SkipToMissing", "abc", 0, [](StringCursor& c) { return c.SkipTo(':'); }, false, 3},
    {"SkipToAtEnd", "abc", 3, [](StringCursor& c) { return c.SkipTo('c'); }, false, 3},
    {"SkipPastTwo", "a:b:c", 0, [](StringCursor& c) { return c.SkipPast(':', 2); }, true, 4},
    {"SkipPastTooFew", "a:b", 0, [](StringCursor& c) { return c.SkipPast(':', 2); }, false, 3},
    {"SkipPastLastChar", "ab:", 0, [](StringCursor& c) { return c.SkipPast(':', 1); }, true, 3},
    {"SkipPastZero", "a:b", 0, [](StringCursor& c) { return c.SkipPast(':', 0); }, true, 0},
    {"SkipLines", "ab\ncd\nef", 0, [](StringCursor& c) { return c.SkipLines(2); }, true, 6},
    {"SkipLinesTooMany", "ab\ncd", 0, [](StringCursor& c) { return c.SkipLines(2); }, false, 5},
    {"SkipWords", "  one two three", 0, [](StringCursor& c) { return c.SkipWords(2); }, true, 9},
    {"SkipWordsTooMany", "one two ", 0, [](StringCursor& c) { return c.SkipWords(3); }, false, 8},
    {"SkipWordsZero", "one", 0, [](StringCursor& c) { return c.SkipWords(0); }, true, 0},
    {"SkipSpaces", " \t x", 0, [](StringCursor& c) { return c.SkipSpaces(); }, true, 3},
    {"SkipSpacesToEnd", "   ", 0, [](StringCursor& c) { return c.SkipSpaces(); }, false, 3},
    {"SkipSpacesEmpty", "", 0, [](StringCursor& c) { return c.SkipSpaces(); }, false, 0},
    {"BackWordFromEnd", "one two", 7, Done([](StringCursor& c) { c.BackWord(); }), true, 4},
    {"BackWordFromWordStart", "one two", 4, Done([](StringCursor& c) { c.BackWord(); }), true, 0},
    {"BackWordInsideWord", "one two", 6, Done([](StringCursor& c) { c.BackWord(); }), true, 4},
    {"BackWordOverBlanks", "one   two", 6, Done([](StringCursor& c) { c.BackWord(); }), true, 0},
    {"BackWordLeadingBlank", " ab", 3, Done([](StringCursor& c) { c.BackWord(); }), true, 1},
    {"BackWordAllBlank", "   ", 2, Done([](StringCursor& c) { c.BackWord(); }), true, 1},
    {"BackWordAtFirst", "ab", 0, Done([](StringCursor& c) { c.BackWord(); }), true, 0},
    {"BackToFromEnd", "a:b:c", 5, Done([](StringCursor& c) { c.BackTo(':'); }), true, 4},
    {"BackToPassesCharBefore", "a:b:c", 4, Done([](StringCursor& c) { c.BackTo(':'); }), true, 2},
    {"BackToNone", "a:b:c", 2, Done([](StringCursor& c) { c.BackTo(':'); }), true, 0},
    {"BackToFirstChar", ":abc", 4, Done([](StringCursor& c) { c.BackTo(':'); }), true, 1},
    {"BackToOnSecondFirstIsC", ":a", 1, Done([](StringCursor& c) { c.BackTo(':'); }), true, 1},
    {"BackToOnFirstFirstIsC", ":a", 0, Done([](StringCursor& c) { c.BackTo(':'); }), true, 1},
    {"BackToOnSecond", "ab", 1, Done([](StringCursor& c) { c.BackTo(':'); }), true, 0},
    {"FindFirstFromStart", "banana", 4, [](StringCursor& c) { return c.FindFirst('a'); }, true, 1},
    {"FindFirstMissing", "banana", 4, [](StringCursor& c) { return c.FindFirst('z'); }, false, 4},
    {"FindFirstNul", "banana", 4, [](StringCursor& c) { return c.FindFirst('\0'); }, false, 4},
    {"FindFromStart", "banana", 5, [](StringCursor& c) { return c.Find("an"); }, true, 1},
    {"FindString", "banana", 0, [](StringCursor& c) { return c.Find(String("na")); }, true, 2},
    {"FindEmpty", "banana", 3, [](StringCursor& c) { return c.Find(""); }, false, 3},
    {"FindMissing", "banana", 3, [](StringCursor& c) { return c.Find(String("nab")); }, false, 3},
    {"LookingAt", "banana", 2, [](StringCursor& c) { return c.LookingAt("na"); }, true, 2},
    {"LookingAtString", "banana", 1, [](StringCursor& c) { return c.LookingAt(String("na")); },
        false, 1},
    {"LookingAtEmpty", "banana", 2, [](StringCursor& c) { return c.LookingAt(""); }, false, 2},
    {"LookingAtPastEnd", "banana", 2, [](StringCursor& c) { return c.LookingAt("nana!"); }, false,
        2},
};

INSTANTIATE_TEST_SUITE_P(StringCursor, CursorMoves, ::testing::ValuesIn(kMoveCases),
    [](const ::testing::TestParamInfo<MoveCase>& info) { return info.param.name; });

TEST(CursorMoves, CharReads)
{
    StringCursor cursor(" a\n b");
    char c = 'x';
    EXPECT_TRUE(cursor.NextNonSpace(c));
    EXPECT_EQ(c, 'a');
    // GetChar does not skip white space, so it returns the newline that NextNonSpace would have
    // passed over.
    EXPECT_EQ(cursor.GetChar(), '\n');
    EXPECT_TRUE(cursor.NextNonSpace(c));
    EXPECT_EQ(c, 'b');
    EXPECT_FALSE(cursor.NextNonSpace(c));
    EXPECT_EQ(c, '\0');
    // At the end both reads give a NUL and the position stays there, so another read does not run
    // past the text.
    EXPECT_EQ(cursor.GetChar(), '\0');
    EXPECT_EQ(*cursor.pos, '\0');
}

// ---- construction and attachment ------------------------------------------------------

TEST(CursorConstruction, EmptyCursorHasNothingAttached)
{
    StringCursor cursor;
    EXPECT_EQ(cursor.owned, nullptr);
    EXPECT_EQ(cursor.text, nullptr);
    EXPECT_EQ(cursor.pos, nullptr);
    String text("x y");
    cursor.Attach(text);
    // The cursor points to the caller's String and makes no copy, so that String must outlive its
    // use.
    EXPECT_EQ(cursor.text, &text);
    EXPECT_EQ(cursor.pos, text.data);
    EXPECT_EQ(cursor.NextWordAsStdString(), "x");
}

TEST(CursorConstruction, CursorOverCTextOwnsItsCopy)
{
    const char source[] = "a b";
    StringCursor cursor(source);
    ASSERT_NE(cursor.owned, nullptr);
    EXPECT_EQ(cursor.text, cursor.owned);
    // The position lies in the copy, so reading does not depend on the source array.
    EXPECT_NE(cursor.pos, source);
    String other("z");
    cursor.Attach(other);
    EXPECT_NE(cursor.owned, nullptr);  // released only by the destructor
    EXPECT_EQ(cursor.NextWordAsStdString(), "z");
}

TEST(CursorConstruction, AttachStartsAtTheFirstChar)
{
    String text("abc");
    StringCursor cursor(text);
    cursor.Forward(2);
    // Attaching the same text again is enough to go back to the start.
    cursor.Attach(text);
    EXPECT_EQ(Index(cursor), 0);
}

}  // namespace
}  // namespace Duskmar
