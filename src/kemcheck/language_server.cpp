// The server holds the text of every open document, takes each change as the range it replaces,
// and checks the text again on each change: the check is the one kemcheck runs on a file, so an
// editor shows exactly kemcheck's verdict.
// Positions are counted as the client asks: in UTF-8 bytes where it offers them, else in the
// UTF-16 code units the protocol takes by default. Whatever arrives, the answer is a result or
// a protocol error; nothing a client sends ends the server but the end of its input or exit.

#include "kemcheck/language_server.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "answers/answers.h"
#include "answers/json_limits.h"
#include "check/file_check.h"
#include "check/fixes.h"
#include "kemcheck/run_policy.h"
#include "kemcheck/settings_file.h"
#include "platform/host_system.h"
#include "report/field_notes.h"
#include "report/uri_reference.h"

namespace {

using json = nlohmann::json;

// The protocol's error codes.
constexpr int PARSE_ERROR = -32700;
constexpr int INVALID_REQUEST = -32600;
constexpr int METHOD_NOT_FOUND = -32601;
constexpr int INVALID_PARAMS = -32602;
constexpr int SERVER_NOT_INITIALIZED = -32002;

// A message larger than this is read past and refused: no document of a router is so large
// (100,000 comment lines, escaped as JSON, are some 10 MB). The body grows as its bytes arrive,
// so a length that promises more than comes costs only what came.
constexpr size_t LARGEST_MESSAGE = size_t{16} << 20;

// A number in the params that must be a whole number a position or a version can be, and is not.
struct invalid_number : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The whole number a field holds: an integer (or a float with no fraction) from INT_MIN to
// INT_MAX. Anything else is invalid params, never a cast out of range.
int whole_number(const json& value, const char* name) {
  if (value.is_number_integer()) {
    if (value.is_number_unsigned()
            ? value.get<unsigned long long>() <= INT_MAX
            : value.get<long long>() >= INT_MIN && value.get<long long>() <= INT_MAX)
      return static_cast<int>(value.get<long long>());
  } else if (value.is_number_float()) {
    const double number = value.get<double>();
    if (std::floor(number) == number && number >= INT_MIN && number <= INT_MAX)
      return static_cast<int>(number);
  } else if (!value.is_number()) {
    throw invalid_number(std::string(name) + " is not a number");
  }
  throw invalid_number(std::string(name) + " is not a whole number from " +
                       std::to_string(INT_MIN) + " to " + std::to_string(INT_MAX));
}

// The line of a position or range end: params.at(where).at(key) as a whole number.
int whole_field(const json& object, const char* key) { return whole_number(object.at(key), key); }

// The version of a document, when the client gives one.
int version_of(const json& item) {
  return item.contains("version") ? whole_number(item["version"], "version") : 0;
}

// The protocol's severity of a problem, as every other form of the report words it: an error
// (1), a warning (2), a note (3, information), whether it explains a problem, names a slip or
// stands alone in a valid file.
int severity_of(const check_problem& p) { return p.error ? 1 : p.note ? 3 : 2; }

// ---- positions ----

// The units of a column as the client counts them.
enum position_unit { UTF8_BYTES, UTF16_UNITS };

// The length of the UTF-8 sequence that begins with c (1 for a byte that begins none).
size_t sequence_length(unsigned char c) {
  return c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 1;
}

// The client's character of a byte offset in a line of text.
int units_of(std::string_view line, size_t bytes, position_unit unit) {
  if (unit == UTF8_BYTES) return static_cast<int>(std::min(bytes, line.size()));
  int units = 0;
  for (size_t at = 0; at < bytes && at < line.size();) {
    const size_t length = sequence_length(static_cast<unsigned char>(line[at]));
    units += length == 4 ? 2 : 1;
    at += length;
  }
  return units;
}

// The byte offset of the client's character in a line.
size_t bytes_of(std::string_view line, int units, position_unit unit) {
  if (unit == UTF8_BYTES) return std::min(static_cast<size_t>(std::max(units, 0)), line.size());
  size_t at = 0;
  for (int counted = 0; at < line.size() && counted < units;) {
    const size_t length = sequence_length(static_cast<unsigned char>(line[at]));
    counted += length == 4 ? 2 : 1;
    at += length;
  }
  return std::min(at, line.size());
}

// ---- the documents ----

struct document {
  std::string text;
  int version = 0;
  file_report report;
  std::vector<std::string_view> lines;  // of text, without their line ends
};

// The lines of an editor's text: a line feed ends a line, and a CR before it is its line end.
std::vector<std::string_view> split_lines(const std::string& text) {
  std::vector<std::string_view> lines;
  std::string_view rest = text;
  for (;;) {
    const size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return lines;
}

// The name a document is checked under: the last part of its URI.
std::string name_of(const std::string& uri) {
  const size_t slash = uri.find_last_of('/');
  return slash == std::string::npos ? uri : uri.substr(slash + 1);
}

class server {
 public:
  explicit server(FILE* out) : out_(out) {}

  // Handles one message; false once the client said exit. The body is emptied once it parsed.
  bool handle(std::string& body);
  // Whether the last message handled was no JSON at all.
  bool not_json() const { return not_json_; }
  int exit_status() const { return write_failed_ ? 4 : shut_down_ ? 0 : 1; }
  bool write_failed() const { return write_failed_; }
  void refuse(int code, const std::string& message) { send_error(nullptr, code, message); }

 private:
  void send(const json& message);
  void send_result(const json& id, json result);
  void send_error(const json& id, int code, const std::string& message);
  void show_error(const std::string& message);
  void refused_notification(const std::string& method, const std::string& why);
  json request(const std::string& method, const json& params);
  void notification(const std::string& method, json& params);

  void open(const std::string& uri, std::string text, int version);
  std::string apply_changes(std::string& text, const json& changes) const;
  void publish(const std::string& uri);
  json position(const document& doc, int line, size_t byte) const;
  json range(const document& doc, int line, size_t first, size_t last) const;
  json problem_range(const document& doc, const check_problem& p) const;
  json initialize(const json& params);
  json hover(const document& doc, const json& params) const;
  json inlay_hints(const document& doc, const json& params) const;
  json code_actions(const std::string& uri, const document& doc, const json& params) const;
  json symbols(const document& doc) const;
  const document& doc_of(const json& params) const;

  FILE* out_;
  bool initialized_ = false, shut_down_ = false, write_failed_ = false, not_json_ = false;
  position_unit unit_ = UTF16_UNITS;
  std::map<std::string, document> documents_;
  std::string refusal_shown_;   // the last settings file's mistake shown, to show it once
  std::string change_refused_;  // and the last change not taken
};

// ---- sending ----

void server::send(const json& message) {
  const std::string body = message.dump(-1, ' ', false, json::error_handler_t::replace);
  if (fprintf(out_, "Content-Length: %zu\r\n\r\n", body.size()) < 0 ||
      fwrite(body.data(), 1, body.size(), out_) != body.size() || fflush(out_) != 0)
    write_failed_ = true;
}

void server::send_result(const json& id, json result) {
  send(json{{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}});
}

void server::send_error(const json& id, int code, const std::string& message) {
  send(json{{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}});
}

void server::show_error(const std::string& message) {
  send(json{{"jsonrpc", "2.0"},
            {"method", "window/showMessage"},
            {"params", {{"type", 1}, {"message", message}}}});
}

// A notification that opens or changes a document has no answer: where its params cannot be
// taken, the editor's text and the server's differ from then on, and the user is told.
void server::refused_notification(const std::string& method, const std::string& why) {
  if (method == "textDocument/didOpen" || method == "textDocument/didChange")
    show_error("kemcheck: " + method + " was not taken: invalid params: " + why);
}

// ---- positions of a document ----

json server::position(const document& doc, int line, size_t byte) const {
  const std::string_view text =
      line >= 0 && static_cast<size_t>(line) < doc.lines.size() ? doc.lines[line] : "";
  return json{{"line", std::max(line, 0)}, {"character", units_of(text, byte, unit_)}};
}

json server::range(const document& doc, int line, size_t first, size_t last) const {
  return json{{"start", position(doc, line, first)}, {"end", position(doc, line, last)}};
}

// A problem's range: the field at its column (up to a blank or ':'), the line for a problem of
// the line as a whole, the start of the file for one of the file. Text the reader ignores is
// all of it, to the last character of the line that is not a blank.
json server::problem_range(const document& doc, const check_problem& p) const {
  if (p.line <= 0) return range(doc, 0, 0, 0);
  const int line = p.line - 1;
  const std::string_view text = static_cast<size_t>(line) < doc.lines.size() ? doc.lines[line] : "";
  if (p.column <= 0) return range(doc, line, 0, text.size());
  const size_t first = std::min(static_cast<size_t>(p.column - 1), text.size());
  size_t last = first;
  if (strcmp(p.code, "ignored-text") == 0) {
    last = text.find_last_not_of(" \t\v\f");
    last = last == std::string_view::npos || last < first ? first : last + 1;
  } else {
    while (last < text.size() && text[last] != ' ' && text[last] != '\t' && text[last] != ':')
      ++last;
  }
  if (last == first && last < text.size()) ++last;
  return range(doc, line, first, last);
}

// ---- documents ----

// The byte offset in text of a position of the client's, whose line starts are given: a line
// past the last is the end of the text, a character past its line's end is that end, as the
// protocol has it. A negative line or character is no position: npos.
size_t offset_of(const std::string& text, const std::vector<size_t>& starts, const json& at,
                 position_unit unit) {
  const int line = whole_field(at, "line");
  const int character = whole_field(at, "character");
  if (line < 0 || character < 0) return std::string::npos;
  if (static_cast<size_t>(line) >= starts.size()) return text.size();
  const size_t start = starts[static_cast<size_t>(line)];
  size_t end = text.find('\n', start);
  if (end == std::string::npos) end = text.size();
  if (end > start && text[end - 1] == '\r') --end;  // a CR before the line feed ends the line
  const std::string_view view(text);
  return start + bytes_of(view.substr(start, end - start), character, unit);
}

// Applies a didChange's changes to text, in their order: a change with a range replaces what
// lies in it, one without is the whole text. Returns why the changes cannot be taken (text is
// then partly changed and must not be used), or nothing.
std::string server::apply_changes(std::string& text, const json& changes) const {
  try {
    for (const json& change : changes) {
      const std::string& with = change.at("text").get_ref<const std::string&>();
      if (!change.contains("range")) {
        text = with;
        continue;
      }
      std::vector<size_t> starts = {0};
      for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1))
        starts.push_back(at + 1);
      const json& where = change.at("range");
      const size_t first = offset_of(text, starts, where.at("start"), unit_);
      const size_t last = offset_of(text, starts, where.at("end"), unit_);
      if (first == std::string::npos || last == std::string::npos)
        return "a range with a negative line or character";
      if (last < first) return "a range that ends before it begins";
      text.replace(first, last - first, with);
    }
  } catch (const invalid_number& bad) {
    return bad.what();
  } catch (const json::exception&) {
    return "a change that is neither a text nor a range and its text";
  }
  return "";
}

