// The Dallas/Maxim 1-Wire CRC-8 of the chip headers and the S20 records.

#include "keydb/crc8.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <vector>

namespace kesta {
namespace {

struct CrcCase {
  std::vector<std::uint8_t> bytes;
  std::uint8_t crc;
};

void PrintTo(const CrcCase& c, std::ostream* os) {
  *os << "crc " << std::hex << int{c.crc} << " of " << std::dec << c.bytes.size() << " bytes";
}

class Crc8Test : public ::testing::TestWithParam<CrcCase> {};

// Checks the one-shot Crc8 against folding Crc8Update over the bytes from 0, so the two forms must
// agree; an empty run gives 0.
TEST_P(Crc8Test, MatchesTheKnownValue) {
  const CrcCase& c = GetParam();
  EXPECT_EQ(Crc8(c.bytes), c.crc);
  std::uint8_t running = 0;
  for (std::uint8_t b : c.bytes) running = Crc8Update(running, b);
  EXPECT_EQ(running, c.crc);
}

// The two single-byte cases set only the lowest bit and only the highest bit.
INSTANTIATE_TEST_SUITE_P(
    KnownValues, Crc8Test,
    ::testing::Values(CrcCase{{}, 0x00},
                      CrcCase{{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 0x14},  // blank chip header
                      CrcCase{{0xFF, 0xFF}, 0xB4},                                // empty S20 code record
                      CrcCase{{0xFF, 0xFF, 0xFF}, 0x66},                          // empty S20 key record
                      CrcCase{{0x02, 0x1C, 0xB8, 0x01, 0x00, 0x00, 0x00}, 0xA2},  // a 1-Wire ROM code
                      CrcCase{{0x01}, 0x5E}, CrcCase{{0x80}, 0x8C}));

// Appending a run's CRC makes the CRC of the longer run 0, so a reader can check data and its
// stored CRC in one pass.
TEST(Crc8PropertyTest, DataFollowedByItsCrcChecksToZero) {
  const std::vector<std::vector<std::uint8_t>> runs = {{0x02, 0x1C, 0xB8, 0x01, 0x00, 0x00, 0x00},
                                                       {0x94, 0x73, 0x94, 0x73, 0x83, 0x1F, 0x65},
                                                       {0x12, 0x34, 0x56},
                                                       {0xAA}};
  // run is a copy, so push_back leaves runs unchanged.
  for (std::vector<std::uint8_t> run : runs) {
    run.push_back(Crc8(run));
    EXPECT_EQ(Crc8(run), 0);
  }
}

}  // namespace
}  // namespace kesta
