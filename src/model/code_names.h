// The names of the codes a description holds, in words for people and as tokens for scripts:
// the platform, the firmware kind, the transceiver, the bit rate, the clock and the medium, and
// the figures of a side's parameter line. Where the catalogue has a menu text for a code, the
// name is that text; the other names stand once, in tables of their own.
#pragma once

#include "model/kem_info.h"

// The platform as side A's identifier tells it; a file does not tell the router module from
// the router core module, so the two kinds have one name and one token.
const char* platform_name(router_hw_type hw_type);
const char* platform_token(router_hw_type hw_type);  // "protodeck-300", ...

// The firmware line's word for the kind: "REPEATER", or "FLEXIBLE" for any other kind, as the
// writer writes it.
const char* firmware_word(router_fw_type firmware_type);
const char* firmware_token(router_fw_type firmware_type);    // "repeater" or "flexible"
const char* firmware_meaning(router_fw_type firmware_type);  // "repeater only", ...

// The transceiver whose catalogue row or rate list carries the id (its menu text), or null.
const char* transceiver_name(int id);
// Its token ("tw-a1", ..., "custom"), or null; the same for every id of one menu row.
const char* transceiver_token(int id);
// The token of transceiver menu number menu (1 to XCVR_COUNT), or null.
const char* transceiver_menu_token(int menu);

// The names of a bit-rate, clock and medium code as the menus show them; null for a code outside
// its enumeration.
const char* bit_rate_name(int code);
const char* clock_name(int code);
const char* medium_name(int code);   // "twisted pair", ...
const char* medium_token(int code);  // "twisted-pair", ...

// The seven figures of a side's parameter line, in the order the line holds them: "processor
// model", "clock code", ...
constexpr int PARAMETER_FIGURES = 7;
extern const char* const parameter_names[PARAMETER_FIGURES];

// The side's figures in that order.
void parameter_figures(const kem_side_info& side, int figures[PARAMETER_FIGURES]);
