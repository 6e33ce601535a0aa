// Reading a file for kemcheck: opened once, read once by JOIN's own reader, with every piece it
// reads kept in the line map as it goes; then the rooms of the check look at the map.

#include "check/file_check.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "file/kem_names.h"
#include "model/xcvr_catalogue.h"
#include "platform/number_scan.h"
#include "platform/text_stream.h"

namespace {

// How far behind the line where the reader refused a file kemcheck still reads: enough for the
// lines an editor shows around it, never an endless input.
constexpr size_t READ_BEHIND_REFUSAL = size_t{64} * 1024;

// How much of the lines behind the comments of a file the reader takes is kept: enough to quote
// them; the rest is only counted, so that what follows the comments costs no memory however long.
constexpr size_t KEPT_BEHIND_COMMENTS = size_t{64} * 1024;

// Reads the rest of the stream into the map, all of it or up to budget bytes.
void read_rest(text_stream& in, line_map& map, size_t budget) {
  char piece[TEXT_LINE_SIZE];
  int length;
  while (!map.cut_short && (length = text_stream_read_line(in, piece, sizeof piece)) > 0) {
    if (static_cast<size_t>(length) >= budget) {
      map.cut_short = !in.ended;
      break;
    }
    budget -= static_cast<size_t>(length);
  }
}

}  // namespace

size_t after_values(std::string_view piece, int values) {
  const std::string line(piece);
  const char* p = line.c_str();
  for (int i = 0; i < values && p != nullptr; ++i) {
    long long ignored = 0;
    p = scan_decimal(p, ignored);
  }
  return p == nullptr ? piece.size() : static_cast<size_t>(p - line.c_str());
}

int count_values(std::string_view piece) {
  const std::string line(piece);
  int values = 0;
  long long ignored = 0;
  for (const char* p = line.c_str(); (p = scan_decimal(p, ignored)) != nullptr;) ++values;
  return values;
}

std::string excerpt(std::string_view text) {
  constexpr size_t SHOWN = 40;
  if (text.size() <= SHOWN) return std::string(text);
  return std::string(text.substr(0, SHOWN - 3)) + "...";
}

const char* platform_name(router_hw_type hw_type) {
  switch (hw_type) {
    case RTR_HW_PD301:
      return "Protodeck router, version 3.01 or later";
    case RTR_HW_PD300:
      return "Protodeck router, version 3.00 or earlier";
    case RTR_HW_MODULE:
    case RTR_HW_STICK:
      break;
  }
  return "Quorix router module or CRM-7 router core module (a file does not tell them apart)";
}

const char* firmware_word(router_fw_type firmware_type) {
  return firmware_type == REPEATER ? "REPEATER" : "FLEXIBLE";
}

std::string identifier_text(const uint8_t progid[8]) {
  return format_message("%02X:%02X:%02X:%02X:%02X:%02X:%02X:%02X", progid[0], progid[1], progid[2],
                        progid[3], progid[4], progid[5], progid[6], progid[7]);
}

bool identifier_names_transceiver(router_hw_type hw_type) {
  return hw_type == RTR_HW_MODULE || hw_type == RTR_HW_STICK;
}

const char* transceiver_name(int id) {
  for (int row = 0; row < XCVR_COUNT; ++row) {
    const xcvr_data_entry& entry = xcvr_data[row];
    bool carries = entry.id == id;
    for (const alt_struct* option = entry.alt_rates;
         option != nullptr && option->rate != COMM_RATE_NONE; ++option)
      carries = carries || option->id == id;
    if (carries) return xcvr_menu_texts[row];
  }
  return nullptr;
}

const char* bit_rate_name(int code) {
  return code >= 0 && code < COMM_RATE_COUNT ? rate_names[code] : nullptr;
}

const char* clock_name(int code) {
  // Clock choice k of the menu stands for clock code 6 - k.
  int choice = 6 - code;
  return choice >= 1 && choice <= CLOCK_CHOICE_COUNT ? clock_names[choice - 1] : nullptr;
}

