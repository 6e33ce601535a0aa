// The state of a file and its bytes, taken when --fix reads it and looked at again just before
// its fixed file replaces it. The state alone can miss a write: a file rewritten in place, to the
// same size, within one tick of the clock the system stamps files with, keeps its time; so the
// bytes are compared too.

#include "check/file_seen.h"

#include <cerrno>
#include <filesystem>
#include <fstream>

namespace {

// FNV-1a over the bytes: a change of any byte, or of the length, changes it in all but a vanishing
// share of cases, and nobody here chooses bytes to fool it.
uint64_t digest_of(const std::string& name, bool& read) {
  read = false;
  std::ifstream in(std::filesystem::u8path(name), std::ios::binary);
  if (!in) {
    if (errno == 0) errno = EIO;
    return 0;
  }
  uint64_t digest = 0xcbf29ce484222325ULL;
  static char chunk[65536];
  while (in) {
    in.read(chunk, sizeof chunk);
    const std::streamsize got = in.gcount();
    for (std::streamsize i = 0; i < got; ++i) {
      digest ^= static_cast<unsigned char>(chunk[i]);
      digest *= 0x100000001b3ULL;
    }
  }
  if (in.bad()) {
    errno = EIO;
    return 0;
  }
  read = true;
  return digest;
}

}  // namespace

bool see_file(const std::string& name, file_seen& seen) {
  file_version after;
  if (!system_file_version(name.c_str(), seen.version)) return false;
  if (!seen.version.regular) {
    errno = EINVAL;
    return false;
  }
  bool read = false;
  seen.digest = digest_of(name, read);
  if (!read || !system_file_version(name.c_str(), after)) return false;
  if (!same_file_version(seen.version, after)) {
    errno = EAGAIN;
    return false;
  }
  return true;
}

bool still_as_seen(const std::string& name, const file_seen& seen) {
  file_seen now;
  errno = 0;
  if (!see_file(name, now)) {
    if (errno == EAGAIN || errno == EINVAL) errno = 0;  // written meanwhile, or no file now
    return false;
  }
  errno = 0;
  return same_file_version(now.version, seen.version) && now.digest == seen.digest;
}
