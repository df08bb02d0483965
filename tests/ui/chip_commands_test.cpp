// Chip commands through the virtual adapter built into the window: a read fills the page, a
// write leaves the image in the chip with every command disabled meanwhile, a copy lets the user
// swap the chips in the adapter's panel while the window waits.

#include <QPrintPreviewDialog>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <algorithm>
#include <chrono>

#include "form_fixture.h"
#include "keydb/crc8.h"
#include "keydb/key_database.h"
#include "layouts/layouts.h"
#include "menu_expectations.h"
#ifndef _WIN32
#include "sim/sim_process.h"
#endif
#include "sim/virtual_adapter.h"
#include "support/temp_dir.h"
#include "ui/grid_view.h"
#include "ui/port_menu.h"
#include "ui/virtual_adapter_panel.h"

namespace kesta::ui::testing {
namespace {

// A type 0 database with a code for apartment 7 and two keys of apartment 99, as a 24C16 chip.
sim::Chip Type0Chip() {
  KeyDatabase db;
  ResetToDefaults(db, IntercomType::Fim72);
  // Apartment 7's code; the read test below expects the grid to show it as 1234.
  db.CodeTable[7] = 0x1234;
  // There are six key slots per apartment. These are apartment 99's first and sixth keys, which
  // the grid shows in columns 1 and 6 as their low three bytes.
  db.KeyTable[6 * 99] = 0xFF0A0B0C;
  db.KeyTable[6 * 99 + 5] = 0xFF112233;
  Image image = StoreType01Image(db);
  // The stored image is padded with 0xFF up to the 24C16's size.
  image.resize(ChipSize(ChipKind::Chip24C16), 0xFF);
  return sim::Chip{ChipKind::Chip24C16, image, {}};
}

// A DS1995 in the S20's reduced form: apartment 3 with the code 1234 and a key, the default header.
sim::Chip S20Ds1995Chip() {
  std::vector<std::uint8_t> image(ChipSize(ChipKind::DS1995), 0xFF);
  // Writes the bytes at the offset followed by their CRC-8, so a record of n bytes takes n + 1.
  const auto record = [&image](std::size_t at, std::vector<std::uint8_t> bytes) {
    std::copy(bytes.begin(), bytes.end(), image.begin() + static_cast<std::ptrdiff_t>(at));
    image[at + bytes.size()] = Crc8(bytes);
  };
  // Every code record starts empty: 100 records of three bytes fill offsets 0 to 299.
  for (std::size_t a = 0; a < 100; ++a) record(3 * a, {0xFF, 0xFF});
  // Apartment 3 sits at offset 9. Its code is stored low byte first, and the report prints it as
  // 1234.
  record(3 * 3, {0x34, 0x12});
  record(308, {0x94, 0x73, 0x94, 0x73, 0x8B, 0x83, 0x65});
  // 425 key records of three bytes plus a CRC, four bytes apart, starting at offset 324.
  for (std::size_t k = 0; k < 425; ++k) record(324 + 4 * k, {0xFF, 0xFF, 0xFF});
  // Slot 4 × 3 + 1 = 13 holds apartment 3's second key. The report prints its bytes reversed, as
  // 0A 0B 0C, under apartment 2.
  record(324 + 4 * (4 * 3 + 1), {0x0C, 0x0B, 0x0A});
  return sim::Chip{ChipKind::DS1995, image, {}};
}

class ChipCommands : public FormTest {
 protected:
  // Choosing the virtual adapter opens its panel, as the next test checks. The panel is hidden
  // again before the command runs.
  void ChooseVirtualAdapter() {
    Form().Ports().VirtualItem()->trigger();
    Form().AdapterPanel().hide();
  }
};

TEST_F(ChipCommands, ChoosingTheVirtualAdapterStoresItAndOpensItsPanel) {
  TForm1& form = Form();
  form.Ports().VirtualItem()->trigger();
  EXPECT_TRUE(form.Ports().VirtualChosen());
  EXPECT_TRUE(form.Ports().VirtualItem()->isChecked());
  EXPECT_TRUE(form.AdapterPanel().isVisible());
  form.AdapterPanel().hide();
}

TEST_F(ChipCommands, ReadingA24C16EndsOnTheFilledPageWithItsHundredApartments) {
  TForm1& form = Form();
  form.show();
  ChooseVirtualAdapter();
  form.Adapter().Insert(Type0Chip());
  // Triggering the read returns only after the whole command has ended, message boxes included.
  form.Menu().N24c162->trigger();

  // No message box at all: a valid image raises no integrity question.
  EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.BoxTexts().join("; ").toStdString();
  auto* pages = Control<QStackedWidget>("PageControl1");
  EXPECT_TRUE(pages->isVisible());
  EXPECT_EQ(pages->currentWidget(), form.Control("TabSheet1"));
  const GridTableModel& grid = Control<GridView>("SGrid1")->Model();
  ASSERT_EQ(grid.rowCount(), 100);
  EXPECT_EQ(grid.headerData(99, Qt::Vertical).toString(), QStringLiteral("99"));
  EXPECT_EQ(grid.index(7, 0).data().toString(), QStringLiteral("1234"));
  // 0xFF0A0B0C appears as its low three bytes, high byte first.
  EXPECT_EQ(grid.index(99, 1).data().toString(), QStringLiteral("0A 0B 0C"));
  EXPECT_EQ(grid.index(99, 6).data().toString(), QStringLiteral("11 22 33"));
  // Apartment 98 was left at its defaults, which show as FF FF FF.
  EXPECT_EQ(grid.index(98, 1).data().toString(), QStringLiteral("FF FF FF"));
  EXPECT_EQ(form.windowTitle(), QString::fromUtf8("Программа \"KESTA_PX\""));
  EXPECT_FALSE(Control<QProgressBar>("CGauge1")->isVisible());
  EXPECT_FALSE(form.Core().DataModified) << "what was read is the unchanged state";
  EXPECT_EQ(form.focusWidget(), form.Control("MaskEdit1"));
  ExpectMenusFollow(form);
  EXPECT_TRUE(form.Menu().ANew->isEnabled());
  // The read's temporary file is gone once the read has ended.
  EXPECT_FALSE(std::filesystem::exists(dir / "~dev24c16.tmp"));
}

// The report prints the DS1996 page, which a DS1995 read leaves unfilled: it is printed from the
// data read, in the DS1996 layout (apartment 3's key 2 is slot 13, apartment 2's key 2 there).
TEST_F(ChipCommands, PrintAfterADs1995ReadWritesTheReportFromTheDataRead) {
  TForm1& form = Form();
  form.show();
  ChooseVirtualAdapter();
  ChooseType(5);
  form.Adapter().Insert(S20Ds1995Chip());
  form.Menu().DS19952->trigger();
  ASSERT_TRUE(dialogs.boxes.empty()) << dialogs.BoxTexts().join("; ").toStdString();
  EXPECT_EQ(Control<QStackedWidget>("PageControl1")->currentWidget(), form.Control("TabSheet6"));
  ASSERT_TRUE(form.Menu().N4->isEnabled());

  int previews = 0;
  // Every modal dialog is rejected, and the report file is still expected in the test folder
  // afterwards.
  dialogs.onModalDialog = [&](QDialog& dialog) {
    if (qobject_cast<QPrintPreviewDialog*>(&dialog)) ++previews;
    dialog.reject();
  };
  form.Menu().N4->trigger();
  EXPECT_EQ(previews, 1);
  const std::vector<std::uint8_t> bytes = kesta::testing::ReadBytes(dir / "report.txt");
  const std::string text(bytes.begin(), bytes.end());
  // Apartment 3's row: code 1234 from the bytes 34 12, and its first key still empty.
  EXPECT_NE(text.find("\r\n03\t1234\tFF FF FF\t"), std::string::npos);
  EXPECT_NE(text.find("\r\n02\tFFFF\tFF FF FF\t0A 0B 0C\t"), std::string::npos);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 9 + 5 + 300);
}

TEST_F(ChipCommands, ABlankChipAsksTheIntegrityQuestionAndCancelKeepsThePageHidden) {
  TForm1& form = Form();
  form.show();
  ChooseVirtualAdapter();
  form.Adapter().Insert(sim::BlankChip(ChipKind::Chip24C16));
  // Cancel answers the integrity question, which must leave the page hidden.
  dialogs.answers = {Answer::Cancel};
  form.Menu().N24c162->trigger();
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].text, QString::fromUtf8("Нарушение целостности данных. Продолжить?"));
  EXPECT_EQ(dialogs.boxes[0].buttons,
            QStringList({QStringLiteral("OK"), QString::fromUtf8("Определить тип"), QString::fromUtf8("Отмена")}));
  EXPECT_FALSE(Control<QStackedWidget>("PageControl1")->isVisible());
  ExpectMenusFollow(form);
}