void server::open(const std::string& uri, std::string text, int version) {
  document& doc = documents_[uri];
  doc.text = std::move(text);
  doc.version = version;
  doc.report = check_text(name_of(uri), doc.text);
  doc.lines = split_lines(doc.text);
  // The settings of the document's folder, as the command line takes them for the file; read
  // again at each check, so that a change to them counts from the next. A document that is no
  // file counts as standard input does, in the folder the server runs in.
  const std::string file = file_of_uri(uri);
  const std::string path = find_settings_file(file.empty() ? "-" : file, system_home_folder());
  check_settings settings;
  const std::string refusal = path.empty() ? "" : read_settings_file(path, settings);
  if (!refusal.empty()) {
    settings = check_settings();  // a file that cannot be taken holds nothing
    if (refusal != refusal_shown_) show_error("kemcheck: " + refusal);
  }
  refusal_shown_ = refusal;
  const file_job job = job_for(file, settings, given_settings());
  leave_out_codes(doc.report, job.selection);
  const bool errors_only = job.style.errors_only;
  doc.report.problems.erase(
      std::remove_if(doc.report.problems.begin(), doc.report.problems.end(),
                     [errors_only](const check_problem& p) { return !is_shown(p, errors_only); }),
      doc.report.problems.end());
}

void server::publish(const std::string& uri) {
  const document& doc = documents_.at(uri);
  json diagnostics = json::array();
  for (const check_problem& p : doc.report.problems) {
    if (p.note && !p.slip && !p.alone && !diagnostics.empty()) {
      // A note explains the problem before it: it goes with that one's diagnostic. A slip's note
      // stands for warnings, in their place, and a note of a valid file explains none: each is a
      // diagnostic of its own; so is a note with no problem before it.
      diagnostics.back()["relatedInformation"].push_back(
          {{"location", {{"uri", uri}, {"range", problem_range(doc, p)}}}, {"message", p.message}});
      continue;
    }
    json d = {{"range", problem_range(doc, p)},
              {"severity", severity_of(p)},
              {"code", p.code},
              {"source", "kemcheck"},
              {"message", p.message},
              {"relatedInformation", json::array()}};
    const std::string page = system_code_page_file(p.code);
    if (!page.empty()) d["codeDescription"] = {{"href", uri_reference(page)}};
    diagnostics.push_back(std::move(d));
  }
  send(json{{"jsonrpc", "2.0"},
            {"method", "textDocument/publishDiagnostics"},
            {"params", {{"uri", uri}, {"version", doc.version}, {"diagnostics", diagnostics}}}});
}

