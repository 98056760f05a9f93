// GetTimeFormatA on Linux: the environment's locale decides the format, the buffer follows the
// Windows size rules, and caller formats and flags use Windows time pictures.
#include <gtest/gtest.h>

#include <windows.h>

#include <locale.h>

#include <string>

#include "support/temp_files.h"

namespace {

// Builds a SYSTEMTIME with only hour, minute and second set; the value-initialization leaves every
// date field zero.
SYSTEMTIME At(WORD hour, WORD minute, WORD second) {
  SYSTEMTIME time = {};
  time.wHour = hour;
  time.wMinute = minute;
  time.wSecond = second;
  return time;
}

// Returns the characters without the terminator, because GetTimeFormatA counts it: "13:05:09"
// returns 9, so 8 characters are kept. A zero return becomes "failed", which no expected time
// string equals.
std::string Format(const SYSTEMTIME& time, DWORD flags = 0, const char* format = nullptr) {
  char text[64] = "unwritten";
  int written = GetTimeFormatA(LOCALE_USER_DEFAULT, flags, &time, format, text, sizeof text);
  return written > 0 ? std::string(text, size_t(written - 1)) : "failed";
}

// Reports whether newlocale accepts the name for LC_TIME alone; the probe locale is released at
// once, and only the pointer's null test is used.
bool Installed(const char* name) {
  locale_t probe = newlocale(LC_TIME_MASK, name, nullptr);
  if (probe != nullptr) freelocale(probe);
  return probe != nullptr;
}

// The fields are built before each test in declaration order, taking LC_ALL and LC_TIME with
// nullptr and LANG with "C"; the first expectation of the locale test, a 24-hour time with no
// marker, rests on this starting point.
class TimeFormatTest : public ::testing::Test {
 protected:
  ScopedEnv all{"LC_ALL", nullptr};
  ScopedEnv time{"LC_TIME", nullptr};
  ScopedEnv lang{"LANG", "C"};
};

TEST_F(TimeFormatTest, TwelveHourLocalesGetAMarkerAndTwentyFourHourOnesDoNot) {
  EXPECT_EQ(Format(At(13, 5, 9)), "13:05:09");
  // The C check above runs before this skip, so it holds on systems without these locales too.
  if (!Installed("en_US.UTF-8") || !Installed("de_DE.UTF-8")) GTEST_SKIP() << "en_US/de_DE locales missing";
  setenv("LANG", "en_US.UTF-8", 1);
  EXPECT_EQ(Format(At(13, 5, 9)), "01:05:09 PM");
  // Hour 0 reads as 12 on a 12-hour clock, followed by AM.
  EXPECT_EQ(Format(At(0, 30, 0)), "12:30:00 AM");
  setenv("LANG", "de_DE.UTF-8", 1);
  EXPECT_EQ(Format(At(13, 5, 9)), "13:05:09");
  // LC_ALL outranks LC_TIME, which outranks LANG.
  setenv("LC_TIME", "en_US.UTF-8", 1);
  EXPECT_EQ(Format(At(13, 5, 9)), "01:05:09 PM");
  setenv("LC_ALL", "de_DE.UTF-8", 1);
  EXPECT_EQ(Format(At(13, 5, 9)), "13:05:09");
  // A locale that is not installed reads like C.
  setenv("LC_ALL", "xx_NOWHERE.UTF-8", 1);
  EXPECT_EQ(Format(At(13, 5, 9)), "13:05:09");
}

TEST_F(TimeFormatTest, SizesCountTheTerminatorAndTooSmallBuffersFail) {
  SYSTEMTIME t = At(7, 8, 9);
  // A null buffer with size 0 asks for the length needed: 8 characters for "07:08:09" plus the
  // terminator gives 9.
  EXPECT_EQ(GetTimeFormatA(0, 0, &t, nullptr, nullptr, 0), 9);
  char text[9];
  SetLastError(0);
  // 8 bytes is one short of 9, so the call writes nothing and returns 0.
  EXPECT_EQ(GetTimeFormatA(0, 0, &t, nullptr, text, 8), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(GetTimeFormatA(0, 0, &t, nullptr, text, 9), 9);
  EXPECT_STREQ(text, "07:08:09");

  // Hour 24 lies outside 0 to 23, so it is rejected as a parameter.
  SYSTEMTIME bad = At(24, 0, 0);
  EXPECT_EQ(GetTimeFormatA(0, 0, &bad, nullptr, text, 9), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  // A null buffer with a nonzero size is rejected, unlike the size query above.
  EXPECT_EQ(GetTimeFormatA(0, 0, &t, nullptr, nullptr, 9), 0);

  // No time given: now, in the same shape.
  EXPECT_EQ(GetTimeFormatA(0, 0, nullptr, nullptr, text, 9), 9);
  // The current time is unknown here, so only the separators' positions are checked.
  EXPECT_EQ(text[2], ':');
  EXPECT_EQ(text[5], ':');
}

TEST_F(TimeFormatTest, FlagsAndCallerPicturesFollowTheWindowsRules) {
  SYSTEMTIME t = At(15, 4, 3);
  EXPECT_EQ(Format(t, TIME_NOSECONDS), "15:04");
  // Single letters drop the zero padding and t gives one letter of the marker; "|" is copied as it
  // stands.
  EXPECT_EQ(Format(t, 0, "h:m:s t|hh:mm:ss tt"), "3:4:3 P|03:04:03 PM");
  // Text in single quotes is literal, and a doubled quote inside it yields one quote.
  EXPECT_EQ(Format(t, 0, "H 'o''clock' mm"), "15 o'clock 04");
  // The flags override the picture: the hour goes 24-hour and the marker is dropped together with
  // the space before it.
  EXPECT_EQ(Format(t, TIME_FORCE24HOURFORMAT | TIME_NOTIMEMARKER, "hh:mm:ss tt"), "15:04:03");
  // TIME_NOSECONDS removes the seconds with the colon before them: "tt h:mm:ss" becomes "PM 3:04".
  EXPECT_EQ(Format(t, TIME_NOSECONDS, "tt h:mm:ss"), "PM 3:04");
}

}  // namespace