TEST_F(ChipCommands, WritingDisablesEveryCommandUntilTheTransferHasEnded) {
  TForm1& form = Form();
  form.show();
  ChooseVirtualAdapter();
  NewOfType(0);
  // A changed code makes the written image differ from a fresh document's.
  form.Core().doc.db.CodeTable[3] = 0x4321;
  bool commandsWereOff = false;
  // Runs while the completion box is up, before the command has restored its controls.
  dialogs.duringBox = [&](const ShownBox& box) {
    if (box.text != QString::fromUtf8("Запись микросхемы завершена")) return;
    const MainMenu& m = form.Menu();
    commandsWereOff = !m.ANew->isEnabled() && !m.AOpen->isEnabled() && !m.N24c162->isEnabled() &&
                      !m.N24c163->isEnabled() && !m.copy->menuAction()->isEnabled() &&
                      !form.Tools().CBox2->isEnabled() && !form.Tools().ToolButton3->isEnabled() &&
                      !m.AClose->isEnabled();
  };
  form.Menu().N24c163->trigger();
  EXPECT_EQ(dialogs.BoxTexts(), QStringList({QString::fromUtf8("Запись микросхемы завершена")}));
  EXPECT_TRUE(commandsWereOff);
  EXPECT_TRUE(form.Menu().ANew->isEnabled());
  EXPECT_TRUE(form.Tools().CBox2->isEnabled());

  const std::optional<sim::Chip> chip = form.Adapter().InsertedChip();
  ASSERT_TRUE(chip.has_value());
  KeyDatabase db = form.Core().doc.db;
  const Image expected = StoreType01Image(db);
  // Compares over the image's length only, which requires the chip to be at least that long.
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), chip->bytes.begin()));
}

