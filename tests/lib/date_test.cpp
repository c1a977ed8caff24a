/*
 * Pins down how a Date splits a moment into local time fields, names and formatted text. Moments
 * are built from local fields through mktime, so the expected values hold in whatever time zone
 * the tests run. Later tests cover what copies share, the current time, and a moment that has no
 * local time at all.
 */
#include "lib/date.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>

namespace Duskmar {
namespace {

// The moment that is the given local time.
time_t LocalMoment(int year, int month, int day, int hour, int minute, int second)
{
    struct tm fields;
    std::memset(&fields, 0, sizeof fields);
    // struct tm counts years from 1900 and months from 0, so July 2009 is stored as 109 and 6.
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    // A negative value makes mktime work out daylight saving itself; the 0 left by memset would
    // claim standard time and could move a summer moment by an hour.
    fields.tm_isdst = -1;
    return mktime(&fields);
}

class DateTest : public testing::Test {
protected:
    DateTest() : date(LocalMoment(2009, 7, 3, 5, 7, 9)) { }
    Date date;
};

TEST_F(DateTest, FieldsOfTheMoment)
{
    ASSERT_NE(nullptr, date.tm);
    EXPECT_EQ(109, date.YearSince1900());
    EXPECT_EQ(2009, date.Year());
    EXPECT_EQ(6, date.Month0());
    EXPECT_EQ(7, date.Month());
    EXPECT_EQ(3, date.Day());
    // Counted from 0: January to June 2009 have 181 days, so 3 July is 181 + 3 - 1 = 183.
    EXPECT_EQ(183, date.DayOfYear());
    EXPECT_EQ(5, date.WeekDay());
    EXPECT_EQ(5, date.Hour());
    EXPECT_EQ(7, date.Minute());
    EXPECT_EQ(9, date.Second());
    EXPECT_EQ("July", date.MonthName().AsStdString());
    EXPECT_EQ("Friday", date.DayName().AsStdString());
}

TEST_F(DateTest, FormatCodes)
{
    // Codes are case-sensitive, and an unknown one, or a lone % at the end, gives "00": "%Y%"
    // becomes "2009" followed by "00". In "%%D" the pair is used up first, which leaves D as plain
    // text.
    const struct {
        const char* pattern;
        const char* expected;
    } cases[] = {
        {"temp%y%M%D%h%m%s", "temp090703050709"},
        {"%D/%M/%Y %h:%m:%s", "03/07/2009 05:07:09"},
        {"100%%", "100%"},
        {"%%D", "%D"},
        {"%q", "00"},
        {"%d", "00"},
        {"%Y%", "200900"},
        {"abc%", "abc00"},
        {"%", "00"},
        {"no codes", "no codes"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, date.Format(c.pattern).AsStdString())
            << "pattern '" << c.pattern << "'";
}

TEST_F(DateTest, FormatCopiesPatternsLongerThanItsFirstBuffer)
{
    std::string pattern;
    std::string expected;
    for (int i = 0; i < 700; ++i) {
        pattern += "ab%Y";
        expected += "ab2009";
    }
    String result = date.Format(pattern.c_str());
    // 700 repeats of the six characters "ab2009".
    EXPECT_EQ(4200, result.length);
    EXPECT_EQ(expected, result.AsStdString());
}

TEST_F(DateTest, CTimeHasNoLineEnd)
{
    char expected[64];
    ASSERT_NE(nullptr, ctime_r(&date.time, expected));
    // ctime_r ends its text with a newline, which is cut off here to leave 24 characters.
    expected[std::strlen(expected) - 1] = '\0';
    String text = date.CTime();
    EXPECT_EQ(expected, text.AsStdString());
    EXPECT_EQ(24, text.length);
    EXPECT_EQ(0, std::strncmp("Fri Jul  3 05:07:09 2009", text.data, 24));
}

TEST(DateNames, TablesIndexedFromZero)
{
    EXPECT_EQ("January", Date::MonthName(0).AsStdString());
    EXPECT_EQ("December", Date::MonthName(11).AsStdString());
    EXPECT_EQ("", Date::MonthName(12).AsStdString());
    EXPECT_EQ("", Date::MonthName(-1).AsStdString());
    EXPECT_EQ("Sunday", Date::DayName(0).AsStdString());
    EXPECT_EQ("Saturday", Date::DayName(6).AsStdString());
    EXPECT_EQ("", Date::DayName(7).AsStdString());
    EXPECT_EQ("", Date::DayName(-1).AsStdString());
}

TEST(DateOwnFields, ASecondDateLeavesTheFirstAlone)
{
    Date first(LocalMoment(2009, 7, 3, 5, 7, 9));
    Date second(LocalMoment(1999, 12, 31, 23, 59, 58));
    // With one shared buffer, like the one localtime returns, making the second date would turn
    // the first into 1999.
    EXPECT_NE(first.tm, second.tm);
    EXPECT_EQ("temp090703050709", first.Format("temp%y%M%D%h%m%s").AsStdString());
    EXPECT_EQ("temp991231235958", second.Format("temp%y%M%D%h%m%s").AsStdString());

    Date copy(first);
    EXPECT_NE(first.tm, copy.tm) << "a copy has fields of its own";
    // Had the copy kept the first date's pointer, assigning through it could change the first date
    // too.
    copy = second;
    EXPECT_EQ(1999, copy.Year());
    EXPECT_EQ(2009, first.Year());
}

TEST(DateNow, ConstructedAtTheCurrentTime)
{
    time_t before = ::time(nullptr);
    Date now;
    time_t after = ::time(nullptr);
    ASSERT_NE(nullptr, now.tm);
    // The clock may tick between the calls, so the date is held between two readings instead of
    // being compared with one.
    EXPECT_LE(before, now.time);
    EXPECT_GE(after, now.time);
}

TEST(DateUnset, AMomentWithoutLocalTimeAnswersMinusOneAndEmptyTexts)
{
    // With a 64-bit time_t this year does not fit the int tm_year, so the conversion to local time
    // fails and tm stays null.
    Date unset(std::numeric_limits<time_t>::max());
    ASSERT_EQ(nullptr, unset.tm);
    EXPECT_EQ(-1, unset.Year());
    EXPECT_EQ(-1, unset.YearSince1900());
    EXPECT_EQ(-1, unset.Month());
    EXPECT_EQ(-1, unset.Month0());
    EXPECT_EQ(-1, unset.Day());
    EXPECT_EQ(-1, unset.DayOfYear());
    EXPECT_EQ(-1, unset.WeekDay());
    EXPECT_EQ(-1, unset.Hour());
    EXPECT_EQ(-1, unset.Minute());
    EXPECT_EQ(-1, unset.Second());
    EXPECT_EQ("", unset.Format("%Y").AsStdString());
    EXPECT_EQ("", unset.CTime().AsStdString());
    EXPECT_EQ("", unset.MonthName().AsStdString());
    EXPECT_EQ("", unset.DayName().AsStdString());
    // Copying must cope with a null tm instead of reading fields through it.
    Date copy(unset);
    EXPECT_EQ(nullptr, copy.tm);
}

}  // namespace
}  // namespace Duskmar
