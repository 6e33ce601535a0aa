// Reading a file for kemcheck: opened once, read once by JOIN's own reader, with every piece it
// reads kept in the line map as it goes; then the rooms of the check look at the map.

#include "check/file_check.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <string>

#include "check/fixes.h"
#include "check/ignored_text.h"
#include "check/joined_sides.h"
#include "check/line_lengths.h"
#include "check/recovery.h"
#include "check/side_check.h"
#include "check/slips.h"
#include "check/verdict.h"
#include "file/kem_names.h"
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

file_report check_file(const char* argument) {
  file_report report;
  text_stream in;
  if (strcmp(argument, "-") == 0) {
    report.name = "<stdin>";
    text_stream_attach(in, 0);
    check_stream(report, in);
    return report;
  }
  // Any path the system takes: the 79 characters of kemforge's buffers bound its arguments, not
  // the files kemcheck reads.
  std::string path = argument;
  if (input_path_length(argument) > path.size()) path += ".KEM";
  char opened[4096];
  if (kem_input_open(in, path.c_str(), opened, sizeof opened) != 0) {
    int reason = errno;
    report.name = opened;
    report.stop.failure = KEM_READ_CANNOT_OPEN;
    report.problems.push_back(
        {true, 0, 0, std::string("cannot open: ") + strerror(reason), "cannot-open"});
    return report;
  }
  report.name = opened;
  system_descriptor_version(in.fd, report.opened_as);  // where it fails, opened_as stays unknown
  std::error_code no_size;
  const auto size = std::filesystem::file_size(std::filesystem::u8path(report.name), no_size);
  if (!no_size) report.map.size_hint = static_cast<size_t>(size);
  check_stream(report, in);
  return report;
}

file_report check_text(const std::string& name, const std::string& text, bool name_slips) {
  auto in = std::make_unique<text_stream>();  // its buffer is large for the stack
  text_stream_attach_bytes(*in, text.data(), text.size());
  file_report report;
  report.name = name;
  report.map.size_hint = text.size();
  check_stream(report, *in, name_slips);
  return report;
}

void check_stream(file_report& report, text_stream& in, bool name_slips) {
  in.observer = line_map_record;
  in.observer_context = &report.map;
  int version = 0;
  report.accepted = read_kem_stream(report.info, in, version, report.stop, false) == 0;
  if (report.accepted) line_map_keep_window(report.map, KEPT_BEHIND_COMMENTS);
  read_rest(in, report.map, report.accepted ? SIZE_MAX : READ_BEHIND_REFUSAL);
  report.map.ctrl_z = in.ctrl_z;
  report.map.crs_dropped = in.crs_dropped;
  const int read_error = in.read_error;
  text_stream_close(in);
  if (report.map.memory_gone) throw std::bad_alloc();
  report.version = version;
  if (read_error != 0) {  // what was read says nothing of the lines that were not
    report.accepted = false;
    report.stop.failure = KEM_READ_CANNOT_READ;
    report.problems.push_back(
        {true, 0, 0, std::string("cannot read: ") + strerror(read_error), "cannot-open"});
    return;
  }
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
  sort_problems(report.problems);
  keep_certain_fixes(report);
  if (name_slips) {
    if (report.accepted) name_slip_of_taken_file(report);
    keep_fixes_that_mend(report);
  }
  // Notes that explain no problem before them, which no fix may wait on: one of the file as a
  // whole goes first, one of its last lines last.
  check_joined_sides(report);
  note_empty_end(report);
}