const document& server::doc_of(const json& params) const {
  return documents_.at(params.at("textDocument").at("uri").get<std::string>());
}

// ---- requests ----

json server::initialize(const json& params) {
  // UTF-8 positions where the client takes them: the columns kemcheck counts.
  const json encodings =
      params.value("/capabilities/general/positionEncodings"_json_pointer, json::array());
  unit_ = std::find(encodings.begin(), encodings.end(), "utf-8") != encodings.end() ? UTF8_BYTES
                                                                                    : UTF16_UNITS;
  initialized_ = true;
  return json{{"capabilities",
               {{"positionEncoding", unit_ == UTF8_BYTES ? "utf-8" : "utf-16"},
                {"textDocumentSync", {{"openClose", true}, {"change", 2}}},
                {"hoverProvider", true},
                {"inlayHintProvider", true},
                {"codeActionProvider", {{"codeActionKinds", {"quickfix"}}}},
                {"documentSymbolProvider", true}}},
              {"serverInfo", {{"name", "kemcheck"}}}};
}

json server::hover(const document& doc, const json& params) const {
  const json& at = params.at("position");
  const int line = whole_field(at, "line");
  if (line < 0 || static_cast<size_t>(line) >= doc.lines.size()) return nullptr;
  const int column =
      static_cast<int>(bytes_of(doc.lines[line], whole_field(at, "character"), unit_)) + 1;
  const std::vector<field_note> notes = field_notes(doc.report);
  const auto note = std::find_if(notes.begin(), notes.end(), [line, column](const field_note& f) {
    return f.line == line + 1 && column >= f.column && column <= f.column + f.length;
  });
  if (note != notes.end()) {
    const size_t first = static_cast<size_t>(note->column - 1);
    return json{{"contents", {{"kind", "plaintext"}, {"value", note->meaning}}},
                {"range", range(doc, line, first, first + static_cast<size_t>(note->length))}};
  }
  const int n = line + 1;
  // Of a refused file, the fixed lines that read, before the refused one or behind it in place.
  if (!doc.report.accepted && (n > 11 || read_record(doc.report, n) == nullptr)) return nullptr;
  std::string words = n <= 11 ? fixed_line_name(n)
                      : n - 11 <= doc.report.comment_count
                          ? format_message("comment %d of %d", n - 11, doc.report.comment_count)
                          : "behind the comments: the reader does not read this line";
  if (n >= 2 && n <= 4) words += " (not read)";
  return json{{"contents", {{"kind", "plaintext"}, {"value", words}}}};
}

