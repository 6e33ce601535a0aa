// What kemcheck found in one description file: whether JOIN's reader takes it, why not, what it
// describes, its lines as read, and the problems every room of the check added.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "check/line_map.h"
#include "check/problem.h"
#include "file/kem_reader.h"
#include "model/kem_info.h"
#include "platform/host_system.h"

struct file_report {
  std::string name;  // the file opened: the path as JOIN builds it, with its last component as
                     // the directory holds it
  bool accepted = false;
  int version = 0;     // the header's format number, once the header was read
  kem_info info = {};  // what the reader filled; comment_p is null, the texts are in the map
  kem_read_stop stop = {};
  line_map map;  // the file's lines as read: CRs dropped, up to a Ctrl-Z
  int comment_count = 0;
  std::vector<check_problem> problems;  // in line order, a cause before what it causes
  // The warnings a slip's note stands for (slips.h), in line order and without their fixes: shown
  // in its place where a selection leaves the note out.
  std::vector<check_problem> explained;
  file_version opened_as;  // the file as it was when the check opened it (of a named file,
                           // where the system told it)
  // Of a refused file where no slip of an edit explains the refusal better: the fixed lines
  // behind the refused one that read in their own places, as if it had been right (bit n: the
  // reader's line n), and the record they fill; the lines before it are in info.
  unsigned read_behind = 0;
  kem_info info_behind = {};
};

// The k-th comment text (from 0) as the reader takes it.
std::string_view comment_text(const file_report& report, int k);

bool has_errors(const file_report& report);
bool has_warnings(const file_report& report);
