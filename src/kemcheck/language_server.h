// kemcheck as a language server: an editor sends the text of each description file it holds,
// and is sent back the problems kemcheck finds in it, the names of the figures, the meaning of
// a field under the pointer, the outline of the fixed lines and the certain fixes, in the
// protocol editors speak (JSON-RPC messages framed by a Content-Length header).
#pragma once

#include <cstdio>

// Serves the messages read from in, writing the answers to out, until the input ends or the
// client says exit. Returns 0 after shutdown and exit, 1 when the input ended or exit came
// without shutdown (as the protocol asks), 4 when out cannot be written.
int serve_language_protocol(FILE* in, FILE* out);
