/*
 * Implements a string that owns one char array and takes text, chars and numbers as sources. The
 * public overloads mostly reduce their argument to a pointer and a length, with ValueText
 * formatting numbers on the stack, and hand these to a few storage methods such as AppendText,
 * AssignText and InsertText. Those methods keep length below capacity with a NUL at data[length],
 * and decide whether a new array is sized exactly or doubled. A source may lie inside the string's
 * own array, so an old array is released only after the source has been read.
 */
#include "lib/text_string.h"

#include <cctype>
#include <climits>
#include <cmath>
#include <cstring>
#include <istream>
#include <memory>
#include <new>
#include <ostream>

#include "lib/char_class.h"

namespace Duskmar {

namespace {

// These are thrown as plain pointers, so a handler has to catch const char*; one for
// std::exception does not see them.
const char* const kInvalidParameter = "ERROR: String parameter is invalid";
const char* const kOutOfRange = "ERROR: String position is out of range";
const char* const kCannotAllocate = "ERROR: String can not be allocated.";

// Sized for the longest text of an int ("-2147483648") and of a double
// ("-0.00000" and fifteen digits), each with its NUL.
const int kIntTextSize = 12;
const int kDoubleTextSize = 24;

// With TextOrEmpty this makes a null source act as the empty text: length 0 and a pointer that can
// still be read and offset by 0.
int TextLength(const char* s)
{
    return s ? static_cast<int>(std::strlen(s)) : 0;
}

const char* TextOrEmpty(const char* s)
{
    return s ? s : "";
}

// The C library's block functions want valid pointers even for no bytes.
void MoveBytes(char* to, const char* from, long long n)
{
    // memmove, since ChopLeft, Erase and InsertText shift text within one array, where source and
    // target overlap.
    if (n > 0)
        std::memmove(to, from, static_cast<size_t>(n));
}

void SetBytes(char* to, char c, int n)
{
    if (n > 0)
        std::memset(to, c, static_cast<size_t>(n));
}

void WriteInt(int value, char* out)
{
    char digits[kIntTextSize];
    int count = 0;
    // Unsigned magnitude, so that the most negative int has one too.
    unsigned int magnitude =
        value < 0 ? 0u - static_cast<unsigned int>(value) : static_cast<unsigned int>(value);
    // The digits come lowest first: 305 is stored as 5, 0, 3 and written backward below. The do
    // loop gives zero its one digit.
    do {
        digits[count++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0)
        *out++ = '-';
    while (count > 0)
        *out++ = digits[--count];
    *out = '\0';
}

// Fifteen significant digits at most, without trailing zeros; e is the
// decimal exponent of the first digit.
int SignificantDigits(double magnitude, int digits[16], int& e)
{
    double m = magnitude;
    e = 0;
    // Scales the value into 1 up to but not including 10: 1500 becomes 1.5 with e = 3, 0.025
    // becomes 2.5 with e = -2. The value must be positive and finite, as zero or infinity would
    // keep this loop running for good.
    while (m >= 10.0 || m < 1.0) {
        if (m >= 10.0) {
            m /= 10.0;
            ++e;
        } else {
            m *= 10.0;
            --e;
        }
    }
    // Takes one digit more than is kept; the sixteenth only decides the rounding. The cap at 9
    // keeps each entry a single decimal digit even if rounding in the multiplication carries m to
    // 10.
    for (int i = 0; i < 16; ++i) {
        int digit = static_cast<int>(m);
        if (digit > 9)
            digit = 9;
        digits[i] = digit;
        m = (m - digit) * 10.0;
    }
    if (digits[15] >= 5) {
        // Rounds up: nines at the end would turn into zeros, and as trailing zeros are not wanted
        // they are just left out of the count. A 1 followed by fourteen nines and a sixteenth
        // digit of 5 or more becomes the single digit 2.
        int i = 14;
        while (i >= 0 && digits[i] == 9)
            --i;
        // All fifteen digits were nines, so the carry makes a new leading 1 one decimal place
        // higher: 9.99... with e = 0 becomes 1 with e = 1, written "10".
        if (i < 0) {
            digits[0] = 1;
            ++e;
            return 1;
        }
        ++digits[i];
        return i + 1;
    }
    int count = 15;
    // Stops at one digit, so the caller can always write digits[0].
    while (count > 1 && digits[count - 1] == 0)
        --count;
    return count;
}

char* WriteExponent(int e, char* out)
{
    *out++ = 'e';
    *out++ = e < 0 ? '-' : '+';
    int magnitude = e < 0 ? -e : e;
    // The exponent has at least two digits, and a third only when needed: -7 gives "e-07", 120
    // gives "e+120". A double's exponent never needs a fourth.
    if (magnitude >= 100)
        *out++ = static_cast<char>('0' + magnitude / 100);
    *out++ = static_cast<char>('0' + magnitude / 10 % 10);
    *out++ = static_cast<char>('0' + magnitude % 10);
    return out;
}

void WriteDouble(double value, char* out)
{
    if (std::isnan(value)) {
        std::strcpy(out, "nan");
        return;
    }
    // Must come before SignificantDigits, which cannot scale zero. -0.0 compares equal to 0.0, so
    // it loses its sign here.
    if (value == 0.0) {
        std::strcpy(out, "0");
        return;
    }
    if (value < 0) {
        *out++ = '-';
        value = -value;
    }
    // Tested after the sign is written, so that negative infinity gives "-inf".
    if (std::isinf(value)) {
        std::strcpy(out, "inf");
        return;
    }
    int digits[16];
    int e = 0;
    const int count = SignificantDigits(value, digits, e);
    // Three layouts by exponent. From 0 to 15 the number is written plainly, padded with zeros
    // where the digits run out: digits 1, 5 with e = 3 give "1500". From -6 to -1 zeros follow the
    // point: digits 2, 5 with e = -4 give "0.00025". Beyond these an exponent is written: 2.5e20
    // gives "2.5e+20".
    if (e >= 0 && e <= 15) {
        for (int i = 0; i <= e; ++i)
            *out++ = static_cast<char>('0' + (i < count ? digits[i] : 0));
        if (count > e + 1) {
            *out++ = '.';
            for (int i = e + 1; i < count; ++i)
                *out++ = static_cast<char>('0' + digits[i]);
        }
    } else if (e < 0 && e >= -6) {
        *out++ = '0';
        *out++ = '.';
        for (int i = 0; i < -e - 1; ++i)
            *out++ = '0';
        for (int i = 0; i < count; ++i)
            *out++ = static_cast<char>('0' + digits[i]);
    } else {
        *out++ = static_cast<char>('0' + digits[0]);
        *out++ = '.';
        for (int i = 1; i < count; ++i)
            *out++ = static_cast<char>('0' + digits[i]);
        out = WriteExponent(e, out);
    }
    *out = '\0';
}

// The text of a value of one of the non-text forms, held on the stack.
class ValueText {
public:
    explicit ValueText(int value)
    {
        WriteInt(value, buffer);
        length = TextLength(buffer);
    }
    explicit ValueText(char c)
    {
        buffer[0] = c;
        buffer[1] = '\0';
        // A NUL char counts as no text, so appending, assigning or inserting it adds nothing.
        length = c ? 1 : 0;
    }
    explicit ValueText(double value)
    {
        WriteDouble(value, buffer);
        length = TextLength(buffer);
    }
    const char* text() const { return buffer; }
    int size() const { return length; }

private:
    char buffer[kDoubleTextSize];
    int length;
};

char* NewArray(int size)
{
    // The nothrow form lets a failure leave as the same const char* text as the other storage
    // errors, not as std::bad_alloc.
    char* array = new (std::nothrow) char[size];
    if (!array)
        throw kCannotAllocate;
    return array;
}

// A source that lies inside the string's own array would move under an
// operation that shifts the text in place, so such a source is read into
// a copy first.
class StableSource {
public:
    StableSource(const char* source, int n, const String& target) : text(source)
    {
        if (source >= target.data && source < target.data + target.capacity) {
            copy.reset(NewArray(n + 1));
            MoveBytes(copy.get(), source, n);
            text = copy.get();
        }
    }
    const char* get() const { return text; }

private:
    std::unique_ptr<char[]> copy;
    const char* text;
};

}  // namespace

// The array comes from new[], so the caller has to release it with delete[]. The same holds for
// DoubleToText, Duplicate, Left and Mid.
char* IntToText(int value)
{
    char* text = NewArray(kIntTextSize);
    WriteInt(value, text);
    return text;
}

char* DoubleToText(double value)
{
    char* text = NewArray(kDoubleTextSize);
    WriteDouble(value, text);
    return text;
}

// ---- storage --------------------------------------------------------------

char* String::Allocate(long long bytes)
{
    // Sizes are computed as long long and checked here, because capacity is an int and a sum such
    // as length + 1 could overflow one.
    if (bytes < 1 || bytes > INT_MAX)
        throw kCannotAllocate;
    return NewArray(static_cast<int>(bytes));
}

// needed leaves out the NUL. Callers ask only when needed is at least the capacity, which is 1 or
// more, so twice needed always has room for the NUL: 9 chars give a capacity of 18. More than
// 1073741823 chars throw.
int String::Doubled(long long needed)
{
    if (2 * needed > INT_MAX)
        throw kCannotAllocate;
    return static_cast<int>(2 * needed);
}

// Installs a new array holding the first keep chars of the text and hands
// back the old array, which the caller releases once it has read any
// source that lay inside it.
char* String::Replace(long long newCapacity, int keep)
{
    // The allocation comes first, so that a throw leaves the string as it was. keep must be below
    // newCapacity to leave room for the NUL. length is not touched: a caller that keeps less than
    // the whole text has to set it.
    char* array = Allocate(newCapacity);
    MoveBytes(array, data, keep);
    array[keep] = '\0';
    char* old = data;
    data = array;
    capacity = static_cast<int>(newCapacity);
    return old;
}

// For calls that address an existing char: the position of the NUL is refused, so on an empty
// string every position throws.
void String::CheckPosition(int pos) const
{
    if (pos < 0 || pos >= length)
        throw kOutOfRange;
}

String::String() : data(Allocate(1)), length(0), capacity(1)
{
    data[0] = '\0';
}

// Makes an empty text with room for n chars; the number itself does not become text. A negative n
// counts as 0.
String::String(int n) : data(nullptr), length(0), capacity(0)
{
    const long long size = (n < 0 ? 0LL : static_cast<long long>(n)) + 1;
    data = Allocate(size);
    capacity = static_cast<int>(size);
    data[0] = '\0';
}

String::String(char c) : data(Allocate(2)), length(c ? 1 : 0), capacity(2)
{
    data[0] = c;
    data[1] = '\0';
}

String::String(const char* s) : data(nullptr), length(TextLength(s)), capacity(0)
{
    data = Allocate(static_cast<long long>(length) + 1);
    capacity = length + 1;
    MoveBytes(data, TextOrEmpty(s), length + 1);
}

String::String(const String& other)
    : data(Allocate(other.capacity)), length(other.length), capacity(other.capacity)
{
    MoveBytes(data, other.data, length + 1);
}

String::String(char c, int n) : data(nullptr), length(0), capacity(0)
{
    // A negative count or a NUL char gives the empty text, so that length never covers NULs.
    const int count = (n < 0 || !c) ? 0 : n;
    data = Allocate(static_cast<long long>(count) + 1);
    capacity = count + 1;
    SetBytes(data, c, count);
    data[count] = '\0';
    length = count;
}

String::String(int value, const String& suffix) : data(nullptr), length(0), capacity(0)
{
    const ValueText text(value);
    const long long total = static_cast<long long>(text.size()) + suffix.length;
    data = Allocate(total + 1);
    capacity = static_cast<int>(total + 1);
    MoveBytes(data, text.text(), text.size());
    MoveBytes(data + text.size(), suffix.data, suffix.length + 1);
    length = static_cast<int>(total);
}

String::String(double value, const String& suffix) : data(nullptr), length(0), capacity(0)
{
    const ValueText text(value);
    const long long total = static_cast<long long>(text.size()) + suffix.length;
    data = Allocate(total + 1);
    capacity = static_cast<int>(total + 1);
    MoveBytes(data, text.text(), text.size());
    MoveBytes(data + text.size(), suffix.data, suffix.length + 1);
    length = static_cast<int>(total);
}

String::String(const std::string& s) : data(nullptr), length(0), capacity(0)
{
    data = Allocate(static_cast<long long>(s.size()) + 1);
    capacity = static_cast<int>(s.size() + 1);
    // The text ends at the first NUL in s, while the array has room for all of s: "ab", a NUL and
    // "cd" give length 2 and capacity 6.
    length = TextLength(s.c_str());
    MoveBytes(data, s.c_str(), length + 1);
}

String::~String()
{
    delete[] data;
}

// Guarantees room for n chars plus the NUL and never shrinks. The text is unchanged, but pointers
// into the old array, such as a StringCursor's, become invalid when it is replaced.
void String::Reserve(int n)
{
    if (capacity <= n)
        delete[] Replace(static_cast<long long>(n) + 1, length);
}

void String::SetCapacity(int n)
{
    if (n < 1)
        throw kInvalidParameter;
    if (capacity == n)
        return;
    // n counts the NUL, so a smaller capacity can cut the text: "hello" with n = 4 keeps "hel".
    const int keep = length < n - 1 ? length : n - 1;
    delete[] Replace(n, keep);
    length = keep;
}

void String::Compact()
{
    if (capacity > length + 1)
        delete[] Replace(static_cast<long long>(length) + 1, length);
}

void String::Clear()
{
    // The array is kept, so refilling the string needs no allocation as long as the text fits.
    length = 0;
    data[0] = '\0';
}

char* String::Duplicate() const
{
    char* copy = NewArray(length + 1);
    MoveBytes(copy, data, length + 1);
    return copy;
}

std::string String::AsStdString() const
{
    return std::string(data, static_cast<size_t>(length));
}

// ---- the storage rules, on a text given by pointer and length ---------------

void String::AppendText(const char* s, int n, char sep)
{
    // Counts the separator but not the NUL. Length 5 and capacity 6 with 3 more chars and a
    // separator need 9, so the new capacity is 18.
    const long long needed = static_cast<long long>(length) + n + (sep ? 1 : 0);
    if (needed >= INT_MAX)
        throw kCannotAllocate;
    // Keeps the replaced array alive until the function returns, since s may point into it, as
    // when a string is appended to itself.
    std::unique_ptr<char[]> old;
    if (needed >= capacity)
        old.reset(Replace(Doubled(needed), length));
    MoveBytes(data + length, s, n);
    if (sep)
        data[length + n] = sep;
    length = static_cast<int>(needed);
    // The NUL goes in last: on appending a string to itself in place, the copy overwrites the old
    // one, which is why the length n is passed in and not searched for.
    data[length] = '\0';
}

void String::AppendCompactText(const char* s, int n)
{
    const long long needed = static_cast<long long>(length) + n;
    if (needed >= INT_MAX)
        throw kCannotAllocate;
    std::unique_ptr<char[]> old;
    // Keeps the capacity at exactly the text plus its NUL, so spare room is given up as well, and
    // nearly every call that adds text allocates a new array.
    if (capacity != needed + 1)
        old.reset(Replace(needed + 1, length));
    MoveBytes(data + length, s, n);
    length = static_cast<int>(needed);
    data[length] = '\0';
}

void String::AssignText(const char* s, int n)
{
    // Grows to exactly n + 1 and never shrinks. With a source inside the string's own array that
    // fits, no new array is made and memmove copes with the overlap.
    std::unique_ptr<char[]> old;
    if (n >= capacity)
        old.reset(Replace(static_cast<long long>(n) + 1, 0));
    MoveBytes(data, s, n);
    length = n;
    data[length] = '\0';
}

// As AssignText, but a new array has twice the needed size, so a string refilled with pieces of
// varying length soon stops allocating. The separator goes into the text and is counted in its
// length.
void String::AssignGrowing(const char* s, int n, char sep)
{
    const long long needed = static_cast<long long>(n) + (sep ? 1 : 0);
    if (needed >= INT_MAX)
        throw kCannotAllocate;
    std::unique_ptr<char[]> old;
    if (needed >= capacity)
        old.reset(Replace(Doubled(needed), 0));
    MoveBytes(data, s, n);
    if (sep)
        data[n] = sep;
    length = static_cast<int>(needed);
    data[length] = '\0';
}

void String::AssignCompactText(const char* s, int n)
{
    std::unique_ptr<char[]> old;
    // Any other capacity is replaced, larger ones included, so the string ends up with no spare
    // room.
    if (capacity != n + 1)
        old.reset(Replace(static_cast<long long>(n) + 1, 0));
    MoveBytes(data, s, n);
    length = n;
    data[length] = '\0';
}

void String::InsertText(const char* s, int n, int pos)
{
    // pos may equal length, which makes the insertion an append.
    if (pos < 0 || pos > length)
        throw kOutOfRange;
    const long long needed = static_cast<long long>(length) + n;
    if (needed >= INT_MAX)
        throw kCannotAllocate;
    if (needed >= capacity) {
        // Builds the result from three parts while the old array is still whole, so a source
        // inside it is read unharmed. Only then is the old array released.
        char* array = Allocate(Doubled(needed));
        MoveBytes(array, data, pos);
        MoveBytes(array + pos, s, n);
        MoveBytes(array + pos + n, data + pos, length - pos + 1);
        delete[] data;
        data = array;
        capacity = Doubled(needed);
    } else {
        const StableSource source(s, n, *this);
        // Opens the gap by moving the tail together with its NUL: for "cd" into "abef" at 2, the
        // three bytes "ef" and NUL go from 2 to 4. This must come before the new text is copied
        // in.
        MoveBytes(data + pos + n, data + pos, length - pos + 1);
        MoveBytes(data + pos, source.get(), n);
    }
    length = static_cast<int>(needed);
}

// Everything from pos on gives way to s, however long the old tail was: "XY" at 2 turns "abcdef"
// into "abXY". With pos equal to length it appends.
void String::ReplaceFromText(const char* s, int n, int pos)
{
    if (pos < 0 || pos > length)
        throw kOutOfRange;
    const long long needed = static_cast<long long>(pos) + n;
    if (needed >= INT_MAX)
        throw kCannotAllocate;
    std::unique_ptr<char[]> old;
    // Keeping length chars fits, since needed is at least the capacity here and so above length.
    if (needed >= capacity)
        old.reset(Replace(Doubled(needed), length));
    MoveBytes(data + pos, s, n);
    length = static_cast<int>(needed);
    data[length] = '\0';
}

void String::OverwriteText(const char* s, int n, int pos, int count)
{
    CheckPosition(pos);
    // At most count chars of s are written, and a negative count writes none. The text grows only
    // when they run past its end: "XY" into "abcdef" at 1 gives "aXYdef", at 5 it gives "abcdeXY".
    const int written = count < n ? count : n;
    const long long end = static_cast<long long>(pos) + (written > 0 ? written : 0);
    if (end >= INT_MAX)
        throw kCannotAllocate;
    std::unique_ptr<char[]> old;
    if (end > length && end >= capacity)
        old.reset(Replace(Doubled(end), length));
    if (written > 0)
        MoveBytes(data + pos, s, written);
    if (end > length) {
        length = static_cast<int>(end);
        data[length] = '\0';
    }
}

// ---- appending --------------------------------------------------------------

void String::Append(int value)
{
    const ValueText t(value);
    AppendText(t.text(), t.size(), 0);
}
void String::Append(char c)
{
    const ValueText t(c);
    AppendText(t.text(), t.size(), 0);
}
void String::Append(const char* s)
{
    AppendText(TextOrEmpty(s), TextLength(s), 0);
}
void String::Append(const String& s)
{
    AppendText(s.data, s.length, 0);
}
void String::Append(double value)
{
    const ValueText t(value);
    AppendText(t.text(), t.size(), 0);
}

String& String::operator+=(int value)
{
    Append(value);
    return *this;
}
String& String::operator+=(char c)
{
    Append(c);
    return *this;
}
String& String::operator+=(const char* s)
{
    Append(s);
    return *this;
}
String& String::operator+=(const String& s)
{
    Append(s);
    return *this;
}
String& String::operator+=(double value)
{
    Append(value);
    return *this;
}

// sep follows the text rather than preceding it, so a list built this way ends with a separator. A
// NUL sep adds none.
void String::AppendWith(int value, char sep)
{
    const ValueText t(value);
    AppendText(t.text(), t.size(), sep);
}
void String::AppendWith(char c, char sep)
{
    const ValueText t(c);
    AppendText(t.text(), t.size(), sep);
}
void String::AppendWith(const char* s, char sep)
{
    AppendText(TextOrEmpty(s), TextLength(s), sep);
}
void String::AppendWith(const String& s, char sep)
{
    AppendText(s.data, s.length, sep);
}
void String::AppendWith(double value, char sep)
{
    const ValueText t(value);
    AppendText(t.text(), t.size(), sep);
}

void String::AppendWord(int value)
{
    AppendWith(value, ' ');
}
void String::AppendWord(char c)
{
    AppendWith(c, ' ');
}
void String::AppendWord(const char* s)
{
    AppendWith(s, ' ');
}
void String::AppendWord(const String& s)
{
    AppendWith(s, ' ');
}
void String::AppendWord(double value)
{
    AppendWith(value, ' ');
}

void String::AppendLine(int value)
{
    AppendWith(value, '\n');
}
void String::AppendLine(char c)
{
    AppendWith(c, '\n');
}
void String::AppendLine(const char* s)
{
    AppendWith(s, '\n');
}
void String::AppendLine(const String& s)
{
    AppendWith(s, '\n');
}
void String::AppendLine(double value)
{
    AppendWith(value, '\n');
}

void String::AppendNewline()
{
    // Passes the newline as the separator of an empty text, so the growth rule is that of the
    // other appends.
    AppendText("", 0, '\n');
}

void String::AppendCompact(int value)
{
    const ValueText t(value);
    AppendCompactText(t.text(), t.size());
}
void String::AppendCompact(char c)
{
    const ValueText t(c);
    AppendCompactText(t.text(), t.size());
}
void String::AppendCompact(const char* s)
{
    AppendCompactText(TextOrEmpty(s), TextLength(s));
}
void String::AppendCompact(const String& s)
{
    AppendCompactText(s.data, s.length);
}
void String::AppendCompact(double value)
{
    const ValueText t(value);
    AppendCompactText(t.text(), t.size());
}

void String::AppendPart(const char* s, int pos, int n)
{
    if (n < 0)
        throw kInvalidParameter;
    const int size = TextLength(s);
    if (pos < 0 || pos > size)
        throw kOutOfRange;
    const int rest = size - pos;
    // n = 0 stands for all that is left from pos, and a larger n is cut to it: pos 2 and n 9 on
    // "abcdef" append "cdef".
    AppendText(TextOrEmpty(s) + pos, (n == 0 || n > rest) ? rest : n, 0);
}

void String::AppendPart(const String& s, int pos, int n)
{
    if (n < 0)
        throw kInvalidParameter;
    // Unlike the form for const char*, this one also refuses pos equal to the length, so an empty
    // s throws at any pos.
    if (pos < 0 || pos >= s.length)
        throw kOutOfRange;
    const int rest = s.length - pos;
    AppendText(s.data + pos, (n == 0 || n > rest) ? rest : n, 0);
}

void String::AppendPart(const char* s, int n)
{
    if (n < 0)
        throw kInvalidParameter;
    const int size = TextLength(s);
    AppendText(TextOrEmpty(s), (n == 0 || n > size) ? size : n, 0);
}

void String::AppendPart(const String& s, int n)
{
    if (n < 0)
        throw kInvalidParameter;
    AppendText(s.data, (n == 0 || n > s.length) ? s.length : n, 0);
}

// ---- assigning ----------------------------------------------------------------

void String::Assign(int value)
{
    const ValueText t(value);
    AssignText(t.text(), t.size());
}
void String::Assign(const char* s)
{
    AssignText(TextOrEmpty(s), TextLength(s));
}
void String::Assign(const String& s)
{
    AssignText(s.data, s.length);
}
void String::Assign(double value)
{
    const ValueText t(value);
    AssignText(t.text(), t.size());
}

void String::Assign(char c)
{
    // Leaves a capacity of at least 2 even when c is NUL and the text becomes empty.
    if (capacity < 2)
        delete[] Replace(2, 0);
    const ValueText t(c);
    AssignText(t.text(), t.size());
}

void String::Assign(const char* buf, int n)
{
    if (n < 0)
        throw kInvalidParameter;
    // Copies all n bytes before looking for a NUL, so buf must have n readable ones. This suits
    // fixed-width fields: "ab" padded with two NULs and n = 4 gives length 2.
    AssignText(buf, n);
    length = static_cast<int>(strnlen(data, n));
}

String& String::operator=(const String& other)
{
    // Assigning a string to itself copies the text onto itself and changes nothing. An array that
    // is large enough is kept.
    AssignText(other.data, other.length);
    return *this;
}

void String::AssignCompact(int value)
{
    const ValueText t(value);
    AssignCompactText(t.text(), t.size());
}
void String::AssignCompact(char c)
{
    const ValueText t(c);
    AssignCompactText(t.text(), t.size());
}
void String::AssignCompact(const char* s)
{
    AssignCompactText(TextOrEmpty(s), TextLength(s));
}
void String::AssignCompact(const String& s)
{
    AssignCompactText(s.data, s.length);
}
void String::AssignCompact(double value)
{
    const ValueText t(value);
    AssignCompactText(t.text(), t.size());
}

void String::AssignWith(int value, char sep)
{
    const ValueText t(value);
    AssignGrowing(t.text(), t.size(), sep);
}
void String::AssignWith(char c, char sep)
{
    const ValueText t(c);
    AssignGrowing(t.text(), t.size(), sep);
}
void String::AssignWith(const char* s, char sep)
{
    AssignGrowing(TextOrEmpty(s), TextLength(s), sep);
}
void String::AssignWith(const String& s, char sep)
{
    AssignGrowing(s.data, s.length, sep);
}
void String::AssignWith(double value, char sep)
{
    const ValueText t(value);
    AssignGrowing(t.text(), t.size(), sep);
}

void String::AssignWord(int value)
{
    AssignWith(value, ' ');
}
void String::AssignWord(char c)
{
    AssignWith(c, ' ');
}
void String::AssignWord(const char* s)
{
    AssignWith(s, ' ');
}
void String::AssignWord(const String& s)
{
    AssignWith(s, ' ');
}
void String::AssignWord(double value)
{
    AssignWith(value, ' ');
}

void String::AssignRight(const char* s, int n)
{
    if (n < 0)
        throw kInvalidParameter;
    const int size = TextLength(s);
    const int count = (n == 0 || n > size) ? size : n;
    // Takes the last count chars: n = 2 on "abcdef" starts at 6 - 2 = 4 and gives "ef". As in
    // AppendPart, n = 0 takes the whole text.
    AssignText(TextOrEmpty(s) + size - count, count);
}

void String::AssignRight(const String& s, int n)
{
    if (n < 0)
        throw kInvalidParameter;
    const int count = (n == 0 || n > s.length) ? s.length : n;
    AssignText(s.data + s.length - count, count);
}

void String::AssignFrom(const char* s, int pos)
{
    const int size = TextLength(s);
    if (pos < 0 || pos > size)
        throw kOutOfRange;
    AssignText(TextOrEmpty(s) + pos, size - pos);
}

void String::AssignFrom(const String& s, int pos)
{
    if (pos < 0 || pos > s.length)
        throw kOutOfRange;
    AssignText(s.data + pos, s.length - pos);
}

void String::AssignMid(const String& s, int pos, int n)
{
    if (n < 0)
        throw kInvalidParameter;
    if (pos < 0 || pos > s.length)
        throw kOutOfRange;
    const int rest = s.length - pos;
    // Here n = 0 gives the empty text, not the rest as in AssignLeft, AssignRight and AppendPart.
    AssignText(s.data + pos, n < rest ? n : rest);
}

void String::AssignMid(const char* s, int pos, int n)
{
    if (n < 0)
        throw kInvalidParameter;
    // pos is not checked against the text: the caller has to make sure that n bytes can be read
    // from s + pos. The result ends at the first NUL among them.
    Assign(s + pos, n);
}

void String::AssignLeft(const char* s, int n)
{
    if (n < 0)
        throw kInvalidParameter;
    const int size = TextLength(s);
    AssignText(TextOrEmpty(s), (n == 0 || n > size) ? size : n);
}

void String::AssignLeft(const String& s, int n)
{
    if (n < 0)
        throw kInvalidParameter;
    AssignText(s.data, (n == 0 || n > s.length) ? s.length : n);
}

void String::Fill(char c, int n)
{
    const int count = (n < 0 || !c) ? 0 : n;
    // count is at least 1 when this applies, so Doubled never yields a capacity of 0. Nothing of
    // the old text is kept.
    if (count >= capacity)
        delete[] Replace(Doubled(count), 0);
    SetBytes(data, c, count);
    length = count;
    data[length] = '\0';
}

void String::Fill(char c)
{
    // Overwrites the chars present and leaves the length alone. NUL is ignored, as it would end
    // the text early while length still counted it.
    if (c)
        SetBytes(data, c, length);
}

void String::AssignHex(int value, int minDigits, bool prefix)
{
    const int kMostDigits = 256;
    // The digit count is held between 1 and 256, so that zero gives "0" and the local arrays
    // cannot overflow. The prefix is not counted: 255 with minDigits 4 and prefix collects F, F,
    // 0, 0 and gives "0x00FF".
    const int wanted = minDigits < 1 ? 1 : (minDigits > kMostDigits ? kMostDigits : minDigits);
    char digits[kMostDigits];
    int count = 0;
    while ((value != 0 || count < wanted) && count < kMostDigits) {
        digits[count++] = "0123456789ABCDEF"[value & 0xF];
        value /= 16;
    }
    char text[kMostDigits + 2];
    int n = 0;
    if (prefix) {
        text[n++] = '0';
        text[n++] = 'x';
    }
    while (count > 0)
        text[n++] = digits[--count];
    AssignGrowing(text, n, 0);
}

// ---- inserting, replacing, overwriting ------------------------------------------

void String::Prepend(char c)
{
    const ValueText t(c);
    InsertText(t.text(), t.size(), 0);
}
void String::Prepend(const char* s)
{
    InsertText(TextOrEmpty(s), TextLength(s), 0);
}
void String::Prepend(const String& s)
{
    InsertText(s.data, s.length, 0);
}

void String::Insert(char c, int pos)
{
    const ValueText t(c);
    InsertText(t.text(), t.size(), pos);
}
void String::Insert(const char* s, int pos)
{
    InsertText(TextOrEmpty(s), TextLength(s), pos);
}
void String::Insert(const String& s, int pos)
{
    InsertText(s.data, s.length, pos);
}

void String::ReplaceFrom(int value, int pos)
{
    const ValueText t(value);
    ReplaceFromText(t.text(), t.size(), pos);
}
void String::ReplaceFrom(char c, int pos)
{
    const ValueText t(c);
    ReplaceFromText(t.text(), t.size(), pos);
}
void String::ReplaceFrom(const char* s, int pos)
{
    ReplaceFromText(TextOrEmpty(s), TextLength(s), pos);
}
void String::ReplaceFrom(const String& s, int pos)
{
    ReplaceFromText(s.data, s.length, pos);
}
void String::ReplaceFrom(double value, int pos)
{
    const ValueText t(value);
    ReplaceFromText(t.text(), t.size(), pos);
}

void String::Overwrite(const char* s, int pos, int n)
{
    OverwriteText(TextOrEmpty(s), TextLength(s), pos, n);
}
void String::Overwrite(const String& s, int pos, int n)
{
    OverwriteText(s.data, s.length, pos, n);
}
void String::Overwrite(const char* s, int pos)
{
    // INT_MAX as the count means all of s, since OverwriteText takes the smaller of the two.
    OverwriteText(TextOrEmpty(s), TextLength(s), pos, INT_MAX);
}
void String::Overwrite(const String& s, int pos)
{
    OverwriteText(s.data, s.length, pos, INT_MAX);
}

// ---- removing ---------------------------------------------------------------------

void String::Chop(int n)
{
    if (n < 0)
        throw kInvalidParameter;
    // Removing more chars than there are leaves the empty text and is no error; only a negative n
    // throws.
    length -= n < length ? n : length;
    data[length] = '\0';
}

void String::ChopLeft(int n)
{
    if (n < 0)
        throw kInvalidParameter;
    const int count = n < length ? n : length;
    // The extra byte carries the NUL along, so none has to be written after the shift.
    MoveBytes(data, data + count, length - count + 1);
    length -= count;
}

void String::Truncate(int pos)
{
    // pos has to be below length, so truncating at the present length throws, as does any call on
    // an empty string.
    CheckPosition(pos);
    length = pos;
    data[length] = '\0';
}

void String::Erase(int pos, int n)
{
    if (n < 0)
        throw kInvalidParameter;
    CheckPosition(pos);
    const int rest = length - pos;
    const int count = n < rest ? n : rest;
    // Closes the gap with the tail and its NUL. Erasing 2 chars at 1 from "abcdef" has rest 5 and
    // moves 4 bytes from 3 to 1, which leaves "adef".
    MoveBytes(data + pos, data + pos + count, rest - count + 1);
    length -= count;
}

void String::Erase(int pos)
{
    Erase(pos, 1);
}

void String::TrimLeft()
{
    int count = 0;
    while (count < length && IsWhiteSpace(data[count]))
        ++count;
    // Counts first and shifts once, not once for each white space char.
    ChopLeft(count);
}

void String::TrimRight()
{
    while (length > 0 && IsWhiteSpace(data[length - 1]))
        --length;
    data[length] = '\0';
}

void String::Trim()
{
    // The right end goes first, so that the shift in TrimLeft has fewer bytes to move.
    TrimRight();
    TrimLeft();
}

// ---- reading chars and pieces ------------------------------------------------------

char String::At(int pos) const
{
    CheckPosition(pos);
    return data[pos];
}

void String::SetAt(char c, int pos)
{
    CheckPosition(pos);
    data[pos] = c;
}

bool String::CharIs(char c, int pos) const
{
    CheckPosition(pos);
    return data[pos] == c;
}

void String::CopyTo(char* buf, int n, bool terminate) const
{
    if (n < 0)
        throw kInvalidParameter;
    // n = 0 copies the whole text. buf needs room for the chars copied, plus one when terminate is
    // set.
    const int count = (n == 0 || n > length) ? length : n;
    MoveBytes(buf, data, count);
    if (terminate)
        buf[count] = '\0';
}

void String::CopyTo(char* buf, int n, int pos, bool terminate) const
{
    if (n < 0)
        throw kInvalidParameter;
    CheckPosition(pos);
    const int rest = length - pos;
    const int count = (n == 0 || n > rest) ? rest : n;
    MoveBytes(buf, data + pos, count);
    if (terminate)
        buf[count] = '\0';
}

char* String::Left(int n) const
{
    if (n < 0)
        throw kInvalidParameter;
    // n = 0 gives an empty piece here, whereas in Mid it means the rest of the text.
    const int count = n < length ? n : length;
    char* piece = NewArray(count + 1);
    MoveBytes(piece, data, count);
    piece[count] = '\0';
    return piece;
}

char* String::Mid(int pos, int n) const
{
    if (n < 0)
        throw kInvalidParameter;
    CheckPosition(pos);
    const int rest = length - pos;
    const int count = (n == 0 || n > rest) ? rest : n;
    char* piece = NewArray(count + 1);
    MoveBytes(piece, data + pos, count);
    piece[count] = '\0';
    return piece;
}

// ---- comparing and searching ---------------------------------------------------------

namespace {

bool OccursAt(const String& s, int index, const char* x, int n)
{
    // The length is compared first, so that memcmp does not read beyond the text when x would run
    // over its end.
    return n <= s.length - index && std::memcmp(s.data + index, x, n) == 0;
}

int FirstIndex(const String& s, int from, const char* x, int n)
{
    // An empty x matches at from itself. That is why IndexOf gives 0 for an empty text, while
    // Contains tests for it first and returns false.
    for (int i = from; i + n <= s.length; ++i) {
        if (std::memcmp(s.data + i, x, n) == 0)
            return i;
    }
    return -1;
}

int LastIndex(const String& s, int from, const char* x, int n)
{
    // from may lie too close to the end for x to fit; OccursAt rejects such places until the index
    // is low enough.
    for (int i = from; i >= 0; --i) {
        if (OccursAt(s, i, x, n))
            return i;
    }
    return -1;
}

// pos is both the start and the result, and stays as it was when nothing is found. The start
// itself is searched, so a caller must raise pos to go on: in "aXbX", "X" is found at 1 from 0,
// again at 1 from 1, and at 3 from 2.
bool FindFrom(const String& s, const char* x, int n, int& pos)
{
    if (pos < 0 || pos >= s.length)
        return false;
    const int index = FirstIndex(s, pos, x, n);
    if (index < 0)
        return false;
    pos = index;
    return true;
}

bool FindLastFrom(const String& s, const char* x, int n, int& pos)
{
    // -1 asks for a search from the end. Otherwise pos is the highest index at which a match may
    // begin, though the match may extend past it.
    const int from = pos == -1 ? s.length - 1 : pos;
    if (from < 0 || from >= s.length || n > s.length)
        return false;
    const int index = LastIndex(s, from, x, n);
    if (index < 0)
        return false;
    pos = index;
    return true;
}

int LastIndexIn(const String& s, const char* x, int n)
{
    if (n > s.length || s.length == 0)
        return -1;
    return LastIndex(s, s.length - 1, x, n);
}

bool Begins(const String& s, const char* x, int n)
{
    return n <= s.length && std::memcmp(s.data, x, n) == 0;
}

bool Ends(const String& s, const char* x, int n)
{
    return s.length > n && std::memcmp(s.data + s.length - n, x, n) == 0;
}

}  // namespace

bool String::StartsWith(char c) const
{
    return length > 0 && data[0] == c;
}
bool String::StartsWith(const char* s) const
{
    return Begins(*this, TextOrEmpty(s), TextLength(s));
}
bool String::StartsWith(const String& s) const
{
    return Begins(*this, s.data, s.length);
}
bool String::EndsWith(char c) const
{
    return length > 0 && data[length - 1] == c;
}
bool String::EndsWithNewline() const
{
    return EndsWith('\n');
}
bool String::EndsWith(const char* s) const
{
    return Ends(*this, TextOrEmpty(s), TextLength(s));
}
bool String::EndsWith(const String& s) const
{
    return Ends(*this, s.data, s.length);
}

bool String::MatchAt(const char* s, int pos) const
{
    CheckPosition(pos);
    return OccursAt(*this, pos, TextOrEmpty(s), TextLength(s));
}

bool String::MatchAt(const String& s, int pos) const
{
    CheckPosition(pos);
    return OccursAt(*this, pos, s.data, s.length);
}

bool String::Contains(char c) const
{
    return IndexOf(c) >= 0;
}

bool String::Contains(const char* s) const
{
    const int n = TextLength(s);
    return n > 0 && FirstIndex(*this, 0, s, n) >= 0;
}

bool String::Contains(const String& s) const
{
    return s.length > 0 && FirstIndex(*this, 0, s.data, s.length) >= 0;
}

bool String::IsIn(const char* text) const
{
    // The roles are turned round: this asks whether the string occurs in text. The empty string
    // occurs in any text but null.
    return text && std::strstr(text, data) != nullptr;
}

bool String::Find(char c, int& pos) const
{
    const ValueText t(c);
    // The test of c is needed because FindFrom is given a length of 1, which would look for the
    // NUL itself.
    return c && FindFrom(*this, t.text(), 1, pos);
}

bool String::Find(const char* s, int& pos) const
{
    return FindFrom(*this, TextOrEmpty(s), TextLength(s), pos);
}
bool String::Find(const String& s, int& pos) const
{
    return FindFrom(*this, s.data, s.length, pos);
}

int String::IndexOf(char c) const
{
    if (!c)
        return -1;
    const void* found = std::memchr(data, c, length);
    return found ? static_cast<int>(static_cast<const char*>(found) - data) : -1;
}

int String::IndexOf(const char* s) const
{
    return FirstIndex(*this, 0, TextOrEmpty(s), TextLength(s));
}
int String::IndexOf(const String& s) const
{
    return FirstIndex(*this, 0, s.data, s.length);
}

int String::FindLast(char c) const
{
    for (int i = length - 1; i >= 0; --i) {
        if (data[i] == c)
            return i;
    }
    return -1;
}

bool String::FindLast(char c, int& pos) const
{
    const ValueText t(c);
    return c && FindLastFrom(*this, t.text(), 1, pos);
}

bool String::FindLast(const char* s, int& pos) const
{
    return FindLastFrom(*this, TextOrEmpty(s), TextLength(s), pos);
}
bool String::FindLast(const String& s, int& pos) const
{
    return FindLastFrom(*this, s.data, s.length, pos);
}

int String::LastIndexOf(const char* s) const
{
    return LastIndexIn(*this, TextOrEmpty(s), TextLength(s));
}
int String::LastIndexOf(const String& s) const
{
    return LastIndexIn(*this, s.data, s.length);
}

// ---- tests and conversions ---------------------------------------------------------------

namespace {

const char* SkipDigits(const char* p)
{
    while (IsDecimalDigit(*p))
        ++p;
    return p;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

}  // namespace

// Accepts an optional sign, digits with an optional fraction, and an optional exponent, ended by
// the NUL or white space. "-3.25e+7", ".5" and "12 abc" pass; "12." fails for want of a digit
// after the point, "1e" for want of an exponent. Leading white space fails too.
bool String::IsNumber() const
{
    const char* p = data;
    if (*p == '+' || *p == '-')
        ++p;
    const char* digits = p;
    p = SkipDigits(p);
    if (*p == '.') {
        const char* fraction = p + 1;
        p = SkipDigits(fraction);
        if (p == fraction)
            return false;
    } else if (p == digits) {
        return false;
    }
    if (*p == 'e' || *p == 'E') {
        ++p;
        if (*p == '+' || *p == '-')
            ++p;
        const char* exponent = p;
        p = SkipDigits(p);
        if (p == exponent)
            return false;
    }
    return *p == '\0' || IsWhiteSpace(*p);
}

bool String::HasText() const
{
    for (int i = 0; i < length; ++i) {
        if (!IsWhiteSpace(data[i]))
            return true;
    }
    return false;
}

int String::HexValue() const
{
    const char* p = data;
    // Only a lower-case x is taken as a prefix: "0X1F" stops at the X and gives 0.
    if (p[0] == '0' && p[1] == 'x')
        p += 2;
    unsigned int value = 0;
    // Stops at the first char that is no hex digit, so the NUL ends it as well. "0x1F" gives 1 *
    // 16 + 15 = 31, and no digits give 0. Unsigned arithmetic lets a long number wrap, keeping its
    // lowest bits, without undefined overflow.
    for (int digit = HexDigit(*p); digit >= 0; digit = HexDigit(*++p)) {
        value = value * 16 + static_cast<unsigned int>(digit);
    }
    return static_cast<int>(value);
}

void String::ToUpper()
{
    // The cast matters where char is signed: std::toupper is undefined for negative values other
    // than EOF.
    for (int i = 0; i < length; ++i)
        data[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(data[i])));
}

void String::ToLower()
{
    for (int i = 0; i < length; ++i)
        data[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(data[i])));
}

void String::Reverse()
{
    for (int i = 0, j = length - 1; i < j; ++i, --j) {
        const char c = data[i];
        data[i] = data[j];
        data[j] = c;
    }
}

// ---- free functions --------------------------------------------------------------------

namespace {

String Joined(const char* a, int na, const char* b, int nb)
{
    const long long total = static_cast<long long>(na) + nb;
    if (total >= INT_MAX)
        throw kCannotAllocate;
    // The int argument picks the constructor that reserves room, so neither append needs a new
    // array. Append finds the ends by itself, so a and b must be NUL-ended; na and nb serve only
    // the sizing.
    String result(static_cast<int>(total));
    result.Append(a);
    result.Append(b);
    return result;
}

}  // namespace

String operator+(char a, const String& b)
{
    const ValueText t(a);
    return Joined(t.text(), t.size(), b.data, b.length);
}

String operator+(const char* a, const String& b)
{
    return Joined(TextOrEmpty(a), TextLength(a), b.data, b.length);
}

String operator+(const String& a, int b)
{
    const ValueText t(b);
    return Joined(a.data, a.length, t.text(), t.size());
}

String operator+(const String& a, char b)
{
    const ValueText t(b);
    return Joined(a.data, a.length, t.text(), t.size());
}

String operator+(const String& a, const char* b)
{
    return Joined(a.data, a.length, TextOrEmpty(b), TextLength(b));
}
String operator+(const String& a, const String& b)
{
    return Joined(a.data, a.length, b.data, b.length);
}

String operator+(const String& a, double b)
{
    const ValueText t(b);
    return Joined(a.data, a.length, t.text(), t.size());
}

std::ostream& operator<<(std::ostream& out, const String& s)
{
    // An unformatted write: a width or fill set on the stream has no effect, and the width stays
    // set for the next item.
    return out.write(s.data, s.length);
}

std::istream& GetLine(std::istream& in, String& s)
{
    int count = 0;
    char c = '\0';
    try {
        // Chars go straight into the array over the old text. The newline is consumed but not
        // stored. get sets failbit at the end of the input, so after a last line without a newline
        // the stream reports failure although s holds that line.
        while (in.get(c) && c != '\n') {
            s.data[count++] = c;
            // Grows as soon as the array is full, so there is room for the next char or the NUL:
            // from capacity 1 it goes to 2, 4, 8.
            if (count == s.capacity)
                delete[] s.Replace(String::Doubled(count), count);
        }
    } catch (...) {
        // Makes the string whole again after a failed growth or a throwing stream. If the array is
        // full, the last char gives way to the NUL.
        s.length = count < s.capacity ? count : s.capacity - 1;
        s.data[s.length] = '\0';
        throw;
    }
    s.length = count;
    s.data[count] = '\0';
    return in;
}

}  // namespace Duskmar
