/* The floor for start-up: prints the bytes kemforge prints without arguments, and nothing else. */
#include <string.h>
#include <unistd.h>

/* The adjacent literals join into one array, which main sends with a single unbuffered write. It
   must stay an array, since sizeof on a pointer would not give the text's length. */
static const char text[] =
    "KEMFORGE - Kemsheet Utility, Version 1.7\n"
    "Creates and joins router description files for two-channel routers.\n"
    "\n"
    "Usage: KEMFORGE <output file>\n"
    "       KEMFORGE <side A KEM input file> <side B KEM input file> <output file>\n\n"
    "If only the output file name is supplied, you will be prompted for\n"
    "information about the router file to create.\n\n"
    "If the input file names are supplied, the information for each side will\n"
    "be taken from the respective files (using the side A part) and combined\n"
    "into a new file.\n\n"
    "If file extensions are not supplied, \".KEM\" will be assumed.\n\n";

/* Subtracting 1 leaves out the terminating NUL. A complete write exits with 1, not 0; a short or
   failed write exits with 2. */
int main(void) { return write(1, text, sizeof text - 1) == (ssize_t)(sizeof text - 1) ? 1 : 2; }
