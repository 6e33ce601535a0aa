// The JOIN command: side A of two description files combined into one two-sided file.
#pragma once

// Returns 0 when the output file was written, 1 when an input could not be read, the inputs
// cannot be combined, or the output could not be written; the message is printed first.
int join_kem_halves();
