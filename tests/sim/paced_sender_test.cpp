/*
 * Checks the pacing queue that holds answer bytes back until the line could have carried them.
 * Push hands it an answer and the time it was made, and TakeDue(now) returns the bytes whose
 * release time has passed. NextDue gives the next release time, or nothing once the queue is
 * empty. An answer is released whole, and only when its last byte would have left the line. The
 * next answer starts where the previous one ended on the line, and a pause asked for inside an
 * answer delays that byte and every byte after it.
 */
#include "sim/paced_sender.h"

#include <gtest/gtest.h>

namespace kesta::sim {
namespace {

using std::chrono::microseconds;
using Clock = PacedSender::Clock;

// Builds count bytes numbered 0, 1, 2 and so on, with no pause before any of them, so a released
// run can be compared with a literal list.
std::vector<OutputByte> Bytes(std::size_t count) {
  std::vector<OutputByte> bytes;
  for (std::size_t i = 0; i < count; ++i) bytes.push_back({static_cast<std::uint8_t>(i), {}});
  return bytes;
}

TEST(PacedSender, ReleasesEachAnswerWholeWhenItsLastByteHasLeftTheLine) {
  PacedSender sender(microseconds(625));
  const Clock::time_point t0 = Clock::now();
  sender.Push(Bytes(4), t0);
  sender.Push(Bytes(2), t0);  // the second answer waits for the line
  EXPECT_EQ(sender.Pending(), 6u);
  // Four bytes at 625 µs each: 4 × 625 = 2500 µs after t0.
  EXPECT_EQ(sender.NextDue(), t0 + microseconds(2500));
  EXPECT_TRUE(sender.TakeDue(t0 + microseconds(2499)).empty()) << "no byte before the whole answer has arrived";
  EXPECT_EQ(sender.TakeDue(t0 + microseconds(2500)), (std::vector<std::uint8_t>{0, 1, 2, 3}));
  // The second answer follows the first on the line: 2500 + 2 × 625 = 3750 µs.
  EXPECT_EQ(sender.NextDue(), t0 + microseconds(3750));
  EXPECT_TRUE(sender.TakeDue(t0 + microseconds(3749)).empty());
  EXPECT_EQ(sender.TakeDue(t0 + microseconds(3750)), (std::vector<std::uint8_t>{0, 1}));
  EXPECT_TRUE(sender.Empty());
  EXPECT_FALSE(sender.NextDue());
}

TEST(PacedSender, LateCallsDoNotShiftTheSchedule) {
  PacedSender sender(microseconds(625));
  const Clock::time_point t0 = Clock::now();
  for (int answer = 0; answer < 129; ++answer) sender.Push(Bytes(1), t0);
  std::size_t sent = 0;
  // Irregular wake-ups: the answers released never run ahead of the line, and never fall behind it.
  for (int step = 1; step <= 40; ++step) {
    // Wake-ups come every 2017 µs, which is not a multiple of 625. At step 1 that gives 2017 / 625
    // = 3 answers. At step 40 it gives 80680 / 625 = 129.08, which the bound caps at 129.
    const Clock::time_point now = t0 + microseconds(step * 2017);
    sent += sender.TakeDue(now).size();
    EXPECT_EQ(sent, std::min<std::size_t>(129, static_cast<std::size_t>(step * 2017 / 625))) << step;
  }
}

TEST(PacedSender, AWakeUpAfterSeveralAnswersReleasesThemAllAtOnce) {
  PacedSender sender(microseconds(625));
  const Clock::time_point t0 = Clock::now();
  sender.Push(Bytes(3), t0);
  sender.Push(Bytes(3), t0);
  // Both answers are due long before 10000 µs (at 1875 and 3750 µs), so one call returns them back
  // to back in the order they were pushed.
  EXPECT_EQ(sender.TakeDue(t0 + microseconds(10000)), (std::vector<std::uint8_t>{0, 1, 2, 0, 1, 2}));
  EXPECT_TRUE(sender.Empty());
}

TEST(PacedSender, AnIdleLineStartsItsScheduleWhenTheNextAnswerComes) {
  PacedSender sender(microseconds(625));
  const Clock::time_point t0 = Clock::now();
  sender.Push(Bytes(1), t0);
  EXPECT_EQ(sender.TakeDue(t0 + microseconds(625)).size(), 1u);
  const Clock::time_point later = t0 + microseconds(100000);
  // The line has been idle, so the schedule restarts at `later` rather than continuing from t0: 2
  // bytes are due at later + 1250 µs.
  sender.Push(Bytes(2), later);
  EXPECT_TRUE(sender.TakeDue(later).empty());
  EXPECT_EQ(sender.TakeDue(later + microseconds(1250)).size(), 2u);
}

TEST(PacedSender, KeepsAPauseInTheAnswerEvenWithoutPacing) {
  // A byte time of zero means no pacing, so only the gap set on byte 2 holds anything back.
  PacedSender sender(microseconds(0));
  const Clock::time_point t0 = Clock::now();
  std::vector<OutputByte> bytes = Bytes(4);
  // Bytes 0 and 1 are due at once. Byte 2, and byte 3 behind it, wait 100 ms.
  bytes[2].gapBefore = microseconds(100000);
  sender.Push(bytes, t0);
  EXPECT_EQ(sender.TakeDue(t0), (std::vector<std::uint8_t>{0, 1}));
  EXPECT_EQ(sender.NextDue(), t0 + microseconds(100000));
  EXPECT_TRUE(sender.TakeDue(t0 + microseconds(99999)).empty());
  EXPECT_EQ(sender.TakeDue(t0 + microseconds(100000)), (std::vector<std::uint8_t>{2, 3}));
}

TEST(PacedSender, ClearDropsWhatIsQueued) {
  PacedSender sender(microseconds(625));
  sender.Push(Bytes(3), Clock::now());
  EXPECT_EQ(sender.Pending(), 3u);
  sender.Clear();
  EXPECT_TRUE(sender.Empty());
}

}  // namespace
}  // namespace kesta::sim
