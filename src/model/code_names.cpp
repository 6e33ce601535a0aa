// One row a code: a name in words and, where scripts compare it, a token. A static_assert keeps
// each table as long as its enumeration.

#include "model/code_names.h"

#include <iterator>

#include "model/xcvr_catalogue.h"

namespace {

// Strings shared by the platform and medium tables; a lookup returns a row, and the public
// functions pick one of its two fields.
struct code_name {
  const char* name;   // in words, as kemcheck describes a file
  const char* token;  // for scripts to compare: stays when the words change
};

// Indexed by hardware kind - 1.
const code_name platforms[] = {
    {"Quorix router module or CRM-7 router core module (a file does not tell them apart)",
     "module-or-core-module"},
    {"Quorix router module or CRM-7 router core module (a file does not tell them apart)",
     "module-or-core-module"},
    {"Protodeck router, version 3.00 or earlier", "protodeck-300"},
    {"Protodeck router, version 3.01 or later", "protodeck-301"},
};
// Kinds count from 1, so the last kind's value equals the number of rows. A kind added after
// RTR_HW_PD301 without a row would still pass this check.
static_assert(std::size(platforms) == RTR_HW_PD301, "one name a hardware kind");

// Indexed by firmware kind - 1.
struct firmware_name {
  const char* word;  // as the firmware line holds it
  const char* token;
  const char* meaning;
};
const firmware_name firmwares[] = {
    {"REPEATER", "repeater", "repeater only"},
    {"FLEXIBLE", "flexible", "flexible router"},
};
static_assert(std::size(firmwares) == FLEXIBLE, "one name a firmware kind");

// Indexed by medium code.
const code_name media[] = {
    {"direct connect", "direct-connect"},
    {"twisted pair", "twisted-pair"},
    {"power line", "power-line"},
    {"radio frequency", "radio-frequency"},
    {"user single-ended", "user-single-ended"},
    {"user differential", "user-differential"},
    {"user special purpose", "user-special-purpose"},
};
// Medium codes count from 0, so the row count is the highest code plus one, and a code indexes the
// table without a shift.
static_assert(std::size(media) == USER_SPECIAL_PURPOSE + 1, "one name a medium");

// Indexed by transceiver menu number - 1: the code in the menu text, in lower case.
const char* const transceiver_tokens[] = {
    "tw-a1", "tw-a2", "tw-b1", "rd-c1", "pw-d1", "pw-d2",
    "pw-d3", "pw-d4", "lk-e1", "op-f1", "dx-g1", "custom",
};
// The tokens must also follow the order of xcvr_data and xcvr_menu_texts, since one row number
// indexes all three; the check sees only the length.
static_assert(std::size(transceiver_tokens) == XCVR_COUNT, "one token a transceiver menu row");

// The menu row whose catalogue row or rate list carries the id, or -1.
int transceiver_row(int id) {
  for (int row = 0; row < XCVR_COUNT; ++row) {
    const xcvr_data_entry& entry = xcvr_data[row];
    bool carries = entry.id == id;
    // A null list leaves the row with just its own id. Otherwise the list runs up to an entry
    // whose rate is COMM_RATE_NONE, and that entry's id is not compared.
    for (const alt_struct* option = entry.alt_rates;
         option != nullptr && option->rate != COMM_RATE_NONE; ++option)
      carries = carries || option->id == id;
    // The first match wins: an id carried by two rows would give the lower menu number.
    if (carries) return row;
  }
  return -1;
}

// Kind 3 gives platforms[2]. A kind outside 1 to 4 gets the first row, so the result can be used
// without a null check.
const code_name& platform_of(router_hw_type hw_type) {
  return hw_type >= RTR_HW_MODULE && hw_type <= RTR_HW_PD301 ? platforms[hw_type - 1]
                                                             : platforms[0];
}

// Any value but REPEATER, even one outside the enumeration, selects the FLEXIBLE row, so this
// lookup cannot fail either.
const firmware_name& firmware_of(router_fw_type firmware_type) {
  return firmwares[firmware_type == REPEATER ? 0 : 1];
}

// Returns a pointer, unlike the two lookups above, because an unknown code has no fallback row;
// callers must test it for null.
const code_name* medium_of(int code) {
  return code >= DIRECT_CONNECT && code <= USER_SPECIAL_PURPOSE ? &media[code] : nullptr;
}

}  // namespace

const char* const parameter_names[PARAMETER_FIGURES] = {
    "processor model",   "clock code",      "bit-rate code",   "medium code",
    "firmware revision", "internal memory", "external memory",
};

void parameter_figures(const kem_side_info& side, int figures[PARAMETER_FIGURES]) {
  // Figure k belongs to parameter_names[k], so both lists must change together. A value left out
  // here would still compile and leave a 0 in the last place.
  const int16_t in_order[PARAMETER_FIGURES] = {side.tavic_model, side.clock_rate, side.bit_rate,
                                               side.medium,      side.system_rev, side.internal_ram,
                                               side.external_ram};
  for (int k = 0; k < PARAMETER_FIGURES; ++k) figures[k] = in_order[k];
}

const char* platform_name(router_hw_type hw_type) { return platform_of(hw_type).name; }
const char* platform_token(router_hw_type hw_type) { return platform_of(hw_type).token; }

const char* firmware_word(router_fw_type firmware_type) { return firmware_of(firmware_type).word; }
const char* firmware_token(router_fw_type firmware_type) {
  return firmware_of(firmware_type).token;
}
const char* firmware_meaning(router_fw_type firmware_type) {
  return firmware_of(firmware_type).meaning;
}

// An id from a row's rate list resolves to the same row as its main id, so both give one name.
const char* transceiver_name(int id) {
  const int row = transceiver_row(id);
  return row >= 0 ? xcvr_menu_texts[row] : nullptr;
}

const char* transceiver_token(int id) {
  const int row = transceiver_row(id);
  return row >= 0 ? transceiver_tokens[row] : nullptr;
}

// Takes a menu number directly, with no search by id: 1 gives "tw-a1" and 12 gives "custom".
const char* transceiver_menu_token(int menu) {
  return menu >= 1 && menu <= XCVR_COUNT ? transceiver_tokens[menu - 1] : nullptr;
}

const char* bit_rate_name(int code) {
  return code >= 0 && code < COMM_RATE_COUNT ? rate_names[code] : nullptr;
}

// A clock code is not a position in clock_names. It is first turned into a menu choice counted
// from 1, and the range test on that choice keeps an unknown code from indexing outside the names.
const char* clock_name(int code) {
  const int choice = clock_choice_of_code(code);
  return choice >= 1 && choice <= CLOCK_CHOICE_COUNT ? clock_names[choice - 1] : nullptr;
}

const char* medium_name(int code) {
  const code_name* medium = medium_of(code);
  return medium != nullptr ? medium->name : nullptr;
}

const char* medium_token(int code) {
  const code_name* medium = medium_of(code);
  return medium != nullptr ? medium->token : nullptr;
}