json server::inlay_hints(const document& doc, const json& params) const {
  const int first = whole_field(params.at("range").at("start"), "line");
  const int last = whole_field(params.at("range").at("end"), "line");
  json hints = json::array();
  for (const field_note& note : field_notes(doc.report)) {
    if (note.line - 1 < first || note.line - 1 > last) continue;
    hints.push_back({{"position", position(doc, note.line - 1,
                                           static_cast<size_t>(note.column - 1) +
                                               static_cast<size_t>(note.length))},
                     {"label", note.hint},
                     {"paddingLeft", true},
                     {"tooltip", note.meaning}});
  }
  return hints;
}

json server::code_actions(const std::string& uri, const document& doc, const json& params) const {
  const int first = whole_field(params.at("range").at("start"), "line");
  const int last = whole_field(params.at("range").at("end"), "line");
  json actions = json::array();
  for (const check_problem* p : fixes_to_apply(doc.report, false)) {
    if (p->line - 1 < first || p->line - 1 > last) continue;
    const size_t from = static_cast<size_t>(p->fix.column - 1);
    json edit = {
        {"range", range(doc, p->line - 1, from, from + static_cast<size_t>(p->fix.length))},
        {"newText", p->fix.replacement}};
    // A slip undone: whole lines replaced, each new line ended as the document ends its lines.
    const size_t end_line = static_cast<size_t>(p->fix.first + p->fix.lines - 1);
    if (p->fix.lines > 0 && end_line <= doc.lines.size()) {
      const int top = p->fix.first - 1;
      const std::string_view below = std::string_view(doc.text).substr(
          static_cast<size_t>(doc.lines[static_cast<size_t>(top)].data() - doc.text.data()) +
          doc.lines[static_cast<size_t>(top)].size());
      const std::string ending = below.rfind("\r\n", 0) == 0 ? "\r\n" : "\n";
      std::string text;
      for (const char c : p->fix.replacement) text += c == '\n' ? ending : std::string(1, c);
      edit = {{"range",
               {{"start", position(doc, top, 0)},
                {"end",
                 position(doc, static_cast<int>(end_line) - 1, doc.lines[end_line - 1].size())}}},
              {"newText", text}};
    }
    std::string title = p->fix.what;
    if (!title.empty())
      title[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(title[0])));
    actions.push_back({{"title", title},
                       {"kind", "quickfix"},
                       {"isPreferred", true},
                       {"diagnostics", json::array({{{"range", problem_range(doc, *p)},
                                                     {"severity", severity_of(*p)},
                                                     {"code", p->code},
                                                     {"source", "kemcheck"},
                                                     {"message", p->message}}})},
                       {"edit", {{"changes", {{uri, json::array({edit})}}}}}});
  }
  // Lines 4 to 11 that differ from kemforge's only in form can be written as kemforge does.
  if (doc.report.accepted && first <= 10 && last >= 3) {
    const answers_result answers = find_answers(doc.report, true);
    if (answers.found && !answers.changed.empty()) {
      json edits = json::array();
      for (size_t k = 0; k < answers.written.size() && 3 + k < doc.lines.size(); ++k)
        if (doc.lines[3 + k] != answers.written[k])
          edits.push_back(
              {{"range", range(doc, static_cast<int>(3 + k), 0, doc.lines[3 + k].size())},
               {"newText", answers.written[k]}});
      actions.push_back({{"title", "Rewrite lines 4 to 11 as kemforge writes them"},
                         {"kind", "quickfix"},
                         {"edit", {{"changes", {{uri, edits}}}}}});
    }
  }
  return actions;
}

