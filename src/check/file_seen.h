// What --fix makes sure of before its fixed file takes the place of the file it read: that the
// file is still the one read, as a careful editor makes sure before it saves over a file, so that
// what another program wrote there meanwhile is never lost under the fixes of the old bytes.
#pragma once

#include <cstdint>
#include <string>

#include "platform/host_system.h"

struct file_seen {
  file_version version;  // the file as it was read: the same before and after the read
  uint64_t digest = 0;   // of all its bytes
};

// Reads the file of that name whole and notes its state and its bytes' digest. False, with errno,
// where it cannot be read, or where it is not a plain file or changed while it was read (EAGAIN).
bool see_file(const std::string& name, file_seen& seen);

// Whether the file of that name is still the one seen: the same file, of the same size and time
// of writing, holding the same bytes. False with errno 0 where it changed, with errno set where
// it cannot be looked at again.
bool still_as_seen(const std::string& name, const file_seen& seen);
