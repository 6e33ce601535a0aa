// The reader's verdict, in words and with the line of the file where it stopped; then, for a
// file the reader takes, what the questionnaire never writes: the sides CREATE can write are
// learned by running the questionnaire (trials.h), and a side is measured against them.

#include "check/file_check.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "check/trials.h"
#include "command_line.h"
#include "file/kem_reader.h"
#include "model/xcvr_catalogue.h"
#include "platform/text_stream.h"

namespace {

constexpr int FIXED_LINES = 11;
constexpr int LONGEST_LINE = TEXT_LINE_SIZE - 2;  // read whole, with its line feed

// A message of at most a few hundred characters, formatted as printf does.
template <typename... Args>
std::string format(const char* pattern, Args... args) {
  char text[512];
  snprintf(text, sizeof text, pattern, args...);
  return text;
}

// ---- the lines, as an editor and as the reader count them ----

struct line_map {
  std::vector<std::string> lines;  // the file's lines, without line ends
  std::vector<int> reader_lines;   // for each line the reader reads (from 1): the file's line
  std::vector<int> piece_offset;   // and where in that line the piece starts
  std::vector<int> first_piece;    // for each line of the file: its first reader line
};

// Reads the file the way the reader does, in pieces of at most 99 characters, and notes which
// line of the file each piece comes from.
line_map map_lines(const char* path) {
  line_map map;
  text_stream in;
  if (text_stream_open(in, path) != 0) return map;
  char piece[TEXT_LINE_SIZE];
  bool line_open = false;
  int length;
  while ((length = text_stream_read_line(in, piece, sizeof piece)) > 0) {
    if (!line_open) {
      map.lines.emplace_back();
      map.first_piece.push_back(static_cast<int>(map.reader_lines.size()) + 1);
    }
    std::string& line = map.lines.back();
    map.reader_lines.push_back(static_cast<int>(map.lines.size()));
    map.piece_offset.push_back(static_cast<int>(line.size()));
    bool ends = piece[length - 1] == '\n';
    line.append(piece, static_cast<size_t>(ends ? length - 1 : length));
    line_open = !ends;
  }
  text_stream_close(in);
  return map;
}

// The file's line for the reader's line n; past the end, the line after the last.
int file_line(const line_map& map, int reader_line) {
  if (reader_line >= 1 && reader_line <= static_cast<int>(map.reader_lines.size()))
    return map.reader_lines[static_cast<size_t>(reader_line - 1)];
  return static_cast<int>(map.lines.size()) + 1;
}

const char* const fixed_line_names[FIXED_LINES] = {
    "the header line",          "the notice line",         "the time line",
    "the empty line",           "the firmware line",       "side A's identifier line",
    "side B's identifier line", "side A's buffer line",    "side B's buffer line",
    "side A's parameter line",  "side B's parameter line",
};

const char* const parameter_names[7] = {
    "processor model",   "clock code",      "bit-rate code",   "medium code",
    "firmware revision", "internal memory", "external memory",
};

// The reader's reason for refusing the file, in words.
std::string refusal(const kem_read_stop& stop) {
  const int n = stop.line;
  const char* name = n >= 1 && n <= FIXED_LINES ? fixed_line_names[n - 1] : "a comment line";
  const bool buffer_line = n == 8 || n == 9;
  switch (stop.failure) {
    case KEM_READ_LINE_MISSING:
      return format("the file ends where %s (line %d) is expected", name, n);
    case KEM_READ_NO_KEY:
      return "the header line does not hold \"KEM Version\" (letter case counts)";
    case KEM_READ_NO_VERSION_NUMBER:
      return "the header line has no number behind \"KEM Version\"";
    case KEM_READ_FIRMWARE_WORD:
      return "the firmware line begins with neither FLEXIBLE nor REPEATER";
    case KEM_READ_PROGID:
      return n == 7 ? "side B's identifier line is neither a * nor eight hexadecimal bytes joined "
                      "by ':', such as 80:00:01:01:01:01:01:01"
                    : "side A's identifier line does not begin with eight hexadecimal bytes joined "
                      "by ':', such as 80:00:01:01:01:01:01:01";
    case KEM_READ_TOO_FEW_VALUES:
      return buffer_line ? format("%s holds %d values where 15 are expected", name, stop.values)
                         : format("%s holds %d values where 7 are expected (%s missing)", name,
                                  stop.values, parameter_names[stop.values]);
    case KEM_READ_VALUE_OUT_OF_RANGE:
      return buffer_line ? format("value %d of %s is outside -32768..65535", stop.values + 1, name)
                         : format("value %d of %s (%s) is outside -32768..32767", stop.values + 1,
                                  name, parameter_names[stop.values]);
    case KEM_READ_SIXTEENTH_VALUE:
      return format("%s holds more than 15 values", name);
    case KEM_READ_NO_MEMORY:
      return "no memory for this comment line";
    case KEM_READ_CANNOT_OPEN:
    case KEM_READ_ACCEPTED:
      break;
  }
  return "the file is refused";
}

// ---- what CREATE writes ----

struct written_side {
  router_hw_type hw_type;
  router_fw_type firmware_type;
  kem_side_info side;
};

// Every side the questionnaire writes, on every platform and firmware kind, learned once.
const std::vector<written_side>& written_sides() {
  static std::vector<written_side> sides;
  static bool learned = false;
  if (learned) return sides;
  learned = true;
  trial_session session;
  for (int hw = RTR_HW_MODULE; hw <= RTR_HW_PD301; ++hw) {
    for (int fw = REPEATER; fw <= FLEXIBLE; ++fw) {
      answer_list prefix = platform_answers_for(hw, fw, 3, 1);
      if (prefix.empty()) continue;
      std::vector<side_path> paths = side_paths(prefix, 0, 1);
      std::transform(paths.begin(), paths.end(), std::back_inserter(sides),
                     [hw, fw](const side_path& path) {
                       return written_side{static_cast<router_hw_type>(hw),
                                           static_cast<router_fw_type>(fw), path.side};
                     });
    }
  }
  return sides;
}

// The channel of a side: what its questions decide, apart from the platform's part of the
// identifier. Buffer values, memory figures, processor model and revision are the user's.
bool same_channel(const kem_side_info& a, const kem_side_info& b, bool with_identifier) {
  return a.clock_rate == b.clock_rate && a.bit_rate == b.bit_rate && a.medium == b.medium &&
         (!with_identifier || memcmp(a.progid + 5, b.progid + 5, 3) == 0);
}

// The kinds whose sides CREATE writes for a file of this kind (which cannot tell the router
// module from the router core module).
bool kind_matches(router_hw_type written, router_hw_type read) {
  return written == read || (read == RTR_HW_MODULE && written == RTR_HW_STICK);
}

std::string list_of(const std::vector<int>& values, const char* (*name)(int)) {
  std::string text;
  for (size_t i = 0; i < values.size(); ++i) {
    if (i > 0) text += i + 1 == values.size() ? " or " : ", ";
    const char* shown = name(values[i]);
    text += shown != nullptr ? shown : std::to_string(values[i]);
  }
  return text;
}

void add_unique(std::vector<int>& values, int value) {
  if (std::find(values.begin(), values.end(), value) == values.end()) values.push_back(value);
}

// Warnings for one side that the reader took.
void check_side(file_report& report, int side_index, int identifier_line, int parameter_line) {
  const kem_info& info = report.info;
  const kem_side_info& side = info.side_info[side_index];
  const char letter = side_index == 0 ? 'A' : 'B';
  auto warn = [&](int line, const std::string& text) {
    report.problems.push_back({false, line, format("side %c: ", letter) + text});
  };

  bool codes_valid = true;
  if (bit_rate_name(side.bit_rate) == nullptr) {
    warn(parameter_line, format("bit-rate code %d is none of the codes 0 to %d", side.bit_rate,
                                COMM_RATE_COUNT - 1));
    codes_valid = false;
  }
  if (clock_name(side.clock_rate) == nullptr) {
    warn(parameter_line,
         format("clock code %d is none of the codes 1 to %d", side.clock_rate, CLOCK_CHOICE_COUNT));
    codes_valid = false;
  }
  if (medium_name(side.medium) == nullptr) {
    warn(parameter_line,
         format("medium code %d is none of the codes 0 to %d", side.medium, USER_SPECIAL_PURPOSE));
    codes_valid = false;
  }

  const bool with_id = identifier_names_transceiver(info.hw_type);
  std::vector<const kem_side_info*> same_kind;
  for (const written_side& w : written_sides()) {
    if (!kind_matches(w.hw_type, info.hw_type)) continue;
    if (with_id && w.firmware_type != info.firmware_type) continue;
    if (same_channel(w.side, side, with_id)) return;  // CREATE writes this channel
    same_kind.push_back(&w.side);
  }
  if (!codes_valid) return;

  if (!with_id) {
    std::vector<int> clocks;
    bool rate_on_medium = false;
    for (const kem_side_info* w : same_kind) {
      if (w->bit_rate != side.bit_rate || w->medium != side.medium) continue;
      rate_on_medium = true;
      add_unique(clocks, w->clock_rate);
    }
    if (!rate_on_medium)
      warn(parameter_line, format("no transceiver of the catalogue runs at %s on the medium %s",
                                  bit_rate_name(side.bit_rate), medium_name(side.medium)));
    else
      warn(parameter_line, format("the clock %s is not offered at %s on the medium %s (%s are)",
                                  clock_name(side.clock_rate), bit_rate_name(side.bit_rate),
                                  medium_name(side.medium), list_of(clocks, clock_name).c_str()));
    return;
  }

  const int id = side.progid[6];
  const char* xcvr = transceiver_name(id);
  if (xcvr == nullptr) {
    warn(identifier_line,
         format("transceiver id %d (identifier byte 6) is in no row or rate list of the catalogue",
                id));
    return;
  }
  std::vector<int> rates, clocks, media, model_bytes, firmware_bytes;
  for (const kem_side_info* w : same_kind) {
    if (w->progid[6] != id) continue;
    add_unique(rates, w->bit_rate);
    if (w->bit_rate != side.bit_rate) continue;
    add_unique(clocks, w->clock_rate);
    add_unique(media, w->medium);
    add_unique(firmware_bytes, w->progid[5]);
    if (w->clock_rate == side.clock_rate) add_unique(model_bytes, w->progid[7]);
  }
  bool explained = false;
  if (rates.empty()) {
    warn(identifier_line, format("transceiver id %d (%s) is never written with firmware %s", id,
                                 xcvr, firmware_word(info.firmware_type)));
    return;
  }
  if (clocks.empty()) {
    warn(parameter_line,
         format("the bit rate %s is not one that transceiver id %d (%s) offers (%s)",
                bit_rate_name(side.bit_rate), id, xcvr, list_of(rates, bit_rate_name).c_str()));
    return;
  }
  bool clock_known = false, medium_known = false, firmware_known = false;
  for (int c : clocks) clock_known = clock_known || c == side.clock_rate;
  for (int m : media) medium_known = medium_known || m == side.medium;
  for (int f : firmware_bytes) firmware_known = firmware_known || f == side.progid[5];
  if (!clock_known) {
    warn(parameter_line, format("the clock %s is outside what transceiver id %d (%s) allows at "
                                "%s (%s)",
                                clock_name(side.clock_rate), id, xcvr, bit_rate_name(side.bit_rate),
                                list_of(clocks, clock_name).c_str()));
    explained = true;
  }
  if (!medium_known) {
    warn(parameter_line,
         format("the medium %s is not that of transceiver id %d (%s): %s", medium_name(side.medium),
                id, xcvr, list_of(media, medium_name).c_str()));
    explained = true;
  }
  if (!firmware_known) {
    warn(identifier_line,
         format("identifier byte 5 (firmware kind) is %02X, which disagrees with the firmware "
                "line's %s",
                side.progid[5], firmware_word(info.firmware_type)));
    explained = true;
  }
  if (clock_known && !model_bytes.empty()) {
    bool model_known = false;
    for (int b : model_bytes) model_known = model_known || b == side.progid[7];
    if (!model_known) {
      warn(identifier_line,
           format("the model byte %02X (identifier byte 7, clock bit %d) disagrees with the "
                  "clock %s",
                  side.progid[7], (side.progid[7] >> 5) & 7, clock_name(side.clock_rate)));
      explained = true;
    }
  }
  if (!explained)
    warn(identifier_line,
         "this transceiver, bit rate, clock and medium together are never "
         "written by the questionnaire");
}

// Lines longer than the reader takes in one piece, and what that does to the file.
void check_line_lengths(file_report& report, const line_map& map, int lines_accepted) {
  const int count = static_cast<int>(map.lines.size());
  // For each line: how many lines beginning with a double quote follow it without a break.
  std::vector<int> quoted_after(static_cast<size_t>(count) + 1, 0);
  for (int n = count - 1; n >= 1; --n) {
    const std::string& next = map.lines[static_cast<size_t>(n)];
    quoted_after[static_cast<size_t>(n)] =
        !next.empty() && next[0] == '"' ? quoted_after[static_cast<size_t>(n) + 1] + 1 : 0;
  }
  for (int n = 1; n <= count; ++n) {
    const std::string& line = map.lines[static_cast<size_t>(n - 1)];
    if (static_cast<int>(line.size()) <= LONGEST_LINE) continue;
    const int first_piece = map.first_piece[static_cast<size_t>(n - 1)];
    const bool comment = first_piece > FIXED_LINES && line[0] == '"';
    if (!comment && first_piece > FIXED_LINES) continue;  // behind the comments: never read
    if (!comment) {
      report.problems.push_back(
          {false, n,
           format("line %d holds %d characters: the reader takes at most %d in one "
                  "line, reads the rest as the next line, and every later line moves "
                  "down by one",
                  n, static_cast<int>(line.size()), LONGEST_LINE)});
      continue;
    }
    if (!report.accepted || first_piece > lines_accepted) continue;  // not among the comments
    // Later comment lines that the reader no longer reaches.
    const int lost = quoted_after[static_cast<size_t>(n)];
    // The reader line after this comment's first piece: is it a comment of its own?
    const bool rest_is_comment =
        line.size() > static_cast<size_t>(TEXT_LINE_SIZE - 1) && line[TEXT_LINE_SIZE - 1] == '"';
    std::string what;
    if (line.size() == static_cast<size_t>(TEXT_LINE_SIZE - 1)) {
      if (lost == 0) continue;  // read whole, and nothing follows it
      what = format(
          "comment of 98 characters: the reader takes it whole, then reads its line "
          "end as an empty line, which ends the comments: the %d comment line%s after "
          "it %s lost",
          lost, lost == 1 ? "" : "s", lost == 1 ? "is" : "are");
    } else if (rest_is_comment) {
      what =
          "comment longer than 98 characters: the reader keeps the first 98 and reads the "
          "rest, which begins with a double quote, as a comment of its own";
    } else {
      what =
          "comment longer than 98 characters: the reader keeps the first 98, and the rest "
          "ends the comments";
      if (lost > 0)
        what += format(": the %d comment line%s after it %s lost", lost, lost == 1 ? "" : "s",
                       lost == 1 ? "is" : "are");
    }
    report.problems.push_back({false, n, what});
  }
}

}  // namespace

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
  return format("%02X:%02X:%02X:%02X:%02X:%02X:%02X:%02X", progid[0], progid[1], progid[2],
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
                     [](const check_problem& p) { return !p.error; });
}

