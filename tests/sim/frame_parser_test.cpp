/*
 * Checks the frame parser that turns incoming bytes into request frames or rejections. `Feed`
 * takes one byte and its ninth bit, when known, and returns nothing yet, a finished `Frame` or a
 * `FrameRejection`. `LineIdle` ends an unfinished frame when the line goes quiet, and `Reset`
 * drops one without a rejection. Without ninth bits, frame lengths come from the command table.
 * After any rejection, the next good frame must still be accepted.
 */
#include "sim/frame_parser.h"

#include <gtest/gtest.h>

#include <vector>

#include "sim_test_support.h"

namespace kesta::sim {
namespace {

using testing::RequestFrame;
using testing::WireByte;

struct Outcome {
  std::vector<Frame> frames;
  std::vector<FrameRejection> rejections;
};

// Feeds every byte and sorts the results into frames and rejections, dropping in-progress results.
// With `withNinthBit` false, each byte goes in with no ninth bit, which makes the parser rely on
// the command table.
Outcome Feed(FrameParser& parser, const std::vector<WireByte>& bytes, bool withNinthBit = true) {
  Outcome outcome;
  for (const WireByte& byte : bytes) {
    const FrameParser::Result result =
        parser.Feed(byte.value, withNinthBit ? std::optional<bool>(byte.ninthBit) : std::nullopt);
    if (const auto* frame = std::get_if<Frame>(&result)) outcome.frames.push_back(*frame);
    if (const auto* rejection = std::get_if<FrameRejection>(&result)) outcome.rejections.push_back(*rejection);
  }
  return outcome;
}

std::vector<WireByte> Concat(std::vector<WireByte> a, const std::vector<WireByte>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

const std::vector<std::uint8_t> kBlock16 = testing::PatternBytes(16, 3);
const std::vector<std::uint8_t> kBlock32 = testing::PatternBytes(32, 9);

// The command alone returns nothing and leaves the parser inside a frame. Only the trailing zero
// completes it with empty data.
TEST(FrameParser, AcceptsAFrameWithoutDataOnlyAtItsTrailingZero) {
  FrameParser parser;
  EXPECT_TRUE(std::holds_alternative<std::monostate>(parser.Feed(CmdStop, true)));
  EXPECT_TRUE(parser.InFrame());
  const FrameParser::Result result = parser.Feed(0x00, true);
  ASSERT_TRUE(std::holds_alternative<Frame>(result));
  EXPECT_EQ(std::get<Frame>(result).command, CmdStop);
  EXPECT_TRUE(std::get<Frame>(result).data.empty());
  EXPECT_FALSE(parser.InFrame());
}

// Two write frames back to back, with 16 and 32 data bytes, both come out intact with no
// rejection.
TEST(FrameParser, AcceptsWriteFramesOfSixteenAndThirtyTwoBytes) {
  FrameParser parser;
  const Outcome outcome =
      Feed(parser, Concat(RequestFrame(CmdWrite24C16, kBlock16), RequestFrame(CmdWriteDS, kBlock32)));
  ASSERT_EQ(outcome.frames.size(), 2u);
  EXPECT_TRUE(outcome.rejections.empty());
  EXPECT_EQ(outcome.frames[0].command, CmdWrite24C16);
  EXPECT_EQ(outcome.frames[0].data, kBlock16);
  EXPECT_EQ(outcome.frames[1].command, CmdWriteDS);
  EXPECT_EQ(outcome.frames[1].data, kBlock32);
}

struct BrokenFrame {
  const char* name;
  std::vector<WireByte> bytes;
  FrameError error;
};

// In a 16-byte write frame, index 0 is the command, 1–16 are data, 17 is the sum and 18 is the
// trailer.
std::vector<BrokenFrame> BrokenFrames() {
  std::vector<BrokenFrame> cases;
  auto write = RequestFrame(CmdWrite24C16, kBlock16);

  cases.push_back({"CommandWithNinthBit0", {{CmdStop, false}, {0x00, true}}, FrameError::CommandNinthBit});
  cases.push_back({"UnknownCommand", {{0x2A, true}, {0x00, true}}, FrameError::UnknownCommand});
  cases.push_back({"ZeroInsteadOfCommand", {{0x00, true}}, FrameError::StrayByte});

  auto dataMarked = write;
  dataMarked[5].ninthBit = true;
  // A marked zero would read as the trailer and give `ShortFrame`, as the cut-short case shows, so
  // a non-zero value keeps this case on `DataNinthBit`.
  if (dataMarked[5].value == 0) dataMarked[5].value = 1;
  cases.push_back({"DataByteWithNinthBit1", dataMarked, FrameError::DataNinthBit});

  auto sumMarked = write;
  sumMarked[17].ninthBit = true;
  cases.push_back({"SumByteWithNinthBit1", sumMarked, FrameError::DataNinthBit});

  // The command and 8 data bytes, then a marked zero: the trailer comes before the 16 data bytes
  // end.
  std::vector<WireByte> cutShort(write.begin(), write.begin() + 9);
  cutShort.push_back({0x00, true});
  cases.push_back({"TrailerBeforeTheDataEnds", cutShort, FrameError::ShortFrame});

  auto badSum = write;
  badSum[17].value = static_cast<std::uint8_t>(badSum[17].value + 1);
  cases.push_back({"WrongChecksum", badSum, FrameError::Checksum});

  auto trailerSpace = write;
  trailerSpace.back().ninthBit = false;
  cases.push_back({"TrailerWithNinthBit0", trailerSpace, FrameError::TrailerNinthBit});

  // A Stop frame whose final byte is 0x55 instead of 0x00 is missing its trailer.
  auto trailerNotZero = RequestFrame(CmdStop);
  trailerNotZero.back().value = 0x55;
  cases.push_back({"TrailerNotZero", trailerNotZero, FrameError::MissingTrailer});
  return cases;
}

// Each broken frame, followed by a good read, must give exactly one rejection of the expected kind
// and then the read. This shows the parser finds its footing again after each error.
TEST(FrameParser, RejectsEachBrokenFrameOnceAndAcceptsTheNextGoodOne) {
  for (const BrokenFrame& broken : BrokenFrames()) {
    SCOPED_TRACE(broken.name);
    FrameParser parser;
    const Outcome outcome = Feed(parser, Concat(broken.bytes, RequestFrame(CmdRead24C64)));
    ASSERT_EQ(outcome.rejections.size(), 1u);
    EXPECT_EQ(outcome.rejections[0].error, broken.error);
    ASSERT_EQ(outcome.frames.size(), 1u);
    EXPECT_EQ(outcome.frames[0].command, CmdRead24C64);
  }
}

// The next command byte ends the unfinished write. The rejection keeps the write's command, and
// Stop is then served.
TEST(FrameParser, AFrameWithoutItsTrailingZeroIsRejectedAndTheNextCommandStillServed) {
  FrameParser parser;
  std::vector<WireByte> bytes = RequestFrame(CmdWrite24C16, kBlock16);
  bytes.pop_back();  // no trailing zero
  const Outcome outcome = Feed(parser, Concat(bytes, RequestFrame(CmdStop)));
  ASSERT_EQ(outcome.rejections.size(), 1u);
  EXPECT_EQ(outcome.rejections[0].error, FrameError::MissingTrailer);
  EXPECT_EQ(outcome.rejections[0].command, CmdWrite24C16);
  ASSERT_EQ(outcome.frames.size(), 1u);
  EXPECT_EQ(outcome.frames[0].command, CmdStop);
}

// Ten bytes are the command and 9 of the 32 data bytes, so going quiet gives `Incomplete`. A poll
// takes no data, so a quiet line after it gives `MissingTrailer`. A third idle with nothing
// pending gives nothing.
TEST(FrameParser, ALineGoingQuietEndsAnUnfinishedFrame) {
  FrameParser parser;
  std::vector<WireByte> bytes = RequestFrame(CmdWrite24C64, kBlock32);
  Feed(parser, {bytes.begin(), bytes.begin() + 10});
  const FrameParser::Result halfData = parser.LineIdle();
  ASSERT_TRUE(std::holds_alternative<FrameRejection>(halfData));
  EXPECT_EQ(std::get<FrameRejection>(halfData).error, FrameError::Incomplete);

  Feed(parser, {{CmdPollTouch, true}});
  const FrameParser::Result noTrailer = parser.LineIdle();
  ASSERT_TRUE(std::holds_alternative<FrameRejection>(noTrailer));
  EXPECT_EQ(std::get<FrameRejection>(noTrailer).error, FrameError::MissingTrailer);

  EXPECT_TRUE(std::holds_alternative<std::monostate>(parser.LineIdle()));
  EXPECT_FALSE(parser.InFrame());
}

// The lengths come from the command table, so a zero or a command code inside the 32 data bytes
// does not end the frame early.
TEST(FrameParser, WithoutNinthBitsFramesFollowTheCommandTable) {
  FrameParser parser;
  // A data block holding the command codes and zeros is still data.
  std::vector<std::uint8_t> tricky(32, 0x00);
  tricky[0] = CmdStop;
  tricky[1] = CmdWrite24C16;
  const Outcome outcome = Feed(parser, Concat(RequestFrame(CmdWriteDS, tricky), RequestFrame(CmdReadDS)), false);
  EXPECT_TRUE(outcome.rejections.empty());
  ASSERT_EQ(outcome.frames.size(), 2u);
  EXPECT_EQ(outcome.frames[0].data, tricky);
  EXPECT_EQ(outcome.frames[1].command, CmdReadDS);
}

// Without ninth bits, 0x77 is not a known command, so 0x05 and 0x0B up to the next zero are
// skipped. Only one rejection results, and it records 0x77.
TEST(FrameParser, WithoutNinthBitsAnUnknownCommandIsSkippedUpToTheNextZero) {
  FrameParser parser;
  const std::vector<WireByte> junk{{0x77, true}, {0x05, true}, {0x0B, true}, {0x00, true}};
  const Outcome outcome = Feed(parser, Concat(junk, RequestFrame(CmdRead24C16)), false);
  ASSERT_EQ(outcome.rejections.size(), 1u);
  EXPECT_EQ(outcome.rejections[0].error, FrameError::UnknownCommand);
  EXPECT_EQ(outcome.rejections[0].byte, 0x77);
  ASSERT_EQ(outcome.frames.size(), 1u);
  EXPECT_EQ(outcome.frames[0].command, CmdRead24C16);
}

// Reset in mid-write leaves no rejection behind, and the next Stop frame is accepted.
TEST(FrameParser, ResetForgetsAFrameWithoutRejectingIt) {
  FrameParser parser;
  Feed(parser, {{CmdWrite24C16, true}, {0x01, false}});
  parser.Reset();
  EXPECT_FALSE(parser.InFrame());
  const Outcome outcome = Feed(parser, RequestFrame(CmdStop));
  EXPECT_TRUE(outcome.rejections.empty());
  EXPECT_EQ(outcome.frames.size(), 1u);
}

}  // namespace
}  // namespace kesta::sim
