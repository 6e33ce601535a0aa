// --explain: a file decoded line by line and field by field, each with the text the file holds
// and what the reader makes of it: the identifier byte by byte, the buffer values in their
// order beside the defaults kemforge writes, each parameter figure by name, and the comments.

#include "report/explain.h"

#include <charconv>
#include <cstdio>
#include <string>

#include "model/code_names.h"
#include "platform/report_stream.h"
#include "report/field_notes.h"

namespace {

// The reader's line n as a quotation, shortened where it is long, its control bytes escaped.
std::string quoted_line(const file_report& report, int n) {
  return "\"" + shown_text(excerpt(reader_piece(report.map, n))) + "\"";
}

// The file's line that holds the reader's line n (they differ after a line the reader takes
// as two).
int at(const file_report& report, int n) { return reader_place(report.map, n).line; }

// A number as printf's %-Nd writes it: its digits, then spaces up to the width.
void append_left_aligned(std::string& text, int number, size_t width) {
  char digits[16];
  const std::to_chars_result made = std::to_chars(digits, digits + sizeof digits, number);
  const size_t length = static_cast<size_t>(made.ptr - digits);
  text.append(digits, length);
  if (length < width) text.append(width - length, ' ');
}

void print_identifier(const file_report& report, const kem_info& info, int index, FILE* out) {
  // Behind a refused side A identifier, the file's platform is not known.
  const bool platform_known = report.accepted || report.stop.line > 6;
  const uint8_t* id = info.side_info[index].progid;
  const char letter = index == 0 ? 'A' : 'B';
  stream_print(out, "  line %-3d side %c identifier   %s\n", at(report, 6 + index), letter,
               identifier_text(id).c_str());
  const router_hw_type kind = hw_type_from_progid(id);
  if (kind == RTR_HW_PD301) {
    stream_print(out,
                 "             bytes 0-7         the identifier of every Protodeck 3.01 router\n");
    return;
  }
  if (kind == RTR_HW_PD300) {
    stream_print(out, "             bytes 0-6         \"ROUTER_\", a Protodeck 3.00 router\n");
    stream_print(out, "             byte 7     %02X     ", id[7]);
    if (id[7] >= 0x20 && id[7] < 0x7F)
      stream_print(out, "'%c', the side letter\n", id[7]);
    else
      stream_print(out, "the side letter (not a printable one)\n");
    return;
  }
  // The prefix is named only where the bytes are the router module's own, and the file one of
  // a router module: otherwise bytes 0-4 are whatever the file holds.
  kem_info defaults = {};
  fill_kem_defaults(defaults);
  const std::string start = identifier_text(id).substr(0, 14);
  const std::string prefix = identifier_text(defaults.side_info[0].progid).substr(0, 14);
  if (start != prefix)
    stream_print(out, "             bytes 0-4         %s, not the router module's prefix %s\n",
                 start.c_str(), prefix.c_str());
  else if (platform_known && info.hw_type != RTR_HW_MODULE)
    stream_print(
        out,
        "             bytes 0-4         %s, a router module's prefix, in a file of another "
        "platform\n",
        start.c_str());
  else
    stream_print(out, "             bytes 0-4         %s, the router module's prefix\n",
                 start.c_str());
  for (int byte = 5; byte <= 7; ++byte)
    stream_print(out, "             byte %d     %02X     %s\n", byte, id[byte],
                 identifier_byte_meaning(id, byte).c_str());
}

void print_buffer_values(const file_report& report, const kem_info& info, int index, FILE* out) {
  kem_info defaults = {};
  fill_kem_defaults(defaults);
  const kem_side_info& side = info.side_info[index];
  stream_print(
      out, "  line %-3d side %c buffer values, in their order (kemforge's default beside each)\n",
      at(report, 8 + index), index == 0 ? 'A' : 'B');
  for (int k = 0; k < 15; ++k) {
    const int value = buffer_value_signed(side.buffer_vals[k]);
    const int usual = buffer_value_signed(defaults.side_info[0].buffer_vals[k]);
    stream_print(out, "             value %-2d  %6d  (default %d%s)\n", k + 1, value, usual,
                 value == usual ? "" : ", changed");
  }
}

void print_parameters(const file_report& report, const kem_info& info, int index, FILE* out) {
  const kem_side_info& side = info.side_info[index];
  int figures[PARAMETER_FIGURES];
  parameter_figures(side, figures);
  const char* meanings[PARAMETER_FIGURES] = {nullptr,
                                             clock_name(side.clock_rate),
                                             bit_rate_name(side.bit_rate),
                                             medium_name(side.medium),
                                             nullptr,
                                             nullptr,
                                             nullptr};
  stream_print(out, "  line %-3d side %c parameters\n", at(report, 10 + index),
               index == 0 ? 'A' : 'B');
  for (int k = 0; k < PARAMETER_FIGURES; ++k) {
    stream_print(out, "             figure %d  %-18s %6d", k + 1, parameter_names[k], figures[k]);
    if (k >= 1 && k <= 3)
      stream_print(out, "  %s", meanings[k] != nullptr ? meanings[k] : "(unknown code)");
    stream_print(out, "\n");
  }
}

// The fixed line n of a refused file that tells nothing: the refused line itself, or one behind
// it that does not read in its place (nothing at all behind it where none does). Returns whether
// it was one.
bool print_unread(const file_report& report, int n, FILE* out) {
  if (report.accepted || n < report.stop.line || read_record(report, n) != nullptr) return false;
  if (n > report.stop.line && report.read_behind == 0) return true;
  if (report.stop.failure == KEM_READ_LINE_MISSING) {
    stream_print(out, "  line %-3d %-19s (the file ends before it: see the error below)\n",
                 at(report, n), fixed_line_name(n));
    return true;
  }
  stream_print(out, "  line %-3d %-19s %s (%s)\n", at(report, n), fixed_line_name(n),
               quoted_line(report, n).c_str(),
               n == report.stop.line ? "refused: see the error below" : "does not read in place");
  return true;
}

}  // namespace