json server::symbols(const document& doc) const {
  // The fixed lines by their places, whatever they hold: the outline of a positional file.
  static const int kinds[] = {15, 15, 15, 15, 14, 20, 20, 18, 18, 23, 23};
  json list = json::array();
  const int count = static_cast<int>(doc.lines.size());
  const std::vector<field_note> notes = field_notes(doc.report);
  for (int n = 1; n <= 11 && n <= count; ++n) {
    const std::string_view text = doc.lines[n - 1];
    json symbol = {{"name", fixed_line_name(n)},
                   {"kind", kinds[n - 1]},
                   {"range", range(doc, n - 1, 0, text.size())},
                   {"selectionRange", range(doc, n - 1, 0, text.size())}};
    json children = json::array();
    for (const field_note& note : notes)
      if (note.line == n) {
        const size_t from = static_cast<size_t>(note.column - 1);
        const json where = range(doc, n - 1, from, from + static_cast<size_t>(note.length));
        children.push_back(
            {{"name", note.hint}, {"kind", 8}, {"range", where}, {"selectionRange", where}});
      }
    if (!children.empty()) symbol["children"] = children;
    list.push_back(std::move(symbol));
  }
  const int comments = doc.report.accepted ? doc.report.comment_count : 0;
  if (comments > 0 && count >= 12) {
    const int last = std::min(count, 11 + comments) - 1;
    list.push_back(
        {{"name", "comments"},
         {"detail", format_message("%d line%s", comments, comments == 1 ? "" : "s")},
         {"kind", 3},
         {"range",
          {{"start", position(doc, 11, 0)}, {"end", position(doc, last, doc.lines[last].size())}}},
         {"selectionRange", range(doc, 11, 0, 0)}});
  }
  return list;
}

