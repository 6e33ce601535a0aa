// What the programs ask of the system they run on, where the answer differs between POSIX
// systems and Windows (system_posix.cpp, system_win32.cpp).
#pragma once

#include <string>

// Whether a file can have this name: always on POSIX systems, whose names are bytes; on
// Windows only when its bytes are whole UTF-8 characters, since there every name is made of
// characters.
bool system_name_is_valid(const char* name);

// Whether file names follow Windows' rule (commands/arguments.h, judge_windows_name): on
// Windows; not on POSIX systems, where every byte but '/' and NUL may stand in a name.
bool system_has_windows_names();

// Whether standard output is a terminal that shows colour, with NO_COLOR unset or empty: on
// POSIX systems a terminal whose TERM is set and not "dumb"; on Windows a console that takes
// colour sequences (told to at the start of the program where it can be).
bool system_output_shows_colour();

// The user's home folder, for the settings a user keeps there: HOME on POSIX systems,
// USERPROFILE on Windows (as UTF-8). Empty when it is not set.
std::string system_home_folder();

// Where the pages on kemcheck's problem codes (docs/codes, a CODE.md for each) are installed,
// as its help names them: the documentation folder of the Debian package on POSIX systems; on
// Windows the codes folder that the ZIP holds beside the programs.
const char* system_code_pages();

// The file of the page on a problem code (docs/codes/CODE.md) where the programs are installed:
// in the package's documentation folder on POSIX systems, in the codes folder beside the
// program on Windows. Empty where it cannot be told.
std::string system_code_page_file(const char* code);

// Standard output written as bytes, without the line-end translation of Windows' text mode:
// for a protocol that counts the bytes it sends. Nothing to do on POSIX systems.
void system_output_as_bytes();

// One state of a file, as far as the system tells it: the file itself (its device and its number
// there), whether it is a plain file on a disk, how many names it has, its size and the time it
// was last written (in nanoseconds where the system keeps them). Two looks that give the same
// state mean that nobody replaced or wrote the file in between, as far as the system can tell.
struct file_version {
  bool known = false;    // the system told the state; nothing else holds where it did not
  bool regular = false;  // a plain file: no directory, pipe, device or socket
  unsigned long long device = 0;
  unsigned long long number = 0;
  unsigned long long links = 0;
  unsigned long long size = 0;
  long long written_ns = 0;
};

// The state of what path names, a symbolic link followed; false with errno where it cannot be had.
bool system_file_version(const char* path, file_version& version);

// The state of the file open on descriptor fd; false with errno where it cannot be had.
bool system_descriptor_version(int fd, file_version& version);

// Whether two states are the same file in the same state (its number of names aside).
inline bool same_file_version(const file_version& a, const file_version& b) {
  return a.known && b.known && a.regular == b.regular && a.device == b.device &&
         a.number == b.number && a.size == b.size && a.written_ns == b.written_ns;
}
