// Local time in the page. The browser's Date and Intl know the zones; what they do not know is
// TZ, so the zone is chosen here as the C library would: TZ unset is the browser's own zone, a
// zone name (Europe/Berlin, UTC) is looked up by the browser, and a fixed POSIX zone such as
// UTC0 or <+0330>-3:30 is computed here. The seconds are 64 bits, whatever time_t is.

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/system.h"

namespace {

// The date of a day counted from 1970-01-01 (a proleptic Gregorian calendar).
void date_of_day(long long day, int& year, int& month, int& mday) {
  day += 719468;  // from 0000-03-01
  const long long era = (day >= 0 ? day : day - 146096) / 146097;
  const long long of_era = day - era * 146097;
  const long long year_of_era = (of_era - of_era / 1460 + of_era / 36524 - of_era / 146096) / 365;
  const long long of_year = of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const long long month_from_march = (5 * of_year + 2) / 153;
  mday = static_cast<int>(of_year - (153 * month_from_march + 2) / 5 + 1);
  month = static_cast<int>(month_from_march < 10 ? month_from_march + 3 : month_from_march - 9);
  year = static_cast<int>(year_of_era + era * 400 + (month <= 2 ? 1 : 0));
}

// The day (from 1970-01-01) of a date.
long long day_of_date(int year, int month, int mday) {
  year -= month <= 2 ? 1 : 0;
  const long long era = (year >= 0 ? year : year - 399) / 400;
  const long long year_of_era = year - era * 400;
  const long long of_year = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + mday - 1;
  const long long of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + of_year;
  return era * 146097 + of_era - 719468;
}

void fill(long long seconds, struct tm& local) {
  long long day = seconds >= 0 ? seconds / 86400 : -((-seconds + 86399) / 86400);
  long long in_day = seconds - day * 86400;
  int year, month, mday;
  date_of_day(day, year, month, mday);
  local = {};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = mday;
  local.tm_hour = static_cast<int>(in_day / 3600);
  local.tm_min = static_cast<int>(in_day / 60 % 60);
  local.tm_sec = static_cast<int>(in_day % 60);
  local.tm_wday = static_cast<int>(((day % 7) + 11) % 7);  // 1970-01-01 was a Thursday
  local.tm_yday = static_cast<int>(day - day_of_date(year, 1, 1));
}

// A fixed POSIX zone, "NAME[+|-]hh[:mm[:ss]]" with NAME of three letters or more or <...>, and
// nothing after it: the seconds to add to UTC. False for anything else.
bool fixed_zone(const char* tz, long long& east) {
  const char* p = tz;
  if (*p == '<') {
    while (*p != '\0' && *p != '>') ++p;
    if (*p++ != '>') return false;
  } else {
    while (isalpha(static_cast<unsigned char>(*p))) ++p;
    if (p - tz < 3) return false;
  }
  int sign = 1;
  if (*p == '+' || *p == '-') sign = *p++ == '-' ? -1 : 1;
  long long parts[3] = {0, 0, 0};
  for (int i = 0; i < 3; ++i) {
    if (!isdigit(static_cast<unsigned char>(*p))) return false;
    while (isdigit(static_cast<unsigned char>(*p))) parts[i] = parts[i] * 10 + (*p++ - '0');
    if (*p != ':') break;
    ++p;
  }
  if (*p != '\0' || parts[0] > 24 || parts[1] > 59 || parts[2] > 59) return false;
  east = -sign * (parts[0] * 3600 + parts[1] * 60 + parts[2]);  // POSIX counts west
  return true;
}

}  // namespace

// The wall clock of a moment in a zone the browser knows (the browser's own for an empty
// name): year, month, day, hour, minute, second into out. 0 when it knows no such zone or
// moment. In web/local_time_library.js.
extern "C" int browser_wall_clock(double ms, const char* zone, int* out);

bool system_local_time(long long seconds, struct tm& local) {
  if (seconds > 253402300799LL || seconds < -62135596800LL) return false;  // years 1 to 9999
  const char* tz = getenv("TZ");
  if (tz != nullptr && *tz == ':') ++tz;
  long long east = 0;
  if (tz != nullptr && fixed_zone(tz, east)) {
    fill(seconds + east, local);
    return true;
  }
  int wall[6];
  if (browser_wall_clock(static_cast<double>(seconds) * 1000.0, tz != nullptr ? tz : "", wall) ==
      0) {
    if (tz == nullptr) return false;
    fill(seconds, local);  // a zone no one knows: UTC, as the C library takes it
    return true;
  }
  long long wall_seconds =
      day_of_date(wall[0], wall[1], wall[2]) * 86400 + wall[3] * 3600LL + wall[4] * 60LL + wall[5];
  fill(wall_seconds, local);
  return true;
}
