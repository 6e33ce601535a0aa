// A building: every router's file of a document of several descriptions (the array
// 'kemcheck --json' prints for several files is one), each made as 'kemforge NAME < answers'
// makes it from the answers that give its description, NAME its "file".
#pragma once

#include <string>
#include <vector>

struct building_router {
  size_t index;      // its place in the document, from 0
  std::string file;  // its "file" as the document gives it, or empty
  std::string name;  // the file made of it (the name kemforge gives NAME), when it has one
  bool made;         // its file was written
  std::vector<std::string> reasons;  // when it was not: every reason
};

struct building_result {
  std::vector<std::string> reasons;  // why the document itself cannot be read
  std::vector<building_router> routers;
  bool complete() const;  // the document was read and every router made
};

// Makes the file of every router that can be made, in the current directory, and lists every
// one that cannot with all its reasons: no answers give its description, it has no "file", its
// name is one kemforge refuses, or another router's file would have the same name. With
// all_or_none nothing is written unless every router can be made.
building_result make_building(const std::string& document, bool all_or_none);