TEST_F(ChipCommands, CopyingWritesTheSourceOntoTheChipSwappedInAtThePrompt) {
  TForm1& form = Form();
  form.show();
  ChooseVirtualAdapter();
  const sim::Chip source = Type0Chip();
  form.Adapter().Insert(source);
  form.AdapterPanel().SetAsideBlank(ChipKind::Chip24C16);
  // One Ok for each of the three prompts.
  dialogs.answers = {Answer::Ok, Answer::Ok, Answer::Ok};
  dialogs.duringBox = [&](const ShownBox& box) {
    // At the second prompt the blank that was set aside goes in, and the source is set aside.
    if (box.text == QString::fromUtf8("Вставьте микросхему для записи")) form.AdapterPanel().SwapChips();
  };
  form.Menu().N24C161->trigger();
  EXPECT_EQ(dialogs.BoxTexts(), QStringList({QString::fromUtf8("Вставьте микросхему-источник для копирования"),
                                             QString::fromUtf8("Вставьте микросхему для записи"),
                                             QString::fromUtf8("Копирование микросхемы завершено")}));
  ASSERT_TRUE(form.Adapter().InsertedChip().has_value());
  EXPECT_EQ(form.Adapter().InsertedChip()->bytes, source.bytes);
  ASSERT_TRUE(form.Adapter().AsideChip().has_value());
  // The source that was set aside is unchanged by the copy.
  EXPECT_EQ(form.Adapter().AsideChip()->bytes, source.bytes);
}

