/*
 * Checks loading and saving chip images: a file may be shorter than the chip's size but not
 * longer. A missing file fails unless a blank chip is requested, and saving replaces the file's
 * bytes in place. The loaded chip remembers its file path, and saved bytes load back unchanged.
 */
#include "sim/chip_file.h"

#include <gtest/gtest.h>

#include "sim_test_support.h"
#include "support/temp_dir.h"

namespace kesta::sim {
namespace {

using kesta::testing::ReadBytes;
using kesta::testing::TempDir;
using kesta::testing::WriteBytes;

TEST(ChipFile, LoadsAFileOfTheChipsSize) {
  TempDir dir;
  const std::vector<std::uint8_t> bytes = testing::PatternBytes(2048, 1);
  WriteBytes(dir / "chip.bin", bytes);
  const ChipLoad load = LoadChipFile(ChipKind::Chip24C16, dir / "chip.bin");
  ASSERT_TRUE(load.chip) << load.error;
  EXPECT_EQ(load.chip->kind, ChipKind::Chip24C16);
  EXPECT_EQ(load.chip->bytes, bytes);
  EXPECT_EQ(load.chip->file, dir / "chip.bin");
}

// A three-byte file fills only the start of the 8192-byte DS1996. Every byte after it is 0xFF.
TEST(ChipFile, PadsAShorterFileWithFF) {
  TempDir dir;
  WriteBytes(dir / "short.bin", {1, 2, 3});
  const ChipLoad load = LoadChipFile(ChipKind::DS1996, dir / "short.bin");
  ASSERT_TRUE(load.chip) << load.error;
  ASSERT_EQ(load.chip->bytes.size(), 8192u);
  EXPECT_EQ(load.chip->bytes[2], 3);
  EXPECT_EQ(load.chip->bytes[3], 0xFF);
  EXPECT_EQ(load.chip->bytes[8191], 0xFF);
}

// The DS1995 image holds 2048 bytes, so 2049 is refused, and the error text names the file's size.
TEST(ChipFile, RefusesALongerFile) {
  TempDir dir;
  WriteBytes(dir / "long.bin", std::vector<std::uint8_t>(2049, 0));
  const ChipLoad load = LoadChipFile(ChipKind::DS1995, dir / "long.bin");
  EXPECT_FALSE(load.chip);
  EXPECT_NE(load.error.find("2049"), std::string::npos) << load.error;
}

// Passing true asks for a blank chip when the file is missing. The chip still records the missing
// path, so a later save can create it.
TEST(ChipFile, AMissingFileIsAnErrorUnlessABlankChipIsWanted) {
  TempDir dir;
  EXPECT_FALSE(LoadChipFile(ChipKind::Chip24C64, dir / "none.bin").chip);
  const ChipLoad blank = LoadChipFile(ChipKind::Chip24C64, dir / "none.bin", true);
  ASSERT_TRUE(blank.chip);
  EXPECT_EQ(blank.chip->bytes, BlankChip(ChipKind::Chip24C64).bytes);
  EXPECT_EQ(blank.chip->file, dir / "none.bin");
}

// The old three-byte file is fully replaced. Afterwards the folder holds only the chip file, with
// no leftover temporary beside it.
TEST(ChipFile, SavesTheBytesAndLeavesNoTemporaryFile) {
  TempDir dir;
  WriteBytes(dir / "chip.bin", {9, 9, 9});
  const Chip chip = testing::PatternChip(ChipKind::Chip24C32, 8);
  std::string error;
  ASSERT_TRUE(SaveChipFile(chip, dir / "chip.bin", &error)) << error;
  EXPECT_EQ(ReadBytes(dir / "chip.bin"), chip.bytes);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 1);
  const ChipLoad again = LoadChipFile(ChipKind::Chip24C32, dir / "chip.bin");
  ASSERT_TRUE(again.chip);
  EXPECT_EQ(again.chip->bytes, chip.bytes);
}

// Saving into a missing folder fails with a non-empty reason and must not create the folder.
TEST(ChipFile, SavingIntoAMissingFolderFailsWithAReason) {
  TempDir dir;
  std::string error;
  EXPECT_FALSE(SaveChipFile(BlankChip(ChipKind::Chip24C16), dir / "no" / "chip.bin", &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(std::filesystem::exists(dir / "no"));
}

}  // namespace
}  // namespace kesta::sim