json server::request(const std::string& method, const json& params) {
  if (method == "shutdown") {
    shut_down_ = true;
    return nullptr;
  }
  if (method == "textDocument/hover") return hover(doc_of(params), params);
  if (method == "textDocument/inlayHint") return inlay_hints(doc_of(params), params);
  if (method == "textDocument/codeAction")
    return code_actions(params.at("textDocument").at("uri").get<std::string>(), doc_of(params),
                        params);
  if (method == "textDocument/documentSymbol") return symbols(doc_of(params));
  throw std::out_of_range("method");
}

void server::notification(const std::string& method, json& params) {
  if (method == "textDocument/didOpen") {
    json& item = params.at("textDocument");
    const std::string uri = item.at("uri").get<std::string>();
    open(uri, std::move(item.at("text").get_ref<std::string&>()), version_of(item));
    publish(uri);
  } else if (method == "textDocument/didChange") {
    const std::string uri = params.at("textDocument").at("uri").get<std::string>();
    const json& changes = params.at("contentChanges");
    if (!changes.is_array() || changes.empty() || documents_.count(uri) == 0) return;
    const int version = version_of(params.at("textDocument"));
    std::string text = documents_.at(uri).text;
    const std::string refusal = apply_changes(text, changes);
    if (!refusal.empty()) {
      // The editor's text and the server's now differ: the document keeps its last text and
      // diagnostics, and the user is told, once, to open it again.
      if (refusal != change_refused_)
        show_error("kemcheck: a change to " + uri + " was not taken: " + refusal +
                   "; close and open the document again");
      change_refused_ = refusal;
      return;
    }
    change_refused_.clear();
    open(uri, std::move(text), version);
    publish(uri);
  } else if (method == "textDocument/didClose") {
    const std::string uri = params.at("textDocument").at("uri").get<std::string>();
    if (documents_.erase(uri) > 0)
      send(json{{"jsonrpc", "2.0"},
                {"method", "textDocument/publishDiagnostics"},
                {"params", {{"uri", uri}, {"diagnostics", json::array()}}}});
  }
  // Any other notification ($/cancelRequest, initialized, settings) asks for nothing.
}

