// Field notes take the places of the fields from the line map, as the problems do, and their
// meanings from the names of the codes, as --explain does.

#include "report/field_notes.h"

#include <algorithm>

#include "file/kem_reader.h"
#include "model/code_names.h"

namespace {

// Entry n - 1 names fixed line n, so the order here is that of the lines, and the count must stay
// at the 11 that fixed_line_name lets through.
const char* const fixed_line_names[] = {
    "header",
    "notice",
    "time line",
    "empty line",
    "firmware",
    "side A identifier",
    "side B identifier",
    "side A buffer values",
    "side B buffer values",
    "side A parameters",
    "side B parameters",
};

// The loop stops at the terminator of the separator list and so cannot match a NUL in the text;
// the last test makes a NUL end the field too.
bool is_field_part(char c, const char* separators) {
  for (const char* s = separators; *s != '\0'; ++s)
    if (c == *s) return false;
  return c != '\0';
}

// The field `index` (from 1) of the reader's line n, or nothing past its last field.
bool add_field(std::vector<field_note>& notes, const line_map& map, int reader_line, int index,
               const char* separators, std::string hint, std::string meaning) {
  const line_place place = field_place(map, reader_line, index, separators);
  // Column 0 stands for a field that is not there. A file line that the reader takes as more than
  // one piece gets no notes.
  if (place.column == 0 || pieces_of_line(map, place.line) != 1) return false;
  const std::string_view text = map.line(place.line);
  size_t end = static_cast<size_t>(place.column - 1);
  // Blank and tab end the field even where the separators are only ":", so a note on an identifier
  // byte does not cover blanks behind it.
  while (end < text.size() && is_field_part(text[end], separators) && text[end] != ' ' &&
         text[end] != '\t')
    ++end;
  // Columns count from 1 and end is an offset from 0: a field at column 5 that stops at offset 7
  // has length 7 - 4 = 3.
  const int length = static_cast<int>(end) - (place.column - 1);
  if (length <= 0) return false;
  notes.push_back({place.line, place.column, length, std::move(hint), std::move(meaning)});
  return true;
}

void identifier_notes(std::vector<field_note>& notes, const file_report& report,
                      const kem_info& info, int side) {
  const uint8_t* id = info.side_info[side].progid;
  const char letter = side == 0 ? 'A' : 'B';
  // Bytes 5 to 7 are explained only for an identifier whose own platform names a transceiver; any
  // other side gets no identifier notes.
  if (!identifier_names_transceiver(hw_type_from_progid(id))) return;
  static const char* const hints[] = {"firmware kind", "transceiver", "model"};
  for (int byte = 5; byte <= 7; ++byte) {
    const std::string meaning = identifier_byte_meaning(id, byte);
    // Drops the label up to the first ": ", which each text for bytes 5 to 7 must therefore
    // contain: "firmware kind: X" becomes "X".
    std::string hint = meaning.substr(meaning.find(": ") + 2);
    if (byte == 6) {
      const char* name = transceiver_name(id[6]);
      hint = name != nullptr ? name : "no transceiver of the catalogue";
    }
    add_field(notes, report.map, 6 + side, byte + 1, ":",
              std::string(hints[byte - 5]) + ": " + hint,
              format_message("side %c identifier byte %d: ", letter, byte) + meaning);
  }
}

void buffer_notes(std::vector<field_note>& notes, const file_report& report, const kem_info& info,
                  int side) {
  const kem_side_info& values = info.side_info[side];
  const char letter = side == 0 ? 'A' : 'B';
  for (int k = 0; k < 15; ++k)
    add_field(notes, report.map, 8 + side, k + 1, " \t\v\f", "#" + std::to_string(k + 1),
              format_message("side %c buffer value %d of 15: %d", letter, k + 1,
                             buffer_value_signed(values.buffer_vals[k])));
}

void parameter_notes(std::vector<field_note>& notes, const file_report& report,
                     const kem_info& info, int side) {
  const kem_side_info& values = info.side_info[side];
  const char letter = side == 0 ? 'A' : 'B';
  int figures[PARAMETER_FIGURES];
  parameter_figures(values, figures);
  const char* meanings[PARAMETER_FIGURES] = {nullptr,
                                             clock_name(values.clock_rate),
                                             bit_rate_name(values.bit_rate),
                                             medium_name(values.medium),
                                             nullptr,
                                             nullptr,
                                             nullptr};
  for (int k = 0; k < PARAMETER_FIGURES; ++k) {
    std::string hint = parameter_names[k];
    std::string meaning =
        format_message("side %c figure %d, %s: %d", letter, k + 1, parameter_names[k], figures[k]);
    // Figures 2 to 4 are the coded ones. Their names must end in a five-character suffix, since
    // the hint cuts off that many: "clock code" gives "clock".
    if (k >= 1 && k <= 3) {
      // The codes are named by what they mean: "clock: 5 MHz".
      const std::string word = hint.substr(0, hint.size() - 5);  // without " code"
      hint = word + ": " + (meanings[k] != nullptr ? meanings[k] : "unknown code");
      meaning += std::string(", ") + (meanings[k] != nullptr ? meanings[k] : "an unknown code");
    }
    add_field(notes, report.map, 10 + side, k + 1, " \t\v\f", hint, meaning);
  }
}

}  // namespace

