// A file's name as a URI reference, for the reports and the language server that name files by
// URI.
#pragma once

#include <string>

// '\' separates folders as '/' does (kemcheck opens the name so on every system). A name from
// the root, or from a drive letter, is a file: URI; any other is relative to the folder kemcheck
// ran in. Every byte but the unreserved ones and '/' is percent-encoded, so that a ':' in a
// relative name is never read as a scheme and a name that is not UTF-8 still gives a valid URI.
std::string uri_reference(const std::string& name);

// The file a file: URI names, as uri_reference would give it (percent-encoded bytes decoded, a
// drive letter kept as "C:/"); empty for any other URI, or one naming a host.
std::string file_of_uri(const std::string& uri);
