/*
 * Checks the default values of a description and the conversions between its small fields and the
 * numbers they are stored as. The defaults are written over a struct painted with one marker byte,
 * which tells a field set to zero from one left alone. The conversions are compared with tables
 * and, for the packed byte, also run there and back.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "model/kem_info.h"

TEST(FillKemDefaults, GivesBothSidesTheSameDefaultsAndNoComments) {
  kem_info info;
  memset(&info, 0x5A, sizeof info);
  fill_kem_defaults(info);
  const uint16_t buffers[15] = {2, 0, 0, 0, 0, 3, 8, 3, 0, 2, 3, 11, 11, 9, 9};
  const uint8_t progid_start[5] = {0x80, 0x00, 0x01, 0x01, 0x01};
  for (const kem_side_info& side : info.side_info) {
    EXPECT_EQ(0, memcmp(progid_start, side.progid, 5));
    EXPECT_EQ(0x5A, side.progid[5]);  // bytes 5 to 7 are the questionnaire's
    EXPECT_EQ(0, memcmp(buffers, side.buffer_vals, sizeof buffers));
    EXPECT_EQ(0, side.tavic_model);
    EXPECT_EQ(1254, side.internal_ram);
    EXPECT_EQ(0, side.external_ram);
  }
  EXPECT_EQ(nullptr, info.comment_p);
}

TEST(ProgidModel, PacksVersionMemoryAndClockFromTheLowestBit) {
  struct packing {
    unsigned version, memory, clock;
    uint8_t byte;
  };
  // Version sits in bits 0 to 2, memory in bits 3 and 4, clock in bits 5 to 7: {1, 0, 1} gives 1 +
  // (1 << 5) = 0x21, {0, 3, 0} gives 3 << 3 = 0x18.
  const packing cases[] = {
      {1, 0, 0, 0x01}, {1, 0, 1, 0x21}, {7, 0, 0, 0x07}, {0, 3, 0, 0x18}, {0, 0, 7, 0xE0},
  };
  for (const packing& c : cases) {
    progid_model model;
    model.version = c.version & 7;
    model.memory = c.memory & 3;
    model.clock = c.clock & 7;
    EXPECT_EQ(c.byte, progid_model_byte(model));
  }
}

// Every byte reads back as the fields that pack to it.
TEST(ProgidModel, ReadsBackEveryByte) {
  // The counter is an int: a uint8_t would wrap from 255 to 0 and the loop would not end.
  for (int byte = 0; byte < 256; ++byte)
    EXPECT_EQ(byte, progid_model_byte(progid_model_of_byte(static_cast<uint8_t>(byte))));
  const progid_model model = progid_model_of_byte(0x21);
  EXPECT_EQ(1u, model.version);
  EXPECT_EQ(0u, model.memory);
  EXPECT_EQ(1u, model.clock);
}

// A buffer value may be written signed or unsigned; the same 16 bits are kept, and written back
// as their signed reading.
TEST(BufferValue, KeepsSixteenBitsWrittenSignedOrUnsigned) {
  struct value {
    long long in_file;
    uint16_t bits;
    int written;
  };
  // 65535 and -1 share the bits 0xFFFF and both come back as -1; 32768 and -32768 share 0x8000.
  const value cases[] = {
      {0, 0, 0},          {32767, 32767, 32767}, {32768, 32768, -32768},
      {65535, 65535, -1}, {-1, 65535, -1},       {-32768, 32768, -32768},
  };
  for (const value& c : cases) {
    SCOPED_TRACE(c.in_file);
    EXPECT_EQ(c.bits, buffer_value_bits(c.in_file));
    EXPECT_EQ(c.written, buffer_value_signed(c.bits));
  }
}

TEST(IdentifierNamesTransceiver, OnlyOnTheRouterModules) {
  EXPECT_TRUE(identifier_names_transceiver(RTR_HW_MODULE));
  EXPECT_TRUE(identifier_names_transceiver(RTR_HW_STICK));
  EXPECT_FALSE(identifier_names_transceiver(RTR_HW_PD300));
  EXPECT_FALSE(identifier_names_transceiver(RTR_HW_PD301));
}
