#ifndef DUSKMAR_LIB_TEXT_STRING_H
#define DUSKMAR_LIB_TEXT_STRING_H

#include <iosfwd>
#include <string>

namespace Duskmar {

// Decimal text of value; a new array that the caller releases with delete[].
char* IntToText(int value);

// Text of value with at most 15 significant digits (fixed notation for
// exponents -6..15, else "d.ddde+XX"); a new 24-byte array that the caller
// releases with delete[].
char* DoubleToText(double value);

// A field layout parsed from letters: "A<n>" column, "JR" right, "JC"
// centred, "F<c>" fill char, "P<n>" precision, "R" round, "S" plus sign.
class FormatSpec {
public:
    explicit FormatSpec(const char* spec);

    int align;  // 0 left, -1 right, -2 centred, n > 0 column of the integer part's end
    int precision;  // most fraction digits of a double; 0 means no limit
    char sign;  // '+' when a plus sign is asked for, else 0
    char fill;  // fill char; 0 means the blank
    bool round;  // round a double to precision before cutting it
};

// The growable NUL-terminated byte string that every text of the programs
// passes through. Misuse and allocation failure throw a const char* message.
class String {
public:
    // Construction and storage
    String();
    explicit String(int n);
    explicit String(char c);
    String(const char* s);
    String(const String& other);
    String(char c, int n);
    String(int value, const String& suffix);
    String(double value, const String& suffix);
    String(const std::string& s);
    ~String();

    void Reserve(int n);
    void SetCapacity(int n);
    void Compact();
    void Clear();
    char* Duplicate() const;
    // The text as a std::string, for the standard library and file names.
    std::string AsStdString() const;

    // Appending (the growing rule)
    void Append(int value);
    void Append(char c);
    void Append(const char* s);
    void Append(const String& s);
    void Append(double value);

    String& operator+=(int value);
    String& operator+=(char c);
    String& operator+=(const char* s);
    String& operator+=(const String& s);
    String& operator+=(double value);

    void AppendWith(int value, char sep);
    void AppendWith(char c, char sep);
    void AppendWith(const char* s, char sep);
    void AppendWith(const String& s, char sep);
    void AppendWith(double value, char sep);

    void AppendWord(int value);
    void AppendWord(char c);
    void AppendWord(const char* s);
    void AppendWord(const String& s);
    void AppendWord(double value);

    void AppendLine(int value);
    void AppendLine(char c);
    void AppendLine(const char* s);
    void AppendLine(const String& s);
    void AppendLine(double value);

    void AppendNewline();

    void AppendCompact(int value);
    void AppendCompact(char c);
    void AppendCompact(const char* s);
    void AppendCompact(const String& s);
    void AppendCompact(double value);

    void AppendPart(const char* s, int pos, int n);
    void AppendPart(const String& s, int pos, int n);
    void AppendPart(const char* s, int n);
    void AppendPart(const String& s, int n);

    // Assigning (the exact rule unless said otherwise)
    void Assign(int value);
    void Assign(char c);
    void Assign(const char* s);
    void Assign(const String& s);
    void Assign(double value);
    void Assign(const char* buf, int n);
    String& operator=(const String& other);

    void AssignCompact(int value);
    void AssignCompact(char c);
    void AssignCompact(const char* s);
    void AssignCompact(const String& s);
    void AssignCompact(double value);

    void AssignWith(int value, char sep);
    void AssignWith(char c, char sep);
    void AssignWith(const char* s, char sep);
    void AssignWith(const String& s, char sep);
    void AssignWith(double value, char sep);

    void AssignWord(int value);
    void AssignWord(char c);
    void AssignWord(const char* s);
    void AssignWord(const String& s);
    void AssignWord(double value);

    void AssignRight(const char* s, int n);
    void AssignRight(const String& s, int n);
    void AssignFrom(const char* s, int pos);
    void AssignFrom(const String& s, int pos);
    void AssignMid(const String& s, int pos, int n);
    void AssignMid(const char* s, int pos, int n);
    void AssignLeft(const char* s, int n);
    void AssignLeft(const String& s, int n);

    void Fill(char c, int n);
    void Fill(char c);
    void AssignHex(int value, int minDigits, bool prefix);

    // Inserting, replacing and overwriting (the growing rule)
    void Prepend(char c);
    void Prepend(const char* s);
    void Prepend(const String& s);

    void Insert(char c, int pos);
    void Insert(const char* s, int pos);
    void Insert(const String& s, int pos);

    void ReplaceFrom(int value, int pos);
    void ReplaceFrom(char c, int pos);
    void ReplaceFrom(const char* s, int pos);
    void ReplaceFrom(const String& s, int pos);
    void ReplaceFrom(double value, int pos);

    void Overwrite(const char* s, int pos, int n);
    void Overwrite(const String& s, int pos, int n);
    void Overwrite(const char* s, int pos);
    void Overwrite(const String& s, int pos);

    // Removing (the array stays)
    void Chop(int n);
    void ChopLeft(int n);
    void Truncate(int pos);
    void Erase(int pos, int n);
    void Erase(int pos);
    void TrimLeft();
    void TrimRight();
    void Trim();

