/*
 * Turns a time_t into local calendar fields and answers questions about them as numbers, names or
 * formatted text. Constructors go through SetFrom, except the copy, which takes over the fields
 * already worked out. The tm pointer doubles as the validity flag: it is either null or points at
 * the object's own fields, and the accessors test it before reading.
 */
#include "lib/date.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

namespace Duskmar {

namespace {

const char* const kMonths[12] = {"January", "February", "March", "April", "May", "June", "July",
    "August", "September", "October", "November", "December"};

const char* const kWeekdays[7] = {
    "Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

// The pattern text grows in steps of this many bytes.
const std::string::size_type kFormatStep = 1024;

// value with leading zeros to at least digits digits.
void AppendDigits(std::string& out, int value, int digits)
{
    char text[16];
    // digits is a minimum width, not a limit: 7 with 2 digits gives "07", while 12024 with 4 keeps
    // all five.
    std::snprintf(text, sizeof text, "%0*d", digits, value);
    out += text;
}

}  // namespace

Date::Date() : time(0), tm(nullptr)
{
    // The global scope is spelled out because the member time hides the C function.
    SetFrom(::time(nullptr));
}

Date::Date(time_t t) : time(0), tm(nullptr)
{
    SetFrom(t);
}

// Copying the other date's pointer would leave this one tied to that object's lifetime, so tm is
// aimed at the local copy instead.
Date::Date(const Date& other) : time(other.time), tm(nullptr), fields(other.fields)
{
    if (other.tm)
        tm = &fields;
}

Date& Date::operator=(const Date& other)
{
    time = other.time;
    fields = other.fields;
    // On self-assignment this leaves the pointer as it was.
    tm = other.tm ? &fields : nullptr;
    return *this;
}

void Date::SetFrom(time_t t)
{
    time = t;
    std::memset(&fields, 0, sizeof fields);
    // localtime_r returns null when the year does not fit its field, which leaves the date unset.
    tm = localtime_r(&time, &fields) ? &fields : nullptr;
}

int Date::Field(int ::tm::*member) const
{
    return tm ? tm->*member : -1;
}

int Date::YearSince1900() const
{
    return Field(&::tm::tm_year);
}
int Date::Year() const
{
    // The test comes before the sum: adding 1900 to Field's -1 would answer 1899 for an unset
    // date.
    return tm ? tm->tm_year + 1900 : -1;
}
int Date::Month0() const
{
    return Field(&::tm::tm_mon);
}
int Date::Month() const
{
    return tm ? tm->tm_mon + 1 : -1;
}
int Date::Day() const
{
    return Field(&::tm::tm_mday);
}
int Date::DayOfYear() const
{
    return Field(&::tm::tm_yday);
}
int Date::WeekDay() const
{
    return Field(&::tm::tm_wday);
}
int Date::Hour() const
{
    return Field(&::tm::tm_hour);
}
int Date::Minute() const
{
    return Field(&::tm::tm_min);
}
int Date::Second() const
{
    return Field(&::tm::tm_sec);
}

String Date::MonthName(int i)
{
    return String(i >= 0 && i < 12 ? kMonths[i] : "");
}

String Date::MonthName() const
{
    return tm ? MonthName(tm->tm_mon) : String();
}

String Date::DayName(int i)
{
    return String(i >= 0 && i < 7 ? kWeekdays[i] : "");
}

String Date::DayName() const
{
    return tm ? DayName(tm->tm_wday) : String();
}

String Date::CTime() const
{
    if (!tm)
        return String();
    // ctime_r needs room for at least 26 bytes. It converts time afresh and does not use the
    // stored fields.
    char text[64];
    if (!ctime_r(&time, text))
        return String();
    std::size_t n = std::strlen(text);
    while (n > 0 && text[n - 1] == '\n')
        text[--n] = '\0';
    return String(text);
}

String Date::Format(const char* pattern) const
{
    if (!tm || !pattern || !*pattern)
        return String();
    std::string out;
    try {
        out.reserve(kFormatStep);
        for (const char* p = pattern; *p; ++p) {
            // Room for the longest replacement before it is added.
            if (out.size() + 16 > out.capacity())
                out.reserve(out.capacity() + kFormatStep);
            if (*p != '%') {
                out += *p;
                continue;
            }
            // Steps onto the letter after the "%", so "%Y-%M-%D" on 5 March 2024 gives
            // "2024-03-05".
            switch (*++p) {
            case '%': out += '%'; break;
            case 'D': AppendDigits(out, tm->tm_mday, 2); break;
            case 'M': AppendDigits(out, tm->tm_mon + 1, 2); break;
            case 'Y': AppendDigits(out, tm->tm_year + 1900, 4); break;
            case 'h': AppendDigits(out, tm->tm_hour, 2); break;
            case 'm': AppendDigits(out, tm->tm_min, 2); break;
            case 's': AppendDigits(out, tm->tm_sec, 2); break;
            // tm_year counts from 1900, so 2024 is stored as 124 and gives "24".
            case 'y': AppendDigits(out, tm->tm_year % 100, 2); break;
            default: out += "00"; break;
            }
            // After a final "%", p already stands on the terminator, and the loop's ++p would step
            // past the end.
            if (!*p)
                break;
        }
    } catch (const std::bad_alloc&) {
        throw 1;
    }
    return String(out);
}

}  // namespace Duskmar
