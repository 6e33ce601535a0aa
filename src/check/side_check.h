// The sides of a file the reader takes, against what CREATE writes.
#pragma once

#include "check/file_report.h"

// Adds warnings about what the reader takes but the questionnaire never writes, side by side:
// each side's identifier against the platform, its figures, and its channel (transceiver, bit
// rate, clock, medium).
void check_sides(file_report& report);