    // Reading chars and pieces
    char At(int pos) const;
    void SetAt(char c, int pos);
    bool CharIs(char c, int pos) const;
    void CopyTo(char* buf, int n, bool terminate) const;
    void CopyTo(char* buf, int n, int pos, bool terminate) const;
    char* Left(int n) const;
    char* Mid(int pos, int n) const;

    // Comparing and searching
    bool StartsWith(char c) const;
    bool StartsWith(const char* s) const;
    bool StartsWith(const String& s) const;
    bool EndsWith(char c) const;
    bool EndsWithNewline() const;
    bool EndsWith(const char* s) const;
    bool EndsWith(const String& s) const;
    bool MatchAt(const char* s, int pos) const;
    bool MatchAt(const String& s, int pos) const;
    bool Contains(char c) const;
    bool Contains(const char* s) const;
    bool Contains(const String& s) const;
    bool IsIn(const char* text) const;
    bool Find(char c, int& pos) const;
    bool Find(const char* s, int& pos) const;
    bool Find(const String& s, int& pos) const;
    int IndexOf(char c) const;
    int IndexOf(const char* s) const;
    int IndexOf(const String& s) const;
    int FindLast(char c) const;
    bool FindLast(char c, int& pos) const;
    bool FindLast(const char* s, int& pos) const;
    bool FindLast(const String& s, int& pos) const;
    int LastIndexOf(const char* s) const;
    int LastIndexOf(const String& s) const;

    // Tests and conversions
    bool IsNumber() const;
    bool HasText() const;
    int HexValue() const;
    void ToUpper();
    void ToLower();
    void Reverse();

    // Fixed-width fields (lib/format_spec.cpp): laid out by a FormatSpec.
    void AssignFormatted(double value, int width, const char* spec);
    void AssignFormatted(int value, int width, const char* spec);
    void AssignFormatted(char c, int width, const char* spec);
    void AssignFormatted(const char* s, int width, const char* spec);
    void AssignFormatted(const String& s, int width, const char* spec);
    void AppendFormatted(double value, int width, const char* spec);
    void AppendFormatted(int value, int width, const char* spec);
    void AppendFormatted(char c, int width, const char* spec);
    void AppendFormatted(const char* s, int width, const char* spec);
    void AppendFormatted(const String& s, int width, const char* spec);
    void PadTo(int width, bool left);

    char* data;
    int length;
    int capacity;

private:
    friend class StringCursor;
    friend std::istream& GetLine(std::istream& in, String& s);

    static char* Allocate(long long bytes);
    static int Doubled(long long needed);
    char* Replace(long long newCapacity, int keep);
    void CheckPosition(int pos) const;
    void AppendText(const char* s, int n, char sep);
    void AppendCompactText(const char* s, int n);
    void AssignText(const char* s, int n);
    void AssignGrowing(const char* s, int n, char sep);
    void AssignCompactText(const char* s, int n);
    void InsertText(const char* s, int n, int pos);
    void ReplaceFromText(const char* s, int n, int pos);
    void OverwriteText(const char* s, int n, int pos, int count);

    // Fixed-width fields (lib/format_spec.cpp).
    void PutField(const char* field, int n, bool append);
};

String operator+(char a, const String& b);
String operator+(const char* a, const String& b);
String operator+(const String& a, int b);
String operator+(const String& a, char b);
String operator+(const String& a, const char* b);
String operator+(const String& a, const String& b);
String operator+(const String& a, double b);

std::ostream& operator<<(std::ostream& out, const String& s);

// Reads one line (up to and without the "\n") over s; a "\r" before the
// "\n" stays in the text.
std::istream& GetLine(std::istream& in, String& s);

// A reading position over the text of a String. Replacing the array of
// that String invalidates the cursor until it is attached again.
class StringCursor {
public:
    StringCursor();
    explicit StringCursor(String& text);
    explicit StringCursor(const char* s);
    ~StringCursor();
    StringCursor(const StringCursor&) = delete;
    StringCursor& operator=(const StringCursor&) = delete;

    void Attach(String& text);

    // Moving
    bool Back(int n);
    bool Forward(int n);
    bool SetPosition(int i);
    bool SkipTo(char c);
    bool SkipPast(char c, int n);
    bool SkipLines(int n);
    bool SkipWords(int n);
    bool SkipSpaces();
    bool NextNonSpace(char& c);
    char GetChar();
    void BackWord();
    void BackTo(char c);
    bool FindFirst(char c);
    bool Find(const char* s);
    bool Find(const String& s);
    bool LookingAt(const char* s) const;
    bool LookingAt(const String& s) const;

    // Reading pieces (each replaces the text of out)
    bool GetWord(String& out);
    bool GetLine(String& out);
    bool GetUntil(String& out, char c);
    bool Get(String& out, int n);
    bool GetRest(String& out);
    void GetBefore(String& out) const;
    bool GetWrapped(String& out, int width);
    std::string RestAsStdString();
    std::string NextWordAsStdString();

    String* owned;
    const String* text;
    const char* pos;

private:
    bool AtEnd() const;
    const char* Start() const;
    void SkipWhite();
    void TakePiece(String& out, const char* end, const char* next);
};

}  // namespace Duskmar

#endif  // DUSKMAR_LIB_TEXT_STRING_H