file_report check_file(const char* argument) {
  file_report report;
  char path[PATH_BUFFER_SIZE];
  if (!input_path_from_argument(path, argument)) {
    report.name = argument;
    report.problems.push_back({true, 0,
                               format("file name too long: more than %d characters with .KEM added",
                                      PATH_BUFFER_SIZE - 1)});
    return report;
  }
  report.name = path;

  kem_read_stop stop = {};
  int version = 0;
  report.accepted = read_kem_file(report.info, path, version, &stop) == 0;
  if (stop.failure == KEM_READ_CANNOT_OPEN) {
    report.problems.push_back({true, 0, std::string("cannot open: ") + strerror(errno)});
    return report;
  }
  report.version = version;
  for (const text_block* b = report.info.comment_p; b != nullptr; b = b->next_p)
    report.comments.push_back(b->text);
  free_text_chain(report.info.comment_p);
  report.info.comment_p = nullptr;

  line_map map = map_lines(path);
  report.lines = map.lines;
  if (!report.accepted) report.problems.push_back({true, file_line(map, stop.line), refusal(stop)});
  check_line_lengths(report, map, stop.line);
  if (!report.accepted) return report;

  check_side(report, 0, file_line(map, 6), file_line(map, 10));
  if (report.info.side_b_defined != 0) check_side(report, 1, file_line(map, 7), file_line(map, 11));
  return report;
}
