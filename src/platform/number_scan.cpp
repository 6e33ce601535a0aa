/*
 * Parses a signed decimal in one forward pass, leaving value untouched when no digit follows the
 * sign.
 */
#include "platform/number_scan.h"

bool is_scan_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

const char* scan_decimal(const char* text, long long& value) {
  const char* p = text;
  while (is_scan_space(*p)) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  if (*p < '0' || *p > '9') return nullptr;
  constexpr long long cap = 1000000000000LL;  // far beyond any 16-bit value
  long long magnitude = 0;
  while (*p >= '0' && *p <= '9') {
    // Digits past the cap are consumed but not added, so magnitude stays below 10^13.
    if (magnitude < cap) magnitude = magnitude * 10 + (*p - '0');
    ++p;
  }
  value = negative ? -magnitude : magnitude;
  return p;
}
