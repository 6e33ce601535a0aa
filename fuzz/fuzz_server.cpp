// Arbitrary bytes as what an editor sends kemcheck --lsp, after its initialize. The input is
// pieces divided by a line of "---": a piece is sent framed with its own Content-Length, or, when
// it begins with '!', as raw bytes (headers, lengths that lie, messages cut short). Whatever
// arrives, the server writes only whole framed messages, each a JSON object that is a result, an
// error or a notification; every request framed before the first raw piece and the exit gets its
// answer; and the server ends within its time with one of its statuses.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "answers/json_limits.h"
#include "kemcheck/language_server.h"
#include "time_oracle.h"

namespace {

using json = nlohmann::json;

std::string framed(const std::string& body) {
  return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const time_oracle oracle(size);
  const std::string given(reinterpret_cast<const char*>(data), size);
  std::string input =
      framed(R"({"jsonrpc":"2.0","id":"init","method":"initialize","params":{"capabilities":{}}})");
  input += framed(R"({"jsonrpc":"2.0","method":"initialized","params":{}})");
  std::map<std::string, int> awaited;  // the requests' ids, as JSON, and how many of each
  bool counting = true;
  for (size_t at = 0; at <= given.size();) {
    size_t end = given.find("\n---\n", at);
    if (end == std::string::npos) end = given.size();
    const std::string piece = given.substr(at, end - at);
    at = end + 5;
    if (!piece.empty() && piece[0] == '!') {
      input += piece.substr(1);
      counting = false;
      continue;
    }
    input += framed(piece);
    if (!counting || !json_depth_within(piece) || !json_values_within(piece)) continue;
    const json message = json::parse(piece, nullptr, false);
    if (!message.is_object() || !message.contains("method") || !message["method"].is_string())
      continue;
    if (message["method"] == "exit") counting = false;
    if (counting && message.contains("id")) ++awaited[message["id"].dump()];
  }

  FILE* in = fmemopen(input.data(), input.size(), "rb");
  char* out_bytes = nullptr;
  size_t out_size = 0;
  FILE* out = open_memstream(&out_bytes, &out_size);
  if (in == nullptr || out == nullptr) abort();
  const int status = serve_language_protocol(in, out);
  fclose(in);
  fclose(out);
  const std::string output(out_bytes, out_size);
  free(out_bytes);
  if (status != 0 && status != 1) abort();

  // Whole framed messages, nothing else.
  bool initialized = false;
  for (size_t at = 0; at < output.size();) {
    static const char header[] = "Content-Length: ";
    if (output.compare(at, sizeof header - 1, header) != 0) abort();
    char* after = nullptr;
    const unsigned long long length = strtoull(output.c_str() + at + sizeof header - 1, &after, 10);
    if (strncmp(after, "\r\n\r\n", 4) != 0) abort();
    const size_t body_at = static_cast<size_t>(after - output.c_str()) + 4;
    if (length > output.size() - body_at) abort();
    const json message = json::parse(output.substr(body_at, length), nullptr, false);
    at = body_at + length;
    if (!message.is_object() || message.value("jsonrpc", "") != "2.0") abort();
    const int kinds = static_cast<int>(message.contains("result")) +
                      static_cast<int>(message.contains("error")) +
                      static_cast<int>(message.contains("method"));
    if (kinds != 1) abort();
    if (message.contains("method")) continue;
    if (!message.contains("id")) abort();
    if (message["id"] == "init") initialized = message.contains("result");
    const auto known = awaited.find(message["id"].dump());
    if (known != awaited.end() && --known->second == 0) awaited.erase(known);
  }
  if (!initialized) abort();
  for (const auto& request : awaited)
    if (request.first != "\"init\"") abort();  // a request went unanswered
  return 0;
}
