// Fixtures for the tests of kemcheck's rooms: a description file CREATE writes, the same file
// with lines changed, the report check_stream makes of it, and its problems as short texts.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "check/file_report.h"

// The lines of a two-sided file that CREATE writes and kemcheck finds nothing in, without line
// ends: the fixed lines 1 to 11, then two comment lines.
std::vector<std::string> valid_lines();

// The lines joined with CR LF after each.
std::string file_of(const std::vector<std::string>& lines);

// The valid file with the lines the map names (from 1) replaced.
std::string file_with(const std::map<int, std::string>& changes);

// The report check_stream makes of the bytes (at most 64 KiB), named T.KEM.
file_report check_bytes(const std::string& bytes);

// The same report with its problems dropped, so that a test can run one room on it alone.
file_report read_only(const std::string& bytes);

// Each problem as "LINE:COLUMN severity [code] message", in the report's order.
std::vector<std::string> problem_texts(const file_report& report);

// The lines of a file of `count` lines: the valid fixed lines, then comment lines "cN" (N the
// line's number), for the tests of a large input.
std::vector<std::string> comment_lines(int count);
