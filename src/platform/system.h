// The few calls of the platform layer that differ between POSIX systems and Windows. Each
// system has its own file (system_posix.cpp, system_win32.cpp); nothing outside platform/
// includes this header.
#pragma once

#include <cstddef>
#include <ctime>

// Opens a description file for reading, in binary mode, as text_stream_open describes: both
// '\' and '/' separate directories. Returns a descriptor, or -1 when nothing could be opened
// (also for a directory or a device, which are not files), with errno telling why. When opened
// is given, it receives the path of the file opened, the last component as the directory holds
// it where the file system ignores letter case, in at most size - 1 characters.
int system_open_input(const char* path, char* opened, size_t size);

// Writes bytes to standard output after what the C library holds for it. To a file or a pipe
// they go as they are, through the C library; on Windows a console is given them as UTF-16, so
// that it shows every character as the UTF-8 bytes mean it.
void system_write_standard_output(const char* bytes, size_t length);

// The same for standard error.
void system_write_standard_error(const char* bytes, size_t length);

// Reads up to size bytes. Returns their number, 0 at the end, -1 on an error; an interrupted
// read is tried again.
long system_read(int fd, char* buffer, size_t size);

void system_close(int fd);

// The local time of a moment, in seconds since 1970; false when the system cannot convert it.
bool system_local_time(long long seconds, struct tm& local);
