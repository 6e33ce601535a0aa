// What kemcheck finds in one description file: whether JOIN's reader takes it, why not, what
// it describes, and what it holds that CREATE never writes.
#pragma once

#include <string>
#include <vector>

#include "model/kem_info.h"

struct check_problem {
  bool error;  // the reader refuses the file; otherwise a warning
  int line;    // the file's own line number (as an editor counts); 0 for the file as a whole
  std::string message;
};

struct file_report {
  std::string name;  // the path as JOIN builds it from the argument
  bool accepted = false;
  int version = 0;     // the header's format number, once the header was read
  kem_info info = {};  // what the reader filled; comment_p is null, the texts are in comments
  std::vector<std::string> comments;
  std::vector<std::string> lines;  // the file's lines as read: CRs dropped, up to a Ctrl-Z
  std::vector<check_problem> problems;
};

// Reads and checks the file an argument names. Never fails: whatever happened is in the report.
file_report check_file(const char* argument);

bool has_errors(const file_report& report);
bool has_warnings(const file_report& report);

// ---- names of the codes, for the descriptions ----

// The platform as side A's identifier tells it.
const char* platform_name(router_hw_type hw_type);
// The transceiver whose catalogue row or list carries the id, or null.
const char* transceiver_name(int id);
// Null for a code outside its enumeration.
const char* bit_rate_name(int code);
const char* clock_name(int code);
const char* medium_name(int code);
// The firmware line's word for the kind: "REPEATER" or "FLEXIBLE".
const char* firmware_word(router_fw_type firmware_type);
// A program identifier as the file writes it: 80:00:01:01:01:01:01:01.
std::string identifier_text(const uint8_t progid[8]);
// Does the side's identifier carry a transceiver id (byte 6)?
bool identifier_names_transceiver(router_hw_type hw_type);
