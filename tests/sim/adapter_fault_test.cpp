/*
 * Checks how each adapter fault kind changes the virtual adapter's answers. A fault applies only
 * once the adapter's block position reaches `fromBlock`, and only to the command in `onlyCommand`
 * when that is set. Some tests drive a `VirtualAdapter` with an inserted pattern chip; others call
 * `ShapeAnswer` directly on one answer and read its `changed` flag. Expected read answers come
 * from `ReadAnswer` over the chip's own bytes, so each check is against what an unfaulted read
 * would give.
 */
#include "sim/adapter_fault.h"

#include <gtest/gtest.h>

#include <vector>

#include "sim/virtual_adapter.h"
#include "sim_test_support.h"

namespace kesta::sim {
namespace {

using testing::PatternChip;
using testing::ReadAnswer;
using testing::Request;

// Sets only the kind and the first affected block; every other fault field keeps its default.
AdapterFault Fault(FaultKind kind, std::size_t fromBlock = 0) {
  AdapterFault fault;
  fault.kind = kind;
  fault.fromBlock = fromBlock;
  return fault;
}

// Every test starts with the same 24C16 pattern chip already inserted, so the first read answers
// block 0.
class AdapterFaults : public ::testing::Test {
 protected:
  void SetUp() override { adapter.Insert(chip); }
  // The expected unfaulted answer for a 128-byte block: 128 data bytes followed by one sum byte,
  // 129 bytes in all.
  std::vector<std::uint8_t> Block(std::size_t block) const { return ReadAnswer(chip.bytes, block, 128); }

