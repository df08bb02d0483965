// The integrity question: which layouts ask it, exactly when they ask, and what Cancel and OK
// do. Also how every loader treats an image shorter than its layout.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "keydb/key_database.h"
#include "layout_test_support.h"
#include "layouts/layouts.h"

namespace kesta {
namespace {

using test::ScriptedAnswer;

// Runs every loader against the integrity question with scripted answers and counts how often it
// is asked. Each IntegrityCase pairs a layout's load and store with its chip size, the offset of
// the header CRC byte and whether that layout asks at all. IntegrityTest picks its case by index
// and builds valid images by storing random valid data. The tests check that blank or corrupted
// images ask once only where asks is set, and that a No answer rejects and leaves the record
// untouched. They also check that an empty or cut image loads like one padded to full size with
// 0xFF.
struct IntegrityCase {
  std::string name;
  LoadResult (*load)(KeyDatabase&, std::span<const std::uint8_t>, const IntegrityQuestion&);
  std::function<Image(KeyDatabase&)> store;
  std::size_t chipSize;
  std::size_t crcOffset;  // the header CRC byte (for types 3 and 4 a byte the loader ignores)
  bool asks;
};

// The order here is the parameter index: INSTANTIATE_TEST_SUITE_P uses Range(0, 7), so a new case
// also needs that bound raised. For Type5Ds1995 the offset follows from Ds1995ImageOf: 100 code
// records of 3 bytes fill 0..299, filler takes 300..307 and the header takes 308..314, which puts
// the CRC at 315.
std::vector<IntegrityCase> Cases() {
  return {
      {"Type01", LoadType01Image, StoreType01Image, 2048, 7, true},
      {"Type2", LoadType2Image, StoreType2Image, 2048, 7, true},
      {"Type3", LoadType3Image, StoreType3Image, 2048, 7, false},
      {"Type4", LoadType4Image, StoreType4Image, 8192, 7, false},
      {"Type5", LoadType5Image, StoreType5Image, 8192, 615, true},
      {"Type5Ds1995", LoadType5Ds1995Image, [](KeyDatabase& db) { return test::Ds1995ImageOf(db); }, 2048, 315, true},
      {"Type6", LoadType6Image, StoreType6Image, 8192, 7, true},
  };
}

class IntegrityTest : public ::testing::TestWithParam<std::size_t> {
 protected:
  IntegrityCase c = Cases()[GetParam()];

  // A valid image of random data.
  Image ValidImage(std::uint32_t seed) {
    // A fixed seed makes every image reproducible, so a failing case can be rerun on the same
    // data.
    std::mt19937 rng(seed);
    KeyDatabase data = test::RandomValidData(rng);
    return c.store(data);
  }
};

TEST_P(IntegrityTest, BlankChipAsksTheQuestionOnceWhereTheLayoutHasAHeaderCrc) {
  ScriptedAnswer answer{true};
  KeyDatabase db;
  EXPECT_EQ(c.load(db, test::Blank(c.chipSize), answer.Question()), LoadResult::Accepted);
  // A true answer means OK, so even the asking layouts accept; the count must be exactly one, not
  // one per checked area.
  EXPECT_EQ(answer.asked, c.asks ? 1 : 0);
}

TEST_P(IntegrityTest, ValidImageIsTakenWithoutAQuestion) {
  for (std::uint32_t seed : {3u, 4u, 5u}) {
    // The answer is No, so a wrongly asked question would also turn the load into a rejection, and
    // both expectations would fail.
    ScriptedAnswer answer{false};
    KeyDatabase db;
    EXPECT_EQ(c.load(db, ValidImage(seed), answer.Question()), LoadResult::Accepted);
    EXPECT_EQ(answer.asked, 0) << "seed " << seed;
  }
}

TEST_P(IntegrityTest, WrongHeaderCrcByteAsksWhereTheLayoutChecksIt) {
  Image image = ValidImage(6);
  // Flipping the low bit guarantees the byte differs from the CRC the store wrote; for types 3 and
  // 4 the byte is ignored, so no question is expected.
  image.at(c.crcOffset) ^= 0x01;
  ScriptedAnswer answer{true};
  KeyDatabase db;
  EXPECT_EQ(c.load(db, image, answer.Question()), LoadResult::Accepted);
  EXPECT_EQ(answer.asked, c.asks ? 1 : 0);
}

TEST_P(IntegrityTest, CancelLeavesTheWholeRecordExactlyAsItWas) {
  std::mt19937 rng(77);
  Image corrupted = ValidImage(7);
  corrupted.at(c.crcOffset) ^= 0x80;
  // Cancel is checked both on a blank chip and on a valid image whose header CRC has its high bit
  // flipped.
  for (const Image& image : {test::Blank(c.chipSize), corrupted}) {
    KeyDatabase db = test::RandomRecord(rng);
    const KeyDatabase before = db;
    ScriptedAnswer answer{false};
    if (!c.asks) {
      // A layout without a checked header never asks and never rejects.
      EXPECT_EQ(c.load(db, image, answer.Question()), LoadResult::Accepted);
      EXPECT_EQ(answer.asked, 0);
      continue;
    }
    EXPECT_EQ(c.load(db, image, answer.Question()), LoadResult::Rejected);
    EXPECT_EQ(answer.asked, 1);
    EXPECT_EQ(db, before) << "a rejected load changes nothing, header fields included";
  }
}

TEST_P(IntegrityTest, EmptyImageReadsLikeABlankChip) {
  std::mt19937 rng(88);
  const KeyDatabase previous = test::RandomRecord(rng);
  KeyDatabase fromBlank = previous;
  KeyDatabase fromNothing = previous;
  ScriptedAnswer first{true};
  ScriptedAnswer second{true};
  EXPECT_EQ(c.load(fromBlank, test::Blank(c.chipSize), first.Question()), LoadResult::Accepted);
  // An empty span must behave like chipSize bytes of 0xFF, both in the record it leaves and in
  // whether it asks.
  EXPECT_EQ(c.load(fromNothing, Image{}, second.Question()), LoadResult::Accepted);
  EXPECT_EQ(fromNothing, fromBlank);
  EXPECT_EQ(second.asked, first.asked);
}

TEST_P(IntegrityTest, CutImageReadsAsIfTheMissingBytesWereFF) {
  const Image image = ValidImage(9);
  for (std::size_t cut : {std::size_t{5}, std::size_t{100}, image.size() / 2, image.size() - 1}) {
    SCOPED_TRACE("cut at " + std::to_string(cut));
    const Image shortImage(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(cut));
    // The padding reaches the full chip size even when the stored image is shorter, e.g. a Type4
    // image of 4896 bytes is padded to 8192.
    Image padded = test::Blank(std::max(c.chipSize, image.size()));
    std::copy(shortImage.begin(), shortImage.end(), padded.begin());
    std::mt19937 rng(99);
    const KeyDatabase previous = test::RandomRecord(rng);
    KeyDatabase fromShort = previous;
    KeyDatabase fromPadded = previous;
    ScriptedAnswer first{true};
    ScriptedAnswer second{true};
    // Return values are left unchecked; the test requires only that the short and padded loads
    // agree in record and question count.
    c.load(fromShort, shortImage, first.Question());
    c.load(fromPadded, padded, second.Question());
    EXPECT_EQ(fromShort, fromPadded);
    EXPECT_EQ(first.asked, second.asked);
  }
}

INSTANTIATE_TEST_SUITE_P(EveryLayout, IntegrityTest, ::testing::Range<std::size_t>(0, 7),
                         [](const auto& p) { return Cases()[p.param].name; });

}  // namespace
}  // namespace kesta
