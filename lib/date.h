#ifndef DUSKMAR_LIB_DATE_H
#define DUSKMAR_LIB_DATE_H

#include <ctime>

#include "lib/text_string.h"

namespace Duskmar {

// One moment of local time, by default the moment of construction. The
// broken-down fields are the date's own copy, so later conversions elsewhere
// in the process do not change them. An unset date (its local time could
// not be found) answers -1 and "".
class Date {
public:
    Date();
    // The date at moment t.
    explicit Date(time_t t);
    Date(const Date& other);
    Date& operator=(const Date& other);

    int YearSince1900() const;
    int Year() const;
    int Month0() const;
    int Month() const;
    int Day() const;
    int DayOfYear() const;
    int WeekDay() const;
    int Hour() const;
    int Minute() const;
    int Second() const;

    // English names, indexed from 0 (January, Sunday); "" out of range.
    static String MonthName(int i);
    String MonthName() const;
    static String DayName(int i);
    String DayName() const;

    // The C library's ctime text without its line end.
    String CTime() const;

    // pattern with "%D" day, "%M" month, "%Y" year, "%h" hour, "%m" minute,
    // "%s" second, "%y" two-digit year, "%%" a "%"; "%" with any other char,
    // or a final "%", gives "00". Throws the int 1 when out of memory.
    String Format(const char* pattern) const;

    time_t time;
    struct tm* tm;

private:
    void SetFrom(time_t t);
    int Field(int ::tm::*member) const;

    struct tm fields;
};

}  // namespace Duskmar

#endif  // DUSKMAR_LIB_DATE_H
