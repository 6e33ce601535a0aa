// The in-memory description of one router: its hardware platform and firmware kind, its two
// sides, and the chain of free comment lines.
#pragma once

#include <cstdint>

enum router_hw_type : int16_t {
  RTR_HW_MODULE = 1,  // Quorix router module
  RTR_HW_STICK = 2,   // CRM-7 router core module
  RTR_HW_PD300 = 3,   // Protodeck router, version 3.00 or earlier
  RTR_HW_PD301 = 4,   // Protodeck router, version 3.01 or later
};

enum router_fw_type : int16_t {
  REPEATER = 1,  // repeater only
  FLEXIBLE = 2,  // flexible router
};

// One comment line in a singly linked chain, kept in the order typed or read.
struct text_block {
  text_block* next_p;  // null at the end of the chain
  char text[100];      // at most 99 characters, no line end
};

struct kem_side_info {
  uint8_t progid[8];         // program identifier of the side's firmware, byte 0 first
  uint16_t buffer_vals[15];  // buffer configuration, written as buffer_value_signed gives it
  int16_t tavic_model;       // processor model code
  int16_t clock_rate;        // clock code: 5 = 10 MHz down to 1 = 0.625 MHz (xcvr_catalogue.h)
  int16_t bit_rate;          // a comm_rate code
  int16_t medium;            // a medium_type value
  int16_t system_rev;        // firmware version, 3 or greater
  int16_t internal_ram;
  int16_t external_ram;
};

struct kem_info {
  router_hw_type hw_type;
  router_fw_type firmware_type;
  kem_side_info side_info[2];  // side A, then side B
  int16_t side_b_defined;      // 0: only side A is described, and side B is never read
  text_block* comment_p;       // first comment line, or null
};

// The model byte of a program identifier (byte 7 for hardware kinds 1 and 2). Its bit
// positions are part of the file format: version in bits 0-2, memory in 3-4, clock in 5-7.
struct progid_model {
  unsigned version : 3;
  unsigned memory : 2;
  unsigned clock : 3;
};

// The byte as the file carries it, packed explicitly rather than trusting bit-field order.
uint8_t progid_model_byte(progid_model model);
// The fields of a model byte: progid_model_byte's packing read back.
progid_model progid_model_of_byte(uint8_t byte);

// Does a side's identifier carry a transceiver id (byte 6) and a model byte (byte 7)? Those of
// the router module and the router core module do; a Protodeck's identifier names neither.
bool identifier_names_transceiver(router_hw_type hw_type);

// A buffer value as the file writes it: the signed reading of its 16 bits (65535 is -1).
int buffer_value_signed(uint16_t bits);
// The 16 bits that keep a buffer value of the file, which may be read signed (-32768..-1) or
// unsigned (0..65535): -1 and 65535 are the same bits.
uint16_t buffer_value_bits(long long value);

// The program identifier of every side of a Protodeck 3.01 router; the reader knows the
// hardware kind by it.
extern const uint8_t pd_rtr_progid301[8];

// Version tag carried in the program for tools that inspect the binary; nothing reads it.
struct pd_version_tag {
  char pd_signature[8];
  struct {
    uint8_t rev[4];
  } pd_version;
};
extern const pd_version_tag pd_tagged_version;

// Gives a new description the defaults of both sides and an empty comment chain. Leaves the
// hardware and firmware kinds, side_b_defined, progid bytes 5 to 7 and each side's clock, bit
// rate, medium and firmware version to the questionnaire.
void fill_kem_defaults(kem_info& new_kem);

// Takes one new comment block from the heap, or null when none can be had.
text_block* text_block_new();

// Releases a chain once the command that owns it has ended.
void free_text_chain(text_block* first);
