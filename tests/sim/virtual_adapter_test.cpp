/*
 * Checks the virtual adapter by feeding it whole frames byte by byte and taking everything it
 * answers. A read command returns the next block of the inserted chip plus its sum, and a write
 * stores a block and answers its sum. A block position advances with each such command and returns
 * to zero on Stop, on any other command, on opening or closing the port, and after the last block.
 * Further tests cover rejected frames, frames without ninth bits, silence without a matching chip,
 * touched keys and RFID cards, swapping and removing chips, padding short images, and the logger.
 */
#include "sim/virtual_adapter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim_test_support.h"

namespace kesta::sim {
namespace {

using testing::PatternChip;
using testing::ReadAnswer;
using testing::Request;

// Pairs a chip kind with its read and write command bytes. Both DS kinds share the same commands.
struct ChipCommands {
  ChipKind kind;
  std::uint8_t read;
  std::uint8_t write;
};

const ChipCommands kChipCommands[] = {
    {ChipKind::Chip24C16, CmdRead24C16, CmdWrite24C16}, {ChipKind::Chip24C32, CmdRead24C32, CmdWrite24C32},
    {ChipKind::Chip24C64, CmdRead24C64, CmdWrite24C64}, {ChipKind::DS1995, CmdReadDS, CmdWriteDS},
    {ChipKind::DS1996, CmdReadDS, CmdWriteDS},
};

TEST(VirtualAdapter, EveryReadCommandReturnsTheChipBlockByBlockWithItsSum) {
  for (const ChipCommands& chip : kChipCommands) {
    SCOPED_TRACE(std::string(ChipName(chip.kind)));
    VirtualAdapter adapter;
    const Chip inserted = PatternChip(chip.kind, 5);
    adapter.Insert(inserted);
    // The block size comes from the command table, so the expected answers follow the table.
    const std::size_t blockSize = FindAdapterCommand(chip.read)->blockSize;
    const std::size_t blocks = ChipSize(chip.kind) / blockSize;
    std::vector<std::uint8_t> image;
    for (std::size_t block = 0; block < blocks; ++block) {
      const std::vector<std::uint8_t> answer = Request(adapter, chip.read);
      ASSERT_EQ(answer, ReadAnswer(inserted.bytes, block, blockSize)) << "block " << block;
      // end() - 1 drops the trailing sum, so the pieces put together rebuild the chip image.
      image.insert(image.end(), answer.begin(), answer.end() - 1);
    }
    EXPECT_EQ(image, inserted.bytes);
    EXPECT_EQ(adapter.Counters().blocksRead, blocks);
  }
}

TEST(VirtualAdapter, EveryWriteCommandStoresTheBlockAndAnswersItsSum) {
  for (const ChipCommands& chip : kChipCommands) {
    SCOPED_TRACE(std::string(ChipName(chip.kind)));
    VirtualAdapter adapter;
    adapter.Insert(BlankChip(chip.kind));
    const std::vector<std::uint8_t> image = testing::PatternBytes(ChipSize(chip.kind), 77);
    // Each write carries the command's number of data bytes, taken from the image in order from
    // offset 0.
    const std::size_t blockSize = FindAdapterCommand(chip.write)->dataBytes;
    for (std::size_t start = 0; start < image.size(); start += blockSize) {
      const std::span<const std::uint8_t> block(image.data() + start, blockSize);
      const std::vector<std::uint8_t> answer = Request(adapter, chip.write, block);
      ASSERT_EQ(answer, std::vector<std::uint8_t>{Sum8(block)}) << "at " << start;
    }
    EXPECT_EQ(adapter.InsertedChip()->bytes, image);
  }
}

TEST(VirtualAdapter, StopAnswersReadyAndStartsTheNextRunAtBlockZero) {
  VirtualAdapter adapter;
  const Chip chip = PatternChip(ChipKind::Chip24C16, 1);
  adapter.Insert(chip);
  Request(adapter, CmdRead24C16);
  Request(adapter, CmdRead24C16);
  // Two reads leave the position at 2. Stop answers kAdapterReady and sets it back to 0.
  EXPECT_EQ(adapter.BlockPosition(), 2u);
  EXPECT_EQ(Request(adapter, CmdStop), std::vector<std::uint8_t>{kAdapterReady});
  EXPECT_EQ(adapter.BlockPosition(), 0u);
  EXPECT_EQ(Request(adapter, CmdRead24C16), ReadAnswer(chip.bytes, 0, 128));
}

TEST(VirtualAdapter, StopAnswersReadyEvenWithoutAChip) {
  VirtualAdapter adapter;
  EXPECT_EQ(Request(adapter, CmdStop), std::vector<std::uint8_t>{kAdapterReady});
}

TEST(VirtualAdapter, ACopySwitchingFromReadingToWritingWritesFromBlockZero) {
  VirtualAdapter adapter;
  const Chip source = PatternChip(ChipKind::Chip24C64, 2);
  adapter.Insert(source);
  adapter.SetAside(BlankChip(ChipKind::Chip24C64));
  for (int block = 0; block < 64; ++block) Request(adapter, CmdRead24C64);
  // The reads count as copying the source. After the swap, the blank chip is inserted and the
  // source is set aside.
  ASSERT_TRUE(adapter.Swap());
  const std::vector<std::uint8_t> first(source.bytes.begin(), source.bytes.begin() + 32);
  Request(adapter, CmdWrite24C64, first);
  const std::vector<std::uint8_t> written = adapter.InsertedChip()->bytes;
  EXPECT_TRUE(std::equal(first.begin(), first.end(), written.begin()));
  // The switch from reading to writing puts the 32 bytes at offset 0. Byte 32 keeps the blank
  // value 0xFF, and the source aside stays unchanged.
  EXPECT_EQ(written[32], 0xFF);
  EXPECT_EQ(adapter.AsideChip()->bytes, source.bytes);
}

TEST(VirtualAdapter, AnyOtherCommandInBetweenRestartsTheRun) {
  VirtualAdapter adapter;
  const Chip chip = PatternChip(ChipKind::DS1996, 4);
  adapter.Insert(chip);
  Request(adapter, CmdReadDS);
  Request(adapter, CmdReadDS);
  // A touch poll between two reads restarts the run, so the next DS read returns block 0 (256
  // bytes a block).
  Request(adapter, CmdPollTouch);
  EXPECT_EQ(Request(adapter, CmdReadDS), ReadAnswer(chip.bytes, 0, 256));
}

TEST(VirtualAdapter, ClosingOrOpeningThePortRestartsTheRun) {
  VirtualAdapter adapter;
  const Chip chip = PatternChip(ChipKind::Chip24C16, 9);
  adapter.Insert(chip);
  Request(adapter, CmdRead24C16);
  Request(adapter, CmdRead24C16);
  // Closing the port resets the position, and opening it does too. Each is counted once.
  adapter.PortClosed();
  EXPECT_EQ(Request(adapter, CmdRead24C16), ReadAnswer(chip.bytes, 0, 128));
  Request(adapter, CmdRead24C16);
  adapter.PortOpened();
  EXPECT_EQ(Request(adapter, CmdRead24C16), ReadAnswer(chip.bytes, 0, 128));
  EXPECT_EQ(adapter.Counters().portCloses, 1u);
  EXPECT_EQ(adapter.Counters().portOpens, 1u);
}

TEST(VirtualAdapter, ClosingThePortDropsAnAnswerNobodyRead) {
  VirtualAdapter adapter;
  adapter.Insert(PatternChip(ChipKind::Chip24C16, 9));
  // The answer is left untaken, so its 129 bytes stay queued until PortClosed discards them.
  testing::Send(adapter, testing::RequestFrame(CmdRead24C16));
  EXPECT_EQ(adapter.OutputSize(), 129u);
  adapter.PortClosed();
  EXPECT_FALSE(adapter.HasOutput());
}

TEST(VirtualAdapter, ReadingPastTheLastBlockWrapsToTheFirst) {
  VirtualAdapter adapter;
  const Chip chip = PatternChip(ChipKind::DS1995, 3);
  adapter.Insert(chip);
  // Eight 256-byte reads cover the DS1995. The ninth returns block 0 again, and the tenth block 1.
  for (int block = 0; block < 8; ++block) Request(adapter, CmdReadDS);
  EXPECT_EQ(Request(adapter, CmdReadDS), ReadAnswer(chip.bytes, 0, 256));
  EXPECT_EQ(Request(adapter, CmdReadDS), ReadAnswer(chip.bytes, 1, 256));
}

TEST(VirtualAdapter, ARejectedFrameIsNotAnsweredAndMovesNothing) {
  VirtualAdapter adapter;
  adapter.Insert(BlankChip(ChipKind::Chip24C16));
  Request(adapter, CmdRead24C16);
  std::vector<std::uint8_t> block(16, 0x11);
  auto frame = testing::RequestFrame(CmdWrite24C16, block);
  // Index 17 is the sum, after the command and 16 data bytes. Flipping its low bit makes the
  // checksum wrong.
  frame[17].value ^= 0x01;  // wrong sum
  testing::Send(adapter, frame);
  EXPECT_FALSE(adapter.HasOutput());
  EXPECT_EQ(adapter.Counters().framesRejected, 1u);
  EXPECT_EQ(adapter.LastRejection()->error, FrameError::Checksum);
  EXPECT_EQ(adapter.LastRejectionText(), FrameErrorText(FrameError::Checksum));
  // The rejected frame leaves the position at 1 from the earlier read and leaves the chip blank.
  EXPECT_EQ(adapter.BlockPosition(), 1u);
  EXPECT_EQ(adapter.InsertedChip()->bytes, BlankChip(ChipKind::Chip24C16).bytes);
}

TEST(VirtualAdapter, FramesWithoutNinthBitsAreServedToo) {
  VirtualAdapter adapter;
  const Chip chip = PatternChip(ChipKind::Chip24C32, 6);
  adapter.Insert(chip);
  // ReceivePlain passes bytes without a ninth bit, and a correctly framed read is still served.
  testing::SendPlain(adapter, testing::RequestFrame(CmdRead24C32));
  EXPECT_EQ(adapter.TakeOutputBytes(), ReadAnswer(chip.bytes, 0, 128));
}

TEST(VirtualAdapter, WithoutAChipReadsAndWritesStaySilent) {
  VirtualAdapter adapter;
  // Without a chip, both a read and a write are accepted but answered with silence, and the
  // position stays at 0.
  EXPECT_TRUE(Request(adapter, CmdRead24C16).empty());
  const std::vector<std::uint8_t> block(32, 0x42);
  EXPECT_TRUE(Request(adapter, CmdWriteDS, block).empty());
  EXPECT_EQ(adapter.Counters().silentFrames, 2u);
  EXPECT_EQ(adapter.Counters().framesAccepted, 2u);
  EXPECT_EQ(adapter.BlockPosition(), 0u);
}

TEST(VirtualAdapter, ACommandForAnotherChipKindStaysSilent) {
  VirtualAdapter adapter;
  adapter.Insert(PatternChip(ChipKind::Chip24C16, 0));
  // A 24C16 ignores DS, 24C64 and 24C32 commands, and its bytes stay unchanged.
  EXPECT_TRUE(Request(adapter, CmdReadDS).empty());
  EXPECT_TRUE(Request(adapter, CmdRead24C64).empty());
  EXPECT_TRUE(Request(adapter, CmdRead24C32).empty());
  const std::vector<std::uint8_t> block(32, 0x00);
  EXPECT_TRUE(Request(adapter, CmdWrite24C64, block).empty());
  EXPECT_EQ(adapter.InsertedChip()->bytes, PatternChip(ChipKind::Chip24C16, 0).bytes);

  adapter.Insert(PatternChip(ChipKind::DS1996, 0));
  EXPECT_TRUE(Request(adapter, CmdRead24C16).empty());
  // After a DS1996 replaces it, a 24C16 read is silent and a DS read gives 256 bytes plus the sum.
  EXPECT_EQ(Request(adapter, CmdReadDS).size(), 257u);
}

TEST(VirtualAdapter, PollTouchAnswersTheTouchedKeysOldestFirstThenNothing) {
  VirtualAdapter adapter;
  adapter.TouchKey(*ParseReaderKey("0A0B0C"));
  adapter.TouchKey(*ParseReaderKey("FFFFFF"));
  EXPECT_EQ(adapter.WaitingKeys(), 2u);
  // Keys are answered oldest first, bytes reversed, then their 8-bit sum: 0x0C + 0x0B + 0x0A =
  // 0x21, and 3 × 0xFF = 0x2FD, whose low byte is 0xFD.
  EXPECT_EQ(Request(adapter, CmdPollTouch), (std::vector<std::uint8_t>{0x0C, 0x0B, 0x0A, 0x21}));
  EXPECT_EQ(Request(adapter, CmdPollTouch), (std::vector<std::uint8_t>{0xFF, 0xFF, 0xFF, 0xFD}));
  EXPECT_TRUE(Request(adapter, CmdPollTouch).empty());
  EXPECT_EQ(adapter.WaitingKeys(), 0u);
}

TEST(VirtualAdapter, TheRfidReaderSendsCardsFromStartUntilStop) {
  VirtualAdapter adapter;
  // Before StartRfid a card is refused. Between start and stop, each card queues four bytes: 0x03
  // + 0x02 + 0x01 = 0x06, and 0xC0 + 0xB0 + 0xA0 = 0x210, which keeps 0x10.
  EXPECT_FALSE(adapter.PresentCard(*ParseReaderKey("111111")));
  EXPECT_TRUE(Request(adapter, CmdStartRfid).empty());
  EXPECT_TRUE(adapter.RfidOn());
  EXPECT_TRUE(adapter.PresentCard(*ParseReaderKey("010203")));
  EXPECT_TRUE(adapter.PresentCard(*ParseReaderKey("A0B0C0")));
  EXPECT_EQ(adapter.TakeOutputBytes(), (std::vector<std::uint8_t>{0x03, 0x02, 0x01, 0x06, 0xC0, 0xB0, 0xA0, 0x10}));
  EXPECT_EQ(Request(adapter, CmdStop), std::vector<std::uint8_t>{kAdapterReady});
  EXPECT_FALSE(adapter.RfidOn());
  EXPECT_FALSE(adapter.PresentCard(*ParseReaderKey("010203")));
  EXPECT_FALSE(adapter.HasOutput());
  EXPECT_EQ(adapter.Counters().cardsSent, 2u);
  // Both refused cards, the one before start and the one after Stop, count as ignored.
  EXPECT_EQ(adapter.Counters().cardsIgnored, 2u);
}

TEST(VirtualAdapter, SwapExchangesTheInsertedChipWithTheOneAside) {
  VirtualAdapter adapter;
  // Swap fails with no chip on either side. After Remove it still succeeds with only the aside
  // chip, leaving nothing aside.
  EXPECT_FALSE(adapter.Swap());
  adapter.Insert(PatternChip(ChipKind::Chip24C16, 1));
  adapter.SetAside(PatternChip(ChipKind::DS1996, 2));
  ASSERT_TRUE(adapter.Swap());
  EXPECT_EQ(adapter.InsertedChip()->kind, ChipKind::DS1996);
  EXPECT_EQ(adapter.AsideChip()->kind, ChipKind::Chip24C16);
  const std::optional<Chip> removed = adapter.Remove();
  ASSERT_TRUE(removed);
  EXPECT_EQ(removed->bytes, PatternChip(ChipKind::DS1996, 2).bytes);
  EXPECT_FALSE(adapter.InsertedChip());
  ASSERT_TRUE(adapter.Swap());
  EXPECT_EQ(adapter.InsertedChip()->kind, ChipKind::Chip24C16);
  EXPECT_FALSE(adapter.AsideChip());
}

TEST(VirtualAdapter, AnInsertedChipIsSizedToItsKind) {
  VirtualAdapter adapter;
  // Three given bytes are kept, and the rest of the 8192 are filled with 0xFF.
  adapter.Insert(Chip{ChipKind::Chip24C64, {1, 2, 3}, {}});
  const Chip chip = *adapter.InsertedChip();
  ASSERT_EQ(chip.bytes.size(), 8192u);
  EXPECT_EQ(chip.bytes[2], 3);
  EXPECT_EQ(chip.bytes[3], 0xFF);
}

TEST(VirtualAdapter, TheLoggerHearsRejectionsAndOptionallyEveryFrame) {
  VirtualAdapter adapter;
  std::vector<std::string> lines;
  // Without the second argument the logger hears only rejections. With true it hears every frame,
  // named by its command.
  adapter.SetLogger([&](std::string_view line) { lines.emplace_back(line); });
  Request(adapter, CmdStop);
  EXPECT_TRUE(lines.empty());
  // A command byte sent with ninth bit 0 makes a CommandNinthBit rejection, which the logger
  // reports.
  testing::Send(adapter, {{0x0B, false}, {0x00, true}});
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find(FrameErrorText(FrameError::CommandNinthBit)), std::string::npos);
  adapter.SetLogger([&](std::string_view line) { lines.emplace_back(line); }, true);
  Request(adapter, CmdStop);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[1].find("CmdStop"), std::string::npos);
}

}  // namespace
}  // namespace kesta::sim