const char* medium_name(int code) {
  static const char* const names[] = {
      "direct connect",    "twisted pair",      "power line",           "radio frequency",
      "user single-ended", "user differential", "user special purpose",
  };
  static_assert(sizeof names / sizeof names[0] == USER_SPECIAL_PURPOSE + 1, "one name a medium");
  return code >= DIRECT_CONNECT && code <= USER_SPECIAL_PURPOSE ? names[code] : nullptr;
}

bool has_errors(const file_report& report) {
  return std::any_of(report.problems.begin(), report.problems.end(),
                     [](const check_problem& p) { return p.error; });
}

bool has_warnings(const file_report& report) {
  return std::any_of(report.problems.begin(), report.problems.end(),
                     [](const check_problem& p) { return !p.error && !p.note; });
}

const char* severity_word(const check_problem& problem) {
  return problem.error ? "error" : problem.note ? "note" : "warning";
}

bool is_shown(const check_problem& problem, bool errors_only) {
  return problem.error || problem.note || !errors_only;
}

std::string_view comment_text(const file_report& report, int k) {
  std::string_view piece = reader_piece(report.map, 12 + k);
  return piece.empty() ? piece : piece.substr(1);  // behind the double quote
}

file_report check_file(const char* argument) {
  file_report report;
  text_stream in;
  if (strcmp(argument, "-") == 0) {
    report.name = "<stdin>";
    text_stream_attach(in, 0);
    check_stream(report, in);
    return report;
  }
  char path[PATH_BUFFER_SIZE];
  if (!input_path_from_argument(path, argument)) {
    report.name = argument;
    report.problems.push_back(
        {true, 0, 0,
         format_message("file name too long: more than %d characters with .KEM added",
                        PATH_BUFFER_SIZE - 1),
         "name-too-long"});
    return report;
  }

  char opened[4096];
  if (kem_input_open(in, path, opened, sizeof opened) != 0) {
    int reason = errno;
    report.name = opened;
    report.stop.failure = KEM_READ_CANNOT_OPEN;
    report.problems.push_back(
        {true, 0, 0, std::string("cannot open: ") + strerror(reason), "cannot-open"});
    return report;
  }
  report.name = opened;
  std::error_code no_size;
  const auto size = std::filesystem::file_size(std::filesystem::u8path(report.name), no_size);
  if (!no_size) report.map.size_hint = static_cast<size_t>(size);
  check_stream(report, in);
  return report;
}

void check_stream(file_report& report, text_stream& in) {
  in.observer = line_map_record;
  in.observer_context = &report.map;
  int version = 0;
  report.accepted = read_kem_stream(report.info, in, version, report.stop, false) == 0;
  if (report.accepted) line_map_keep_window(report.map, KEPT_BEHIND_COMMENTS);
  read_rest(in, report.map, report.accepted ? SIZE_MAX : READ_BEHIND_REFUSAL);
  report.map.ctrl_z = in.ctrl_z;
  text_stream_close(in);
  report.version = version;
  if (report.accepted) report.comment_count = report.stop.line - 11;
  if (report.map.cut_short && report.accepted)
    report.problems.push_back({false, 0, 0,
                               "the file holds more than kemcheck keeps of a file (4 GiB); only "
                               "its beginning was checked",
                               "too-large"});

  if (!report.accepted) {
    report.problems.push_back(refusal_problem(report));
    check_after_refusal(report);
  }
  check_line_lengths(report);
  if (report.accepted) {
    check_sides(report);
    check_ignored_text(report, report.stop.line);
  }
  // In line order; at one line, the warning that explains an error comes first, the note that
  // guesses at its cause after it.
  auto rank = [](const check_problem& p) { return p.note ? 2 : p.error ? 1 : 0; };
  std::stable_sort(report.problems.begin(), report.problems.end(),
                   [rank](const check_problem& a, const check_problem& b) {
                     if (a.line != b.line) return a.line < b.line;
                     return rank(a) < rank(b);
                   });
}