void print_explanation(const file_report& report, FILE* out) {
  const int refused = report.accepted ? 0 : report.stop.line;
  // Of a refused file: the lines read before the refused one, and behind it those that read in
  // their places as if it had been right; nothing where a slip explains the refusal better.
  const kem_info& info = report.info;
  // Side B's lines are those of a second side where line 7 read as one, before the refused line
  // or behind it (where a refused line 7 is taken for an identifier).
  const bool two = (refused == 0 || refused > 7 ? info : report.info_behind).side_b_defined != 0;
  if (!report.accepted) {
    bool read_on = false;  // a line behind the refused one reads (not one side B lacks)
    for (int n = refused + 1; n <= 11; ++n)
      read_on = read_on || (read_record(report, n) != nullptr && (two || (n != 9 && n != 11)));
    if (refused < 1 || refused > 11 || (refused == 1 && !read_on)) return;
    stream_print(out, "%s: the reader refuses line %d; the lines before it%s\n",
                 report.name.c_str(), at(report, refused),
                 read_on ? ", and behind it as if it were right" : "");
  }
  if (refused == 0)
    stream_print(out, "%s: router description, KEM Version %d, %s\n", report.name.c_str(),
                 report.version, platform_name(info.hw_type));
  if (!print_unread(report, 1, out))
    stream_print(out, "  line %-3d header              %s: format number %d\n", at(report, 1),
                 quoted_line(report, 1).c_str(), report.version);
  if (!print_unread(report, 2, out))
    stream_print(out, "  line %-3d notice              %s (not read)\n", at(report, 2),
                 quoted_line(report, 2).c_str());
  if (!print_unread(report, 3, out))
    stream_print(out, "  line %-3d time line           %s (not read)\n", at(report, 3),
                 quoted_line(report, 3).c_str());
  if (!print_unread(report, 4, out))
    stream_print(out, "  line %-3d empty line          %s (not read)\n", at(report, 4),
                 quoted_line(report, 4).c_str());
  if (!print_unread(report, 5, out))
    stream_print(out, "  line %-3d firmware            %s: %s\n", at(report, 5),
                 quoted_line(report, 5).c_str(),
                 firmware_meaning(read_record(report, 5)->firmware_type));
  if (!print_unread(report, 6, out)) print_identifier(report, *read_record(report, 6), 0, out);
  if (print_unread(report, 7, out)) {
  } else if (two) {
    print_identifier(report, *read_record(report, 7), 1, out);
  } else {
    stream_print(out, "  line %-3d side B identifier   *: the file has one side\n", at(report, 7));
  }
  if (!print_unread(report, 8, out)) print_buffer_values(report, *read_record(report, 8), 0, out);
  if (print_unread(report, 9, out)) {
  } else if (two) {
    print_buffer_values(report, *read_record(report, 9), 1, out);
  } else {
    stream_print(out, "  line %-3d side B buffer line  %s (not read: one side)\n", at(report, 9),
                 quoted_line(report, 9).c_str());
  }
  if (!print_unread(report, 10, out)) print_parameters(report, *read_record(report, 10), 0, out);
  if (print_unread(report, 11, out)) {
  } else if (two) {
    print_parameters(report, *read_record(report, 11), 1, out);
  } else {
    stream_print(out, "  line %-3d side B parameters   %s (not read: one side)\n", at(report, 11),
                 quoted_line(report, 11).c_str());
  }
  if (!report.accepted) return;  // the comments are the reader's, behind the fixed lines
  // "  line %-3d comment %-11d \"%s\"\n" made by hand: a file may hold a million comments, and
  // printf's formatting of each was most of the cost of this report.
  std::string line;
  for (int k = 0; k < report.comment_count; ++k) {
    line.assign("  line ");
    append_left_aligned(line, at(report, 12 + k), 3);
    line.append(" comment ");
    append_left_aligned(line, k + 1, 11);
    line.append(" \"").append(shown_text(comment_text(report, k))).append("\"\n");
    stream_write(out, line);
  }
  if (report.comment_count == 0) stream_print(out, "  (no comment lines)\n");
}
