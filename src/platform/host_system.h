// What the programs ask of the system they run on, where the answer differs between POSIX
// systems and Windows (system_posix.cpp, system_win32.cpp).
#pragma once

#include <string>

// Whether a file can have this name: always on POSIX systems, whose names are bytes; on
// Windows only when its bytes are whole UTF-8 characters, since there every name is made of
// characters.
bool system_name_is_valid(const char* name);

// Whether standard output is a terminal that shows colour: on POSIX systems when it is a
// terminal, TERM is set and not "dumb", and NO_COLOR is unset or empty. Never on Windows,
// whose console is left plain unless colour is asked for.
bool system_output_shows_colour();

// The user's home folder, for the settings a user keeps there: HOME on POSIX systems,
// USERPROFILE on Windows (as UTF-8). Empty when it is not set.
std::string system_home_folder();

// Where the pages on kemcheck's problem codes (docs/codes, a CODE.md for each) are installed,
// as its help names them: the documentation folder of the Debian package on POSIX systems; on
// Windows the codes folder that the ZIP holds beside the programs.
const char* system_code_pages();
