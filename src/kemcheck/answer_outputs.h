// What kemcheck prints for --answers and --replay: the answers that make kemforge write a file
// (or a description in JSON) again, and what each line of an answers file meets. Standard
// output holds the answers or the replay alone; every reason goes to standard error.
#pragma once

#include <string>

// --answers for a description file: its answers on standard output. Returns the exit status.
int print_answers(const char* argument, bool normalize);

// Whether the name ends in ".json", in any letter case: --answers then reads a description.
bool names_json(const std::string& name);

// --answers for a description in JSON (the file named, or "-"): as print_answers.
int print_description_answers(const std::string& name);

// --replay: each line of the answers file with what it met, on standard output; the status is 0
// only where kemforge reads exactly these lines.
int print_replay(const std::string& name);

// --build: each router's file of a document of descriptions, written into the current folder;
// the names of the files written on standard output, every router not made with its reasons on
// standard error. The status is 0 only when every router was made.
int print_building(const std::string& name, bool all_or_none);
