/*
 * Turns file names into URI references and file: URIs back into names, one byte at a time. The
 * scheme and slash that the first function puts before a rooted or drive name are what the second
 * requires, so a relative reference gives it an empty string.
 */
#include "report/uri_reference.h"

#include <algorithm>

std::string uri_reference(const std::string& name) {
  std::string path = name;
  std::replace(path.begin(), path.end(), '\\', '/');
  std::string uri;
  size_t from = 0;
  const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  if (path.size() >= 3 && letter(path[0]) && path[1] == ':' && path[2] == '/') {
    uri = "file:///" + path.substr(0, 2);
    from = 2;
  } else if (!path.empty() && path[0] == '/') {
    uri = "file://";
  }
  static const char digits[] = "0123456789ABCDEF";
  for (size_t i = from; i < path.size(); ++i) {
    // Unsigned, so that c >> 4 stays within 0 to 15 for bytes above 127: E9 takes digits 14 and 9.
    const unsigned char c = static_cast<unsigned char>(path[i]);
    const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                            (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' ||
                            c == '~' || c == '/';
    if (unreserved) {
      uri += static_cast<char>(c);
    } else {
      uri += '%';
      uri += digits[c >> 4];
      uri += digits[c & 15];
    }
  }
  return uri;
}

std::string file_of_uri(const std::string& uri) {
  const std::string scheme = "file://";
  if (uri.size() <= scheme.size() || uri.compare(0, scheme.size(), scheme) != 0 ||
      uri[scheme.size()] != '/')
    return "";
  std::string path;
  const auto hex = [](char c) {
    return c >= '0' && c <= '9'   ? c - '0'
           : c >= 'a' && c <= 'f' ? c - 'a' + 10
           : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                  : -1;
  };
  for (size_t i = scheme.size(); i < uri.size(); ++i) {
    // A '%' without two hex digits behind it stays as it stands; "%41" gives 4 * 16 + 1 = 65, 'A'.
    if (uri[i] == '%' && i + 2 < uri.size() && hex(uri[i + 1]) >= 0 && hex(uri[i + 2]) >= 0) {
      path += static_cast<char>(hex(uri[i + 1]) * 16 + hex(uri[i + 2]));
      i += 2;
    } else {
      path += uri[i];
    }
  }
  // "/C:/..." names a file on a drive.
  const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  if (path.size() >= 4 && letter(path[1]) && path[2] == ':' && path[3] == '/') path.erase(0, 1);
  return path;
}
