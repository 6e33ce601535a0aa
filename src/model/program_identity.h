// Who writes a description: the program's name and version, and the format version, as every
// file header and the banner give them.
#pragma once

extern const char* prog_name;  // "KEMFORGE"
constexpr int prog_ver_maj = KEMFORGE_VERSION_MAJOR;
constexpr int prog_ver_min = KEMFORGE_VERSION_MINOR;
constexpr int kem_version = 1;  // format version written into every file header