// The pseudo-terminal simulator (POSIX).
#ifndef _WIN32
TEST_F(ChipCommands, CancelDuringASilentReadBringsTheWindowBackAtOnce) {
  sim::testing::SimProcess sim({});  // no chip: the adapter answers its check, then no block
  ASSERT_TRUE(sim.Started());
  // The window's port list holds only the simulator's device.
  ports = {{sim.Device(), ""}};
  TForm1& form = Form();
  form.show();
  auto* cancel = dynamic_cast<QPushButton*>(form.findChild<QPushButton*>(QStringLiteral("CancelTransfer")));
  ASSERT_NE(cancel, nullptr);
  std::chrono::steady_clock::time_point clicked;
  bool gaugeWasShown = false;
  // Fires during the read, which runs the event loop while it waits, and clicks the transfer's
  // cancel button.
  QTimer::singleShot(600, &form, [&] {
    gaugeWasShown = cancel->isVisible();
    clicked = std::chrono::steady_clock::now();
    QTest::mouseClick(cancel, Qt::LeftButton);
  });
  form.Menu().N24c162->trigger();  // the first block alone would wait 78 s for its answer
  // Taken when the read has returned control to the test.
  const auto back = std::chrono::steady_clock::now();
  EXPECT_TRUE(gaugeWasShown);
  // Measured from the click, so the time the read ran before it does not count.
  EXPECT_LT(back - clicked, std::chrono::seconds(5)) << "the block alone waits 78 s";
  EXPECT_TRUE(dialogs.boxes.empty()) << "a cancel is no adapter error: " << dialogs.BoxTexts().join("; ").toStdString();
  // The window is no longer busy, so further commands are accepted.
  EXPECT_FALSE(form.Core().busy);
  EXPECT_FALSE(Control<QProgressBar>("CGauge1")->isVisible());
  EXPECT_TRUE(form.Menu().N24c162->isEnabled());
  EXPECT_FALSE(std::filesystem::exists(dir / "~dev24c16.tmp"));

  // The cancel ended with its transfer: the next write gets through.
  form.Ports().VirtualItem()->trigger();
  form.AdapterPanel().hide();
  NewOfType(0);
  // The next write completes with only its success message.
  form.Menu().N24c163->trigger();
  EXPECT_EQ(dialogs.BoxTexts(), QStringList({QString::fromUtf8("Запись микросхемы завершена")}));
}
#endif

// The pseudo-terminal simulator (POSIX).
#ifndef _WIN32
TEST_F(ChipCommands, ClosingTheWindowDuringATransferAsksThenStopsAndCloses) {
  sim::testing::SimProcess sim({});  // no chip: the adapter answers its check, then no block
  ASSERT_TRUE(sim.Started());
  ports = {{sim.Device(), ""}};
  TForm1& form = Form();
  form.show();
  // No answers the close at 300 ms and the transfer goes on. Yes answers the close at 600 ms,
  // which stops the transfer and closes the window.
  dialogs.answers = {Answer::No, Answer::Yes};
  QTimer::singleShot(300, &form, [&] { form.close(); });
  QTimer::singleShot(600, &form, [&] { form.close(); });
  form.Menu().N24c162->trigger();
  ASSERT_EQ(dialogs.boxes.size(), 2u) << dialogs.BoxTexts().join("; ").toStdString();
  EXPECT_EQ(dialogs.boxes[0].text, QString::fromUtf8("Идёт обмен с адаптером. Прервать его и закрыть программу?"));
  EXPECT_EQ(dialogs.boxes[1].text, dialogs.boxes[0].text) << "No went on with the transfer";
  EXPECT_FALSE(form.isVisible());
  // Busy is cleared even though the window closed in the middle of a transfer.
  EXPECT_FALSE(form.Core().busy);
}
#endif

TEST_F(ChipCommands, AMissingSerialPortShowsItsMessageAndClosesTheWindow) {
  // A device path inside the test folder that does not exist.
  ports = {{(dir / "no-such-tty").string(), ""}};
  TForm1& form = Form();
  form.show();
  form.Menu().N24c162->trigger();
  ASSERT_FALSE(dialogs.boxes.empty());
  EXPECT_EQ(dialogs.boxes[0].caption, QString::fromUtf8("Информация"));
  // The message names the port that could not be opened.
  EXPECT_TRUE(dialogs.boxes[0].text.contains(QString::fromStdString((dir / "no-such-tty").string())));
  // The failed port closes the whole window, not only the command.
  EXPECT_FALSE(form.isVisible());
}

}  // namespace
}  // namespace kesta::ui::testing
