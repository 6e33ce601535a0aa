// The language server at its interface, on streams in memory: a session of framed messages in,
// the messages it sends back read as JSON, and its exit status.

#include "kemcheck/language_server.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "check_support.h"
#include "test_support.h"

namespace {

using json = nlohmann::json;

// Content-Length counts the bytes of the body, which is what std::string::size gives, and a blank
// line parts it from the body. For {"jsonrpc":"2.0"} the header says 17, and no line end follows
// the closing brace.
std::string framed(const json& message) {
  const std::string body = message.dump();
  return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// The id comes back in the reply, so a test can tell which request a message answers.
std::string request(int id, const char* method, const json& params = json::object()) {
  return framed({{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", params}});
}

// Without an id the message asks for no reply, so it adds no answer to the messages a test counts.
std::string notification(const char* method, const json& params = json::object()) {
  return framed({{"jsonrpc", "2.0"}, {"method", method}, {"params", params}});
}

// Start of each session here: the request takes id 1, and the notification follows without waiting
// for the answer, since the whole input is laid out beforehand.
std::string initialized() {
  return request(1, "initialize",
                 {{"processId", nullptr}, {"rootUri", nullptr}, {"capabilities", json::object()}}) +
         notification("initialized");
}

// The order matters: exit after shutdown ends with status 0, exit alone with status 1. Id 99 keeps
// this reply apart from that of initialize.
std::string closed() { return request(99, "shutdown") + notification("exit", nullptr); }

// The lines of a two-sided file CREATE writes (check_support's), with lines (from 1) replaced.
std::string text_with(const std::vector<std::pair<int, std::string>>& changes = {}) {
  std::vector<std::string> lines = valid_lines();
  // Numbers must lie within the file, as nothing checks them here. A replacement may hold its own
  // CR LF and so add a line, which moves the later ones down.
  for (const auto& [number, line] : changes) lines[static_cast<size_t>(number - 1)] = line;
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

struct session_result {
  int status;
  std::vector<json> messages;
};

// Serves the bytes as the client's messages, and reads back every message the server wrote.
session_result serve(const std::string& input) {
  // The cast is only for fmemopen's signature: a stream opened with "rb" does not write to the
  // buffer.
  FILE* in = fmemopen(const_cast<char*>(input.data()), input.size(), "rb");
  char* output = nullptr;
  size_t size = 0;
  FILE* out = open_memstream(&output, &size);
  EXPECT_TRUE(in != nullptr && out != nullptr);
  session_result result = {serve_language_protocol(in, out), {}};
  fclose(in);
  // open_memstream settles output and size only at a flush or close, so the stream is closed
  // before they are read. The buffer is then the caller's to free.
  fclose(out);
  const std::string written(output, size);
  free(output);
  size_t at = 0;
  for (;;) {
    const size_t header = written.find("Content-Length: ", at);
    if (header == std::string::npos) break;
    const size_t body = written.find("\r\n\r\n", header);
    EXPECT_NE(std::string::npos, body);
    if (body == std::string::npos) break;
    // 16 is the length of "Content-Length: ". With a header at 0 that says 17, body is 18, the
    // number is the two characters from 16, the JSON starts at 22 and the next search at 39.
    const size_t length = std::stoul(written.substr(header + 16, body - header - 16));
    result.messages.push_back(json::parse(written.substr(body + 4, length)));
    at = body + 4 + length;
  }
  // Bytes behind the last message, or output without any header, leave at short of the size.
  EXPECT_EQ(written.size(), at) << "every byte written is a framed message";
  return result;
}

// The diagnostics last published for the document.
json diagnostics_of(const session_result& session, const std::string& uri) {
  // Stays null when nothing was published for the uri, which differs from the empty array of a
  // document without problems.
  json last;
  for (const json& m : session.messages)
    if (m.value("method", "") == "textDocument/publishDiagnostics" && m["params"]["uri"] == uri)
      last = m["params"]["diagnostics"];
  return last;
}

// The document's text travels in didOpen; no test here writes T.KEM to the scratch folder.
class LanguageServer : public ScratchDirTest {
 protected:
  std::string uri() const { return "file://" + dir.path + "/T.KEM"; }
  std::string opened(const std::string& text) const {
    return notification(
        "textDocument/didOpen",
        {{"textDocument",
          {{"uri", uri()}, {"languageId", "kem"}, {"version", 1}, {"text", text}}}});
  }
};

struct diagnostic_case {
  const char* why;
  std::vector<std::pair<int, std::string>> changes;
  // Each diagnostic: line and character (from 0), severity (1 error, 2 warning, 3 note), code,
  // message.
  std::vector<std::tuple<int, int, int, std::string, std::string>> expected;
};

}  // namespace

TEST_F(LanguageServer, AnswersInitializeAndEndsWithStatus0AfterShutdownAndExit) {
  const session_result session = serve(initialized() + closed());
  EXPECT_EQ(0, session.status);
  ASSERT_EQ(2u, session.messages.size());
  EXPECT_EQ(1, session.messages[0]["id"]);
  EXPECT_TRUE(session.messages[0]["result"].contains("capabilities"));
  EXPECT_EQ(99, session.messages[1]["id"]);
  EXPECT_TRUE(session.messages[1]["result"].is_null());
}

TEST_F(LanguageServer, PublishesTheProblemsOfTheDocumentItHolds) {
  const diagnostic_case cases[] = {
      {"a file CREATE writes", {}, {}},
      {"a transceiver id the catalogue lacks",
       {{6, "80:00:01:01:01:01:63:01"}},
       {{5, 18, 2, "unknown-transceiver",
         "side A: transceiver id 99 (identifier byte 6) is in no row or rate list of the "
         "catalogue"}}},
      {"a firmware word misspelt",
       {{5, "FLEXIBL"}},
       {{4, 0, 1, "firmware-word",
         "the firmware line begins with neither FLEXIBLE nor REPEATER: it reads \"FLEXIBL\""}}},
      // The note that names a slip in place of its warnings is a note, as kemcheck prints it.
      {"a buffer line repeated",
       {{8, "2 0 0 0 0 3 8 3 0 2 3 11 11 9 9 \r\n2 0 0 0 0 3 8 3 0 2 3 11 11 9 9 "}},
       {{8, 0, 3, "line-too-many", "line 9 repeats line 8: delete it"}}},
  };
  for (const diagnostic_case& c : cases) {
    SCOPED_TRACE(c.why);
    const session_result session = serve(initialized() + opened(text_with(c.changes)) + closed());
    EXPECT_EQ(0, session.status);
    const json diagnostics = diagnostics_of(session, uri());
    ASSERT_TRUE(diagnostics.is_array());
    // Must stop the test on a mismatch, because the loop below indexes both lists by the same k;
    // the order of the diagnostics counts too.
    ASSERT_EQ(c.expected.size(), diagnostics.size()) << diagnostics.dump();
    for (size_t k = 0; k < c.expected.size(); ++k) {
      const auto& [line, character, severity, code, message] = c.expected[k];
      const json& d = diagnostics[k];
      EXPECT_EQ(line, d["range"]["start"]["line"]);
      EXPECT_EQ(character, d["range"]["start"]["character"]);
      EXPECT_EQ(severity, d["severity"]);
      EXPECT_EQ(code, d["code"]);
      EXPECT_EQ(message, d["message"]);
      EXPECT_EQ("kemcheck", d["source"]);
    }
  }
}

// A change sends the whole text again: the diagnostics are those of the new text.
TEST_F(LanguageServer, PublishesAgainAfterAChange) {
  // The change entry has no range, which in the protocol makes its text the whole document.
  const std::string change =
      notification("textDocument/didChange",
                   {{"textDocument", {{"uri", uri()}, {"version", 2}}},
                    {"contentChanges", json::array({{{"text", text_with({{5, "FLEXIBL"}})}}})}});
  const std::string mended = notification(
      "textDocument/didChange", {{"textDocument", {{"uri", uri()}, {"version", 3}}},
                                 {"contentChanges", json::array({{{"text", text_with()}}})}});
  const session_result session = serve(initialized() + opened(text_with()) + change + closed());
  ASSERT_EQ(1u, diagnostics_of(session, uri()).size());
  // A client shows the last list until another replaces it, so mending the text must publish an
  // empty array, not merely stay silent.
  const session_result again =
      serve(initialized() + opened(text_with()) + change + mended + closed());
  EXPECT_EQ(json::array(), diagnostics_of(again, uri()));
}

TEST_F(LanguageServer, EndsWithStatus1WithoutShutdown) {
  const std::string ends[] = {
      initialized(),                                  // the input ends
      initialized() + notification("exit", nullptr),  // exit before shutdown
  };
  for (const std::string& input : ends) EXPECT_EQ(1, serve(input).status);
}
