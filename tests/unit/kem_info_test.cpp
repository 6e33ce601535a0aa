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
