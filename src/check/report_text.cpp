/*
 * Writes one file's report as plain text for a reader at a terminal. A file the reader accepted is
 * described first, its platform and firmware and then each side it defines, unless the caller asks
 * for quiet. The problems follow in the order the checks stored them, whether or not the file was
 * accepted. Nothing here changes the report or decides what counts as a problem.
 */
#include <cstdio>

#include "check/report.h"

namespace {

// FILE:LINE:COLUMN: as compilers print it, so that editors jump to the place; the column is left
// out where the problem is the line's as a whole, the line where it is the file's.
void print_problem(const file_report& report, const check_problem& problem, FILE* out) {
  const char* severity = problem.error ? "error" : "warning";
  if (problem.line > 0 && problem.column > 0)
    fprintf(out, "%s:%d:%d: %s: %s\n", report.name.c_str(), problem.line, problem.column, severity,
            problem.message.c_str());
  else if (problem.line > 0)
    fprintf(out, "%s:%d: %s: %s\n", report.name.c_str(), problem.line, severity,
            problem.message.c_str());
  else
    fprintf(out, "%s: %s: %s\n", report.name.c_str(), severity, problem.message.c_str());
}

void print_side(const kem_info& info, int index) {
  const kem_side_info& side = info.side_info[index];
  // These lookups return null for a code outside its menu. Each is tested before printing, since
  // %s must not get a null pointer, and the raw code is printed too, so "unknown (code 42)" still
  // tells what the file holds.
  const char* rate = bit_rate_name(side.bit_rate);
  const char* clock = clock_name(side.clock_rate);
  const char* medium = medium_name(side.medium);
  printf("  side %c:\n", index == 0 ? 'A' : 'B');
  // Byte 6 of the identifier is a transceiver id only on platforms whose identifiers name one;
  // elsewhere it must not be looked up as an id.
  if (identifier_names_transceiver(info.hw_type)) {
    const char* xcvr = transceiver_name(side.progid[6]);
    printf("    transceiver:        %s (id %d)\n", xcvr != nullptr ? xcvr : "unknown",
           side.progid[6]);
  } else {
    printf("    transceiver:        not recorded (this identifier names none)\n");
  }
  printf("    bit rate:           %s (code %d)\n", rate != nullptr ? rate : "unknown",
         side.bit_rate);
  printf("    clock:              %s (code %d)\n", clock != nullptr ? clock : "unknown",
         side.clock_rate);
  printf("    medium:             %s (code %d)\n", medium != nullptr ? medium : "unknown",
         side.medium);
  printf("    processor model:    %d\n", side.tavic_model);
  printf("    firmware revision:  %d\n", side.system_rev);
  printf("    internal memory:    %d\n", side.internal_ram);
  printf("    external memory:    %d\n", side.external_ram);
  printf("    program identifier: %s\n", identifier_text(side.progid).c_str());
}

}  // namespace

void print_report(const file_report& report, bool quiet, FILE* out) {
  // A refused file has no complete description to show, so only its problems are printed.
  if (!quiet && report.accepted) {
    const kem_info& info = report.info;
    printf("%s: router description, KEM Version %d\n", report.name.c_str(), report.version);
    printf("  platform:           %s\n", platform_name(info.hw_type));
    printf("  firmware:           %s\n", info.firmware_type == REPEATER
                                             ? "REPEATER (repeater only)"
                                             : "FLEXIBLE (flexible router)");
    printf("  sides:              %s\n", info.side_b_defined != 0 ? "two, A and B" : "one, A");
    print_side(info, 0);
    if (info.side_b_defined != 0) print_side(info, 1);
    printf("  comment lines:      %d\n", report.comment_count);
  }
  for (const check_problem& problem : report.problems) print_problem(report, problem, out);
}
