// What two descriptions say differently, field by field, for a review: the fields of a file the
// reader takes as lines that do not depend on where they stand (--fields, what a diff driver of
// a version control system compares), and the changes from one file to another (--diff).
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "check/file_report.h"

// One field of a description: what it is ("side B: bit rate ") and what it holds ("1.25M").
// The head ends with the blank, or the ": ", that comes before the value.
struct listed_field {
  std::string head;
  std::string value;
};

// The fields of a file the reader took, in a fixed order: the format number, the platform, the
// firmware, the sides, then each side's identifier, what its bytes name, its parameters and its
// buffer values; the comments are apart (comment_text). Nothing for a refused file.
std::vector<listed_field> router_fields(const file_report& report);

// One change from the old file to the new.
struct router_change {
  std::string line;    // as --diff prints it: "side B: bit rate 78K → 1.25M"
  std::string field;   // the field's head without its separator ("side B: bit rate"), or
                       // "comment line" for a comment, "side B" for the side
  std::string change;  // "changed", "added" or "removed"
  int comment = 0;     // the comment line's number (in the new file; for "removed", the old)
  std::string old_value, new_value;  // as the field lists them: "" where there is none
};

// The changes from old_report to new_report, both of files the reader took: the fields that
// differ, in the order router_fields lists them, then the comment lines added, removed or changed
// (as a shortest diff of the two lists of comments finds them). None where the two describe the
// same router, whatever their form.
std::vector<router_change> router_changes(const file_report& old_report,
                                          const file_report& new_report);

// --fields: the fields of the file, a line each ("side B: bit rate 1.25M"), then each comment as
// comment: "TEXT", to out. No line number and no file name: a comment put in changes one line of
// the listing, and two copies of a file under two names list the same. Of a refused file: a first
// line "refused by the reader: line N: MESSAGE" for each error, then the file's lines as they
// stand (bytes: the file's own, where they could be read again), each behind "| ".
void print_field_listing(const file_report& report, const std::string& bytes, FILE* out);

// --diff in words, to out: each change's line; where there is none, nothing for files of the same
// bytes and "same router, different form" for others.
void print_router_changes(const std::vector<router_change>& changes, bool same_bytes, FILE* out);

// --diff --json: one object, to out, of the names, whether the two describe the same router and
// hold the same bytes, the changes, and of each refused file its errors (then nothing compared).
void print_router_changes_json(const file_report& old_report, const file_report& new_report,
                               const std::vector<router_change>& changes, bool same_bytes,
                               FILE* out);