bool server::handle(std::string& body) {
  not_json_ = false;
  // Measured before the parser, whose copies of a value recurse and whose nodes cost far more
  // than the bytes that make them.
  if (!json_depth_within(body)) {
    send_error(nullptr, INVALID_REQUEST, "the message holds " + json_too_deep());
    return true;
  }
  if (!json_values_within(body)) {
    send_error(nullptr, INVALID_REQUEST, "the message holds " + json_too_many());
    return true;
  }
  json message = json::parse(body, nullptr, false);
  // A lone surrogate, which editors send in a text cut between the halves of a character (as
  // an escape, or in its own 8-bit form), is the replacement character, as the client's own
  // decoder would show it; so is any other byte that is no UTF-8.
  if (message.is_discarded())
    message =
        json::parse(json_broken_utf8_replaced(json_lone_surrogates_replaced(body)), nullptr, false);
  if (message.is_discarded()) {
    not_json_ = true;
    send_error(nullptr, PARSE_ERROR, "the message is not JSON");
    return true;
  }
  std::string().swap(body);  // the value holds it now
  if (!message.is_object() || !message.contains("method") || !message["method"].is_string()) {
    // A response to a request the server never sent, or nothing a server can take.
    if (message.is_object() && !message.contains("method") && message.contains("id")) return true;
    send_error(message.is_object() ? message.value("id", json(nullptr)) : json(nullptr),
               INVALID_REQUEST, "the message is neither a request nor a notification");
    return true;
  }
  const std::string method = message["method"].get<std::string>();
  const bool is_request = message.contains("id");
  const json id = is_request ? message["id"] : json(nullptr);
  json params = json::object();
  if (message.contains("params")) params = std::move(message["params"]);
  if (method == "exit") return false;
  try {
    if (!is_request) {
      if (initialized_ && !shut_down_) notification(method, params);
      return true;
    }
    if (method == "initialize") {
      send_result(id, initialize(params));
    } else if (!initialized_) {
      send_error(id, SERVER_NOT_INITIALIZED, "initialize comes first");
    } else if (shut_down_) {
      send_error(id, INVALID_REQUEST, "the server is shut down");
    } else {
      send_result(id, request(method, params));
    }
  } catch (const std::out_of_range& unknown) {
    const bool no_method = strcmp(unknown.what(), "method") == 0;
    if (is_request)
      send_error(id, no_method ? METHOD_NOT_FOUND : INVALID_PARAMS,
                 no_method ? "no such method: " + method : "a document that is not open");
  } catch (const json::exception& bad) {
    if (is_request)
      send_error(id, INVALID_PARAMS, std::string("invalid params: ") + bad.what());
    else
      refused_notification(method, bad.what());
  } catch (const invalid_number& bad) {
    if (is_request)
      send_error(id, INVALID_PARAMS, std::string("invalid params: ") + bad.what());
    else
      refused_notification(method, bad.what());
  }
  return true;
}

// ---- reading ----

// The client's bytes, with the ones given back read again before the rest: a body that proves
// to hold the header of the next message gives that message back.
struct client_input {
  FILE* file;
  std::string again;  // bytes given back, from again_at on
  size_t again_at = 0;

  int get() {
    if (again_at < again.size()) return static_cast<unsigned char>(again[again_at++]);
    return fgetc(file);
  }
  size_t read(char* to, size_t most) {
    if (again_at < again.size()) {
      const size_t n = std::min(most, again.size() - again_at);
      memcpy(to, again.data() + again_at, n);
      again_at += n;
      return n;
    }
    return fread(to, 1, most, file);
  }
  void give_back(std::string_view bytes) {
    again = std::string(bytes) + again.substr(again_at);
    again_at = 0;
  }
  // The next line, up to its line feed (at most 4096 bytes), left to be read again.
  std::string peek_line() {
    std::string line;
    for (int c; line.size() < 4096 && (c = get()) != EOF;) {
      line += static_cast<char>(c);
      if (c == '\n') break;
    }
    give_back(line);
    return line;
  }
};

constexpr char LENGTH_KEY[] = "content-length:";

// Where the header name "Content-Length:" begins in text, in any case of its letters, from at on.
size_t find_length_key(std::string_view text, size_t at = 0) {
  const size_t key = sizeof LENGTH_KEY - 1;
  for (size_t k = at; k + key <= text.size(); ++k) {
    size_t n = 0;
    while (n < key && std::tolower(static_cast<unsigned char>(text[k + n])) == LENGTH_KEY[n]) ++n;
    if (n == key) return k;
  }
  return std::string_view::npos;
}

// Does text begin as a message's header does, "Content-Length:" or "Content-Type:" in any case
// of its letters, or as much of one as text holds (the bytes after it not yet read)?
bool begins_header(std::string_view text) {
  static const std::string_view names[] = {"content-length:", "content-type:"};
  for (const std::string_view name : names) {
    size_t n = 0;
    while (n < name.size() && n < text.size() &&
           std::tolower(static_cast<unsigned char>(text[n])) == name[n])
      ++n;
    if (n == name.size() || (n == text.size() && n > 0)) return true;
  }
  return false;
}

// The length a Content-Length header's value gives: digits, with blanks around them only
// ("12 34" is no length), else -2.
long long length_of(const std::string& value) {
  const size_t digits = value.find_first_not_of(" \t");
  const size_t after = digits == std::string::npos ? std::string::npos
                                                   : value.find_first_not_of("0123456789", digits);
  const size_t end = after == std::string::npos ? value.size() : after;
  return digits != std::string::npos && end > digits && end - digits <= 12 &&
                 (after == std::string::npos ||
                  value.find_first_not_of(" \t", after) == std::string::npos)
             ? std::stoll(value.substr(digits, end - digits))
             : -2;
}

