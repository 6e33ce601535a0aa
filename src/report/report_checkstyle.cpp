// The checkstyle document. XML 1.0 has no way to write most control characters, and a UTF-8
// document no way to hold bytes that are not UTF-8: those are written as \xHH, as a terminal is
// shown them, so that any name or message gives a well-formed document.

#include "report/report_checkstyle.h"

#include "model/utf8.h"
#include "platform/report_stream.h"

#include <cstdio>
#include <string>

namespace {

// Text as an XML attribute's value (in double quotes).
std::string attribute_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t at = 0; at < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[at]);
    if (c >= 0x80) {
      const size_t length = utf8_length(text, at);
      // U+FFFE and U+FFFF are UTF-8, but no characters of XML: shown byte by byte.
      const bool xml_char = length != 3 || c != 0xEF ||
                            static_cast<unsigned char>(text[at + 1]) != 0xBF ||
                            static_cast<unsigned char>(text[at + 2]) < 0xBE;
      if (length > 0 && xml_char) {
        out.append(text.substr(at, length));
        at += length;
      } else {
        out += format_message("\\x%02x", static_cast<unsigned>(c));
        ++at;
      }
      continue;
    }
    ++at;
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&apos;";
        break;
      case '\t':
        out += "&#9;";
        break;  // a tab written as it is would be read as a blank
      default:
        if (c < 0x20 || c == 0x7F)
          out += format_message("\\x%02x", static_cast<unsigned>(c));
        else
          out += static_cast<char>(c);
    }
  }
  return out;
}

void put(const std::string& text) { stream_write(stdout, text); }

const char* severity_of(const check_problem& p) {
  return p.error ? "error" : p.note ? "info" : "warning";
}

}  // namespace

void print_checkstyle_start() {
  put("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<checkstyle version=\"4.3\">\n");
}

void print_checkstyle_report(const file_report& report, bool errors_only) {
  std::string text = "<file name=\"" + attribute_text(report.name) + "\">\n";
  for (const check_problem& p : report.problems) {
    if (!is_shown(p, errors_only)) continue;
    text += "<error";
    if (p.line > 0) text += " line=\"" + std::to_string(p.line) + "\"";
    if (p.line > 0 && p.column > 0) text += " column=\"" + std::to_string(p.column) + "\"";
    text += std::string(" severity=\"") + severity_of(p) + "\"";
    text += " message=\"" + attribute_text(p.message) + "\"";
    if (p.code[0] != '\0') text += std::string(" source=\"kemcheck.") + p.code + "\"";
    text += "/>\n";
  }
  text += "</file>\n";
  put(text);
}

void print_checkstyle_end() { put("</checkstyle>\n"); }