const kem_info* read_record(const file_report& report, int n) {
  // For a refused file, the lines before the refused one were read into the report's own record.
  if (report.accepted || n < report.stop.line) return &report.info;
  if (n == report.stop.line || n > 11) return nullptr;
  if ((report.read_behind >> n & 1u) != 0) return &report.info_behind;
  // The notice, the time line and the empty line take whatever they hold.
  return n <= 4 && report.read_behind != 0 ? &report.info_behind : nullptr;
}

const char* fixed_line_name(int n) {
  return n >= 1 && n <= 11 ? fixed_line_names[n - 1] : "comment";
}

std::string identifier_byte_meaning(const uint8_t progid[8], int byte) {
  switch (byte) {
    case 5:
      // The identifier holds the firmware type less one, hence the - 1 on both constants.
      return std::string("firmware kind: ") +
             (progid[5] == REPEATER - 1   ? firmware_meaning(REPEATER)
              : progid[5] == FLEXIBLE - 1 ? firmware_meaning(FLEXIBLE)
                                          : "none of the two (00 repeater, 01 flexible)");
    case 6: {
      const char* xcvr = transceiver_name(progid[6]);
      return format_message("transceiver id %d: %s", progid[6],
                            xcvr != nullptr ? xcvr : "in no row or rate list of the catalogue");
    }
    case 7: {
      const progid_model model = progid_model_of_byte(progid[7]);
      return format_message(
          "model byte: version %u, memory %u, clock bit %u", static_cast<unsigned>(model.version),
          static_cast<unsigned>(model.memory), static_cast<unsigned>(model.clock));
    }
    default:
      return "";
  }
}

std::vector<field_note> field_notes(const file_report& report) {
  std::vector<field_note> notes;
  for (int s = 0; s < 2; ++s) {
    const kem_info* info = read_record(report, 6 + s);
    if (info != nullptr && (s == 0 || info->side_b_defined != 0))
      identifier_notes(notes, report, *info, s);
    info = read_record(report, 8 + s);
    if (info != nullptr && (s == 0 || info->side_b_defined != 0))
      buffer_notes(notes, report, *info, s);
    info = read_record(report, 10 + s);
    if (info != nullptr && (s == 0 || info->side_b_defined != 0))
      parameter_notes(notes, report, *info, s);
  }
  std::stable_sort(notes.begin(), notes.end(), [](const field_note& a, const field_note& b) {
    return a.line != b.line ? a.line < b.line : a.column < b.column;
  });
  return notes;
}