  const Chip chip = PatternChip(ChipKind::Chip24C16, 21);
  VirtualAdapter adapter;
};

// With `fromBlock` 2, blocks 0 and 1 answer normally and blocks 2 and 3 stay silent. Each silent
// frame counts once in both `faultsApplied` and `silentFrames`.
TEST_F(AdapterFaults, SilenceFromABlockOnLeavesTheEarlierBlocksAlone) {
  adapter.SetFault(Fault(FaultKind::Silence, 2));
  EXPECT_EQ(Request(adapter, CmdRead24C16), Block(0));
  EXPECT_EQ(Request(adapter, CmdRead24C16), Block(1));
  EXPECT_TRUE(Request(adapter, CmdRead24C16).empty());
  EXPECT_TRUE(Request(adapter, CmdRead24C16).empty());
  // The silent blocks were still read: the run goes on with block 4.
  adapter.ClearFault();
  EXPECT_EQ(Request(adapter, CmdRead24C16), Block(4));
  EXPECT_EQ(adapter.Counters().faultsApplied, 2u);
  EXPECT_EQ(adapter.Counters().silentFrames, 2u);
}

// No read has moved the position yet, so it is still 0. That reaches `fromBlock` 0 but stays below
// `fromBlock` 1, so Stop is silenced first and answered afterwards.
TEST_F(AdapterFaults, SilenceFromBlockZeroAlsoSilencesStop) {
  adapter.SetFault(Fault(FaultKind::Silence));
  EXPECT_TRUE(Request(adapter, CmdStop).empty());
  adapter.SetFault(Fault(FaultKind::Silence, 1));
  EXPECT_EQ(Request(adapter, CmdStop), std::vector<std::uint8_t>{kAdapterReady});
}

// The default short answer drops only the trailing sum byte. With `keepBytes` 5 it keeps just the
// first five bytes of the next block, block 1.
TEST_F(AdapterFaults, AShortAnswerLosesItsLastByteOrKeepsTheBytesAskedFor) {
  adapter.SetFault(Fault(FaultKind::ShortAnswer));
  std::vector<std::uint8_t> expected = Block(0);
  expected.pop_back();
  EXPECT_EQ(Request(adapter, CmdRead24C16), expected);

  AdapterFault keepFive = Fault(FaultKind::ShortAnswer);
  keepFive.keepBytes = 5;
  adapter.SetFault(keepFive);
  expected = Block(1);
  expected.resize(5);
  EXPECT_EQ(Request(adapter, CmdRead24C16), expected);
}

// The sum byte of a read is raised by one. A write's one-byte acknowledgement is left as the true
// sum of its data.
TEST_F(AdapterFaults, AWrongSumTouchesReadBlocksButNotAcknowledgements) {
  adapter.SetFault(Fault(FaultKind::WrongSum));
  std::vector<std::uint8_t> expected = Block(0);
  expected.back() = static_cast<std::uint8_t>(expected.back() + 1);
  EXPECT_EQ(Request(adapter, CmdRead24C16), expected);
  const std::vector<std::uint8_t> data(16, 0x21);
  EXPECT_EQ(Request(adapter, CmdWrite24C16, data), std::vector<std::uint8_t>{Sum8(data)});
}

// Key 000000 gives three zero bytes whose true sum is 0, so the spoiled frame ends in 1.
TEST_F(AdapterFaults, AWrongSumAlsoSpoilsReaderFrames) {
  adapter.SetFault(Fault(FaultKind::WrongSum));
  adapter.TouchKey(*ParseReaderKey("000000"));
  EXPECT_EQ(Request(adapter, CmdPollTouch), (std::vector<std::uint8_t>{0, 0, 0, 1}));
}

// Sixteen bytes of 0x01 sum to 16, so the first acknowledgement (block 0, below `fromBlock`) is
// true. Sixteen bytes of 0x02 sum to 32, so block 1's answer of 33 is the wrong one. Both blocks
// still land at bytes 0–15 and 16–31.
TEST_F(AdapterFaults, AWrongAcknowledgementStillStoresTheBlock) {
  adapter.SetFault(Fault(FaultKind::WrongAck, 1));
  const std::vector<std::uint8_t> first(16, 0x01);
  const std::vector<std::uint8_t> second(16, 0x02);
  EXPECT_EQ(Request(adapter, CmdWrite24C16, first), std::vector<std::uint8_t>{16});
  EXPECT_EQ(Request(adapter, CmdWrite24C16, second), std::vector<std::uint8_t>{33});
  const std::vector<std::uint8_t> bytes = adapter.InsertedChip()->bytes;
  EXPECT_EQ(bytes[15], 0x01);
  EXPECT_EQ(bytes[16], 0x02);
  EXPECT_EQ(bytes[31], 0x02);
  EXPECT_EQ(Request(adapter, CmdRead24C16).size(), 129u) << "reads are not acknowledgements";
}

// The 129-byte answer is split at index 64, 129 / 2 rounded down. Only that byte carries the 70 ms
// gap, expressed as 70000 µs.
TEST_F(AdapterFaults, ACutAnswerPausesHalfWay) {
  AdapterFault cut = Fault(FaultKind::CutInMiddle);
  cut.gap = std::chrono::milliseconds(70);
  adapter.SetFault(cut);
  testing::Send(adapter, testing::RequestFrame(CmdRead24C16));
  const std::vector<OutputByte> out = adapter.TakeOutput();
  ASSERT_EQ(out.size(), 129u);
  for (std::size_t i = 0; i < out.size(); ++i) {
    EXPECT_EQ(out[i].value, Block(0)[i]);
    EXPECT_EQ(out[i].gapBefore, i == 64 ? std::chrono::microseconds(70000) : std::chrono::microseconds(0)) << i;
  }
}

// With `onlyCommand` set to the write, reads and Stop pass untouched while the write goes silent.
TEST_F(AdapterFaults, AFaultForOneCommandLeavesTheOthersAlone) {
  AdapterFault onlyWrites = Fault(FaultKind::Silence);
  onlyWrites.onlyCommand = CmdWrite24C16;
  adapter.SetFault(onlyWrites);
  EXPECT_EQ(Request(adapter, CmdRead24C16), Block(0));
  EXPECT_EQ(Request(adapter, CmdStop), std::vector<std::uint8_t>{kAdapterReady});
  EXPECT_TRUE(Request(adapter, CmdWrite24C16, std::vector<std::uint8_t>(16, 7)).empty());
}

// Two fresh adapters given the same fault must produce identical bytes and gaps. With `fromBlock`
// 3 over 16 reads, blocks 3 through 15 are cut, giving 13 pauses.
TEST_F(AdapterFaults, TheSameFaultGivesTheSameBytesEveryTime) {
  auto run = [this] {
    VirtualAdapter fresh;
    fresh.Insert(chip);
    AdapterFault fault = Fault(FaultKind::CutInMiddle, 3);
    fresh.SetFault(fault);
    for (int block = 0; block < 16; ++block) testing::Send(fresh, testing::RequestFrame(CmdRead24C16));
    return fresh.TakeOutput();
  };
  const std::vector<OutputByte> first = run();
  EXPECT_EQ(first, run());
  std::size_t pauses = 0;
  for (const OutputByte& byte : first) pauses += byte.gapBefore.count() > 0 ? 1 : 0;
  EXPECT_EQ(pauses, 13u);
}

// Every kind survives the trip through its name. An unknown name such as "loud" yields no kind.
TEST(FaultNames, RoundTrip) {
  for (FaultKind kind : {FaultKind::None, FaultKind::Silence, FaultKind::ShortAnswer, FaultKind::WrongSum,
                         FaultKind::WrongAck, FaultKind::CutInMiddle}) {
    EXPECT_EQ(FaultKindFromName(FaultKindName(kind)), kind);
  }
  EXPECT_FALSE(FaultKindFromName("loud"));
}

// `changed` starts true so each false result proves the call wrote it. A one-byte Ready answer is
// untouched by a wrong acknowledgement or a cut. A short answer drops its only byte, which counts
// as a change.
TEST(ShapeAnswer, ReportsWhetherTheFaultChangedTheAnswer) {
  const std::uint8_t ready[] = {kAdapterReady};
  bool changed = true;
  EXPECT_EQ(ShapeAnswer(Fault(FaultKind::WrongAck), AnswerKind::Ready, CmdStop, 0, ready, &changed).size(), 1u);
  EXPECT_FALSE(changed);
  EXPECT_EQ(ShapeAnswer(Fault(FaultKind::CutInMiddle), AnswerKind::Ready, CmdStop, 0, ready, &changed)[0].gapBefore,
            std::chrono::microseconds(0));
  EXPECT_FALSE(changed) << "a single byte cannot be cut in the middle";
  EXPECT_TRUE(ShapeAnswer(Fault(FaultKind::ShortAnswer), AnswerKind::Ready, CmdStop, 0, ready, &changed).empty());
  EXPECT_TRUE(changed);
}

}  // namespace
}  // namespace kesta::sim
