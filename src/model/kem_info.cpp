/*
 * Fills, converts and releases parts of the in-memory router description. The defaults go into
 * both sides alike, the bit helpers translate between stored bits and usable numbers, and the
 * comment chain is built from single heap blocks that are later freed together.
 */
#include "model/kem_info.h"

#include "platform/heap.h"

const uint8_t pd_rtr_progid301[8] = {0x80, 0x00, 0x01, 0x01, 0x01, 0x02, 0x00, 0x01};

__attribute__((used)) const pd_version_tag pd_tagged_version = {
    {'$', 'K', 'E', 'M', 'V', 'E', 'R', '$'},
    {{KEMFORGE_VERSION_MAJOR, KEMFORGE_VERSION_MINOR, 0, 255}},
};

namespace {
const uint8_t default_progid_start[5] = {0x80, 0x00, 0x01, 0x01, 0x01};
const uint16_t default_buffer_vals[15] = {2, 0, 0, 0, 0, 3, 8, 3, 0, 2, 3, 11, 11, 9, 9};
}  // namespace

uint8_t progid_model_byte(progid_model model) {
  // Version 1, memory 2 and clock 5 give 1 | 16 | 160 = 177 (0xB1).
  return static_cast<uint8_t>((model.version & 0x7u) | ((model.memory & 0x3u) << 3) |
                              ((model.clock & 0x7u) << 5));
}

progid_model progid_model_of_byte(uint8_t byte) {
  progid_model model;
  model.version = byte & 0x7u;
  model.memory = (byte >> 3) & 0x3u;
  model.clock = (byte >> 5) & 0x7u;
  return model;
}

bool identifier_names_transceiver(router_hw_type hw_type) {
  return hw_type == RTR_HW_MODULE || hw_type == RTR_HW_STICK;
}

int buffer_value_signed(uint16_t bits) {
  return bits >= 32768 ? static_cast<int>(bits) - 65536 : bits;
}

uint16_t buffer_value_bits(long long value) {
  // -1 becomes 65535; a value outside -32768..65535 would lose its high bits in the cast.
  return static_cast<uint16_t>(value < 0 ? value + 65536 : value);
}

void fill_kem_defaults(kem_info& new_kem) {
  for (kem_side_info& side : new_kem.side_info) {
    for (int i = 0; i < 5; ++i) side.progid[i] = default_progid_start[i];
    for (int i = 0; i < 15; ++i) side.buffer_vals[i] = default_buffer_vals[i];
    side.tavic_model = 0;
    side.internal_ram = 1254;
    side.external_ram = 0;
  }
  // Drops the pointer without freeing, so a chain already held must be released first.
  new_kem.comment_p = nullptr;
}

text_block* text_block_new() { return static_cast<text_block*>(heap_alloc(sizeof(text_block))); }

void free_text_chain(text_block* first) {
  while (first != nullptr) {
    // Read before the free, since the block's link is gone afterwards.
    text_block* next = first->next_p;
    heap_free(first);
    first = next;
  }
}
