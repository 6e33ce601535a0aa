/*
 * Turns a moment, given in seconds, into the date text of the file header. The moment comes from
 * SOURCE_DATE_EPOCH or the system clock, and a source that fails, by returning 1, hands over to
 * the next.
 */
#include "platform/clock.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "platform/system.h"

namespace {

const char* const day_names[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const month_names[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

}  // namespace

int clock_fixed_seconds(long long& seconds) {
  const char* text = getenv("SOURCE_DATE_EPOCH");
  if (text == nullptr || *text == '\0') return 1;
  long long value = 0;
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9') return 1;
    // Tested before multiplying: a value of at most 10^12 grows to at most 10^13 + 9, so no run of
    // digits can overflow it.
    if (value > 1000000000000LL) return 1;  // long past the year 9999
    value = value * 10 + (*p - '0');
  }
  seconds = value;
  return 0;
}

int clock_format_time(long long seconds, char text[CLOCK_TEXT_SIZE]) {
  struct tm local = {};
  if (!system_local_time(seconds, local)) return 1;
  int year = local.tm_year + 1900;
  // Keeps both name lookups inside their tables and the year within its four columns.
  if (year < 0 || year > 9999 || local.tm_wday < 0 || local.tm_wday > 6 || local.tm_mon < 0 ||
      local.tm_mon > 11)
    return 1;
  snprintf(text, CLOCK_TEXT_SIZE, "%s %s %02d %02d:%02d:%02d %04d", day_names[local.tm_wday],
           month_names[local.tm_mon], local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
           year);
  return 0;
}

void clock_local_time_text(char text[CLOCK_TEXT_SIZE]) {
  long long seconds = 0;
  if (clock_fixed_seconds(seconds) == 0 && clock_format_time(seconds, text) == 0) return;
  if (clock_format_time(static_cast<long long>(time(nullptr)), text) == 0) return;
  // Second 0 falls in 1969 or 1970 in local time, so its year fits.
  clock_format_time(0, text);
}
