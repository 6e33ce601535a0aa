/*
 * Gives the extern program name its one definition; version numbers are header constants.
 */
#include "model/program_identity.h"

const char* prog_name = "KEMFORGE";
