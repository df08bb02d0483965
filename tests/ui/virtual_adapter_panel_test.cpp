// The virtual adapter's panel: chips from and to files, the second chip and the swap, the readers.

#include "ui/virtual_adapter_panel.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "sim/virtual_adapter.h"
#include "support/temp_dir.h"

namespace kesta::ui {
namespace {

// Each test gets a fresh folder, adapter and panel. The panel's file-dialog hook returns false, so
// the tests work through its direct methods and named buttons.
class Panel : public ::testing::Test {
 protected:
  QPushButton* Button(const char* name) { return panel.findChild<QPushButton*>(QString::fromLatin1(name)); }

  kesta::testing::TempDir dir;
  sim::VirtualAdapter adapter;
  // Declared after adapter, so the adapter is built first and outlives the panel that is given it.
  VirtualAdapterPanel panel{adapter, [](QFileDialog&) { return false; }};
};

TEST_F(Panel, InsertsAChipFromAFileAndSavesItBack) {
  std::vector<std::uint8_t> bytes(2048);
  // Varied bytes, so a byte moved or lost in the round trip changes the comparison.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 5);
  kesta::testing::WriteBytes(dir / "in.bin", bytes);
  // 2048 bytes fill a 24C16 exactly.
  EXPECT_TRUE(panel.InsertFromFile(ChipKind::Chip24C16, dir / "in.bin"));
  ASSERT_TRUE(adapter.InsertedChip().has_value());
  EXPECT_EQ(adapter.InsertedChip()->bytes, bytes);
  EXPECT_TRUE(panel.findChild<QLabel*>(QStringLiteral("InsertedChip"))->text().startsWith(QStringLiteral("24C16")));
  EXPECT_TRUE(panel.SaveInsertedTo(dir / "out.bin"));
  EXPECT_EQ(kesta::testing::ReadBytes(dir / "out.bin"), bytes);
}

TEST_F(Panel, RefusesAFileLargerThanTheChip) {
  // 4096 bytes are more than a 24C16 holds. The insert fails, no chip is inserted and the reason
  // is left in the status text.
  kesta::testing::WriteBytes(dir / "big.bin", std::vector<std::uint8_t>(4096, 0));
  EXPECT_FALSE(panel.InsertFromFile(ChipKind::Chip24C16, dir / "big.bin"));
  EXPECT_FALSE(adapter.InsertedChip().has_value());
  EXPECT_FALSE(panel.StatusText().isEmpty());
}

TEST_F(Panel, TheSwapButtonExchangesTheTwoChips) {
  // One chip is inserted and another set aside; the Swap button exchanges their kinds, and Remove
  // empties the slot.
  panel.InsertBlank(ChipKind::DS1996);
  panel.SetAsideBlank(ChipKind::Chip24C64);
  Button("SwapChips")->click();
  ASSERT_TRUE(adapter.InsertedChip().has_value());
  EXPECT_EQ(adapter.InsertedChip()->kind, ChipKind::Chip24C64);
  EXPECT_EQ(adapter.AsideChip()->kind, ChipKind::DS1996);
  Button("RemoveChip")->click();
  EXPECT_FALSE(adapter.InsertedChip().has_value());
}

TEST_F(Panel, TouchesAKeyToTheContactReader) {
  panel.findChild<QLineEdit*>(QStringLiteral("KeyEdit"))->setText(QStringLiteral("0a0b0c"));
  Button("TouchKey")->click();
  EXPECT_EQ(adapter.WaitingKeys(), 1u);
  // Two hex digits are refused: TouchKey returns false, and the queue keeps its one waiting key.
  EXPECT_FALSE(panel.TouchKey(QStringLiteral("12")));
  EXPECT_EQ(adapter.WaitingKeys(), 1u);
}

TEST_F(Panel, ACardIsLostWhileTheRfidReaderIsOff) {
  panel.findChild<QLineEdit*>(QStringLiteral("CardEdit"))->setText(QStringLiteral("112233"));
  // The RFID reader starts off, so the presented card is counted as ignored and the status text
  // says the reader is off.
  Button("PresentCard")->click();
  EXPECT_FALSE(adapter.RfidOn());
  EXPECT_EQ(adapter.Counters().cardsIgnored, 1u);
  EXPECT_TRUE(panel.StatusText().contains(QString::fromUtf8("выключен")));
}

}  // namespace
}  // namespace kesta::ui
