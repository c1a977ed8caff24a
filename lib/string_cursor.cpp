/*
 * Moves a pointer through the NUL-ended array of a String and cuts words, lines and other pieces
 * from it. The string is either the caller's, which must outlive its use here, or a copy that the
 * cursor owns. The pointer goes straight into the array, so a string that gets a new array must be
 * attached again before the cursor is used. Most readers find the end of a piece and leave the
 * copying and the move to TakePiece; at the end of the text they clear the result and return
 * false.
 */
#include "lib/text_string.h"

#include <cstring>
#include <new>

#include "lib/char_class.h"

namespace Duskmar {

namespace {

const char* const kCannotAllocate = "ERROR: String can not be allocated.";

}  // namespace

StringCursor::StringCursor() : owned(nullptr), text(nullptr), pos(nullptr) { }

StringCursor::StringCursor(String& text) : owned(nullptr), text(&text), pos(text.data) { }

StringCursor::StringCursor(const char* s) : owned(nullptr), text(nullptr), pos(nullptr)
{
    owned = new (std::nothrow) String(s);
    if (!owned)
        throw kCannotAllocate;
    text = owned;
    pos = owned->data;
}

StringCursor::~StringCursor()
{
    delete owned;
}

// A copy made by the constructor is not released here but stays until the destructor, even when
// the cursor now reads another string.
void StringCursor::Attach(String& text)
{
    this->text = &text;
    pos = text.data;
}

const char* StringCursor::Start() const
{
    return text->data;
}

bool StringCursor::AtEnd() const
{
    return *pos == '\0';
}

void StringCursor::SkipWhite()
{
    while (IsWhiteSpace(*pos))
        ++pos;
}

// The piece [pos, end) becomes the text of out; the cursor then goes to next.
void StringCursor::TakePiece(String& out, const char* end, const char* next)
{
    const char* piece = pos;
    pos = next;
    out.AssignGrowing(piece, static_cast<int>(end - piece), 0);
}

// ---- moving -------------------------------------------------------------------

bool StringCursor::Back(int n)
{
    if (n < 0)
        return false;
    // Too large a step stops at the start: from position 3, Back(5) goes to 0 and returns false,
    // while Back(3) goes to 0 and returns true.
    if (pos - Start() < n) {
        pos = Start();
        return false;
    }
    pos -= n;
    return true;
}

bool StringCursor::Forward(int n)
{
    if (n < 0)
        return false;
    const long long left = static_cast<long long>(std::strlen(pos));
    // Reaching the end counts as failure: on "abc", Forward(2) returns true, Forward(3) moves to
    // the NUL and returns false.
    if (n >= left) {
        pos += left;
        return false;
    }
    pos += n;
    return true;
}

bool StringCursor::SetPosition(int i)
{
    // The position of the NUL is refused too, so an empty text has no valid position.
    if (i < 0 || i >= text->length)
        return false;
    pos = Start() + i;
    return true;
}

bool StringCursor::SkipTo(char c)
{
    if (AtEnd())
        return false;
    while (*pos && *pos != c)
        ++pos;
    return *pos != '\0';
}

bool StringCursor::SkipPast(char c, int n)
{
    for (int i = 0; i < n; ++i) {
        if (!SkipTo(c))
            return false;
        // Steps over the char found, which may be the last one: the result is then true with the
        // cursor at the end.
        ++pos;
    }
    return true;
}

bool StringCursor::SkipLines(int n)
{
    return SkipPast('\n', n);
}

bool StringCursor::SkipWords(int n)
{
    for (int i = 0; i < n; ++i) {
        if (AtEnd())
            return false;
        SkipWhite();
        if (AtEnd())
            return false;
        while (*pos && !IsWhiteSpace(*pos))
            ++pos;
    }
    return true;
}

bool StringCursor::SkipSpaces()
{
    if (AtEnd())
        return false;
    SkipWhite();
    return !AtEnd();
}

bool StringCursor::NextNonSpace(char& c)
{
    SkipWhite();
    c = *pos;
    if (AtEnd())
        return false;
    ++pos;
    return true;
}

char StringCursor::GetChar()
{
    return AtEnd() ? '\0' : *pos++;
}

void StringCursor::BackWord()
{
    // One step back comes first, so that a cursor on the first letter of a word goes to the word
    // before: in "ab cd" it moves from 3 to 2, over the space to 1, then to 0.
    const char* start = Start();
    if (pos > start)
        --pos;
    while (pos > start && IsWhiteSpace(*pos))
        --pos;
    if (!IsWhiteSpace(*pos)) {
        while (pos > start && !IsWhiteSpace(pos[-1]))
            --pos;
    }
    if (pos == start && IsWhiteSpace(*start))
        ++pos;
}

void StringCursor::BackTo(char c)
{
    const char* start = Start();
    const bool firstIsC = text->length > 0 && *start == c;
    if (pos - start <= 1) {
        pos = firstIsC ? start + 1 : start;
        return;
    }
    // Starts two chars back to pass over a c directly before the cursor. In "a\nb\nc" with the
    // cursor at 4, BackTo('\n') finds the newline at 1 and stops at 2, the start of the previous
    // line.
    for (const char* p = pos - 2; p >= start; --p) {
        if (*p == c) {
            pos = p + 1;
            return;
        }
        if (p == start)
            break;
    }
    pos = start;
}

bool StringCursor::FindFirst(char c)
{
    // strchr would find the terminating NUL. The search runs from the start of the text, not from
    // the cursor, which stays put when nothing is found.
    if (!c)
        return false;
    const char* found = std::strchr(Start(), c);
    if (!found)
        return false;
    pos = found;
    return true;
}

bool StringCursor::Find(const char* s)
{
    if (!s || !*s)
        return false;
    const char* found = std::strstr(Start(), s);
    if (!found)
        return false;
    pos = found;
    return true;
}

bool StringCursor::Find(const String& s)
{
    return Find(s.data);
}

bool StringCursor::LookingAt(const char* s) const
{
    if (!s || !*s)
        return false;
    return std::strncmp(pos, s, std::strlen(s)) == 0;
}

bool StringCursor::LookingAt(const String& s) const
{
    return LookingAt(s.data);
}

// ---- reading pieces ------------------------------------------------------------

bool StringCursor::GetWord(String& out)
{
    SkipWhite();
    if (AtEnd()) {
        out.Clear();
        return false;
    }
    const char* end = pos;
    while (*end && !IsWhiteSpace(*end))
        ++end;
    // Only one white space char after the word is consumed; further ones wait for the next call.
    TakePiece(out, end, *end ? end + 1 : end);
    return true;
}

bool StringCursor::GetLine(String& out)
{
    return GetUntil(out, '\n');
}

bool StringCursor::GetUntil(String& out, char c)
{
    if (AtEnd()) {
        out.Clear();
        return false;
    }
    const char* end = pos;
    while (*end && *end != c)
        ++end;
    // c is consumed but not stored. "a\n\nb" read by lines gives "a", "" and "b"; "a\n" gives only
    // "a", as the cursor is then at the end.
    TakePiece(out, end, *end ? end + 1 : end);
    return true;
}

bool StringCursor::Get(String& out, int n)
{
    if (AtEnd()) {
        out.Clear();
        return false;
    }
    const char* end = pos;
    for (int i = 0; i < n && *end; ++i)
        ++end;
    TakePiece(out, end, end);
    return true;
}

bool StringCursor::GetRest(String& out)
{
    if (AtEnd()) {
        out.Clear();
        return false;
    }
    const char* end = pos + std::strlen(pos);
    TakePiece(out, end, end);
    return true;
}

void StringCursor::GetBefore(String& out) const
{
    const char* start = Start();
    out.AssignGrowing(start, static_cast<int>(pos - start), 0);
}

bool StringCursor::GetWrapped(String& out, int width)
{
    if (AtEnd()) {
        out.Clear();
        return false;
    }
    if (width < 1)
        width = 1;
    int size = 0;
    if (*pos == '\n') {
        size = 1;
    } else {
        // Looks for the end of the text or a newline within reach, and stops there, so pos[width]
        // below is never beyond the NUL. A newline belongs to the piece, even at index width.
        for (int k = 1; k <= width && size == 0; ++k) {
            if (pos[k] == '\0')
                size = k;
            else if (pos[k] == '\n')
                size = k + 1;
        }
    }
    if (size == 0) {
        if (IsWhiteSpace(pos[width])) {
            size = width;
            while (IsWhiteSpace(pos[size]))
                ++size;
        } else {
            size = width;
            // Breaks after the last white space inside the width, or cuts the word when there is
            // none. "the cat sat" at width 5 finds the space at 3 and gives "the ".
            for (int k = width - 1; k >= 1; --k) {
                if (IsWhiteSpace(pos[k])) {
                    size = k + 1;
                    break;
                }
            }
        }
    }
    TakePiece(out, pos + size, pos + size);
    return true;
}

std::string StringCursor::RestAsStdString()
{
    std::string rest(pos);
    pos += rest.size();
    return rest;
}

std::string StringCursor::NextWordAsStdString()
{
    SkipWhite();
    const char* end = pos;
    while (*end && !IsWhiteSpace(*end))
        ++end;
    std::string word(pos, end);
    pos = *end ? end + 1 : end;
    return word;
}

}  // namespace Duskmar