// Is text one or more messages, header and body, the last of them cut short (in its header or
// its body)? So is what a length too long took in behind the message it framed. Text that ends
// where a message ends tells nothing: it may be a message's own bytes.
bool ends_in_a_cut_message(std::string_view text) {
  for (size_t at = 0;;) {
    const size_t end = text.find("\r\n\r\n", at);
    if (end == std::string_view::npos) return begins_header(text.substr(at));
    const std::string_view block = text.substr(at, end - at);
    if (!begins_header(block)) return false;
    long long length = -1;
    for (size_t line = 0; line <= block.size();) {
      size_t line_end = block.find("\r\n", line);
      if (line_end == std::string_view::npos) line_end = block.size();
      const std::string_view header = block.substr(line, line_end - line);
      if (header.size() > sizeof LENGTH_KEY - 1 && find_length_key(header) == 0)
        length = length_of(std::string(header.substr(sizeof LENGTH_KEY - 1)));
      line = line_end + 2;
    }
    if (length < 0) return false;
    at = end + 4;
    if (static_cast<unsigned long long>(length) > text.size() - at) return true;
    at += static_cast<size_t>(length);
    if (at == text.size()) return false;
  }
}

// Reads one header block. Returns false at the end of the input; length is -1 when the block
// named no length. Behind a message that was no JSON (a wrong length cut it short or ran it into
// the next), the rest of it stands before the next header: while seeking, every byte up to a
// line that holds "Content-Length:" is passed over, and the header is taken from there on.
bool read_headers(client_input& in, long long& length, bool seeking) {
  length = -1;
  std::string line;
  for (int c; (c = in.get()) != EOF;) {
    if (c != '\n') {
      if (line.size() < 4096) line += static_cast<char>(c);
      continue;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (seeking) {
      const size_t key = find_length_key(line);
      if (key == std::string::npos) {
        line.clear();
        continue;
      }
      line.erase(0, key);
      seeking = false;
    }
    if (line.empty()) return true;
    if (line.size() > sizeof LENGTH_KEY - 1 && find_length_key(line) == 0)
      length = length_of(line.substr(sizeof LENGTH_KEY - 1));
    line.clear();
  }
  return false;
}

}  // namespace

int serve_language_protocol(FILE* in, FILE* out) {
  server lsp(out);
  client_input input = {in, {}, 0};
  bool seeking = false;  // for the next header, behind a message that was no JSON
  for (;;) {
    long long length;
    if (!read_headers(input, length, seeking)) return lsp.exit_status();
    seeking = false;
    if (length < 0) {
      lsp.refuse(INVALID_REQUEST, "a message without a valid Content-Length header");
      if (lsp.write_failed()) return 4;
      continue;
    }
    std::string body;
    const size_t size = static_cast<size_t>(length);
    const bool too_large = size > LARGEST_MESSAGE;
    size_t got = 0;
    static char scratch[65536];  // each piece as it comes
    while (got < size) {
      const size_t read = input.read(scratch, std::min(sizeof scratch, size - got));
      if (read == 0) return lsp.exit_status();  // the client went away mid-message
      if (!too_large) body.append(scratch, read);
      got += read;
    }
    if (too_large) {
      lsp.refuse(INVALID_REQUEST, "a message larger than the server takes");
      continue;
    }
    if (!lsp.handle(body)) return lsp.exit_status();
    if (lsp.write_failed()) return 4;
    // A message that is no JSON may have been framed wrong. Its length was too long where the
    // value it begins with is followed by messages, the last one cut short: those are read
    // again. Else, where the bytes behind it are no header, the length was too short and the
    // rest of the message stands before the next header. Where a header follows, the length was
    // right: a body that is no JSON, whatever it holds, is passed over as it stands.
    if (lsp.not_json()) {
      const size_t end = json_value_end(body);
      const std::string_view rest =
          end == std::string::npos ? std::string_view() : std::string_view(body).substr(end);
      if (ends_in_a_cut_message(rest))
        input.give_back(rest);
      else if (!begins_header(input.peek_line()))
        seeking = true;
    }
  }
}
