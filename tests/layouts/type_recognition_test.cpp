// Recognising the intercom type of an image: the evidence in words, blank chips, and a seeded
// accuracy table over images that each layout's own store made (with 0 to all places filled),
// damaged images and images of the wrong chip. The confusion table is printed.

#include "layouts/type_recognition.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>

#include "layout_test_support.h"
#include "layouts/type_table.h"

namespace kesta {
namespace {

using test::Ds1995ImageOf;
using test::RandomBcdByte;
using test::RandomByte;
using test::RandomCodeWord;

// Builds seeded random images of every layout through that layout's own store and checks how
// RecogniseImage names them. RandomSample drives the work: RandomSoundRecord takes a type's
// defaults, then sets random passwords and switches and a shuffled choice of filled places.
// StoredImage turns that record into a file or a chip image, and Outcome turns each recognition
// into a column of a Table. The fixed tests check candidate names, evidence wording, S20 record
// CRCs and blank chips. AccuracyTable also damages images and reads them as the wrong chip, and
// fails on any confident wrong type. kLayouts is the list every loop walks, so a layout left out
// is neither sampled nor checked by IsSomeLayoutsLength.
constexpr Layout kLayouts[] = {Layout::Type01, Layout::Type2,       Layout::Type3, Layout::Type4,
                               Layout::Type5,  Layout::Type5Ds1995, Layout::Type6};

// The places a type's page shows: key slots, code words, special keys (guard, system), master key.
struct Places {
  std::size_t keys;
  std::size_t codes;
  std::size_t specialKeys;
  // When set, the master key adds one place after all the others in PlaceCount and
  // RandomSoundRecord.
  bool masterKey;
};

// These counts bound the indices RandomSoundRecord writes into KeyTable, CodeTable and
// SpecialKeys, so each must stay within that array's size. For Type2, 670 keys, 7 special keys and
// the master key give 678 places.
Places PlacesOf(Layout layout) {
  switch (layout) {
    case Layout::Type01:
      return {600, 100, 0, false};
    case Layout::Type2:
      return {670, 0, 7, true};
    case Layout::Type3:
      return {480, 0, 0, true};
    case Layout::Type4:
      return {1200, 200, 0, false};
    case Layout::Type5:
      return {1800, 200, 0, false};
    case Layout::Type5Ds1995:
      return {425, 100, 0, false};
    case Layout::Type6:
      return {2400, 200, 5, false};
  }
  // Reached only for a value outside the listed cases; all-zero counts mean nothing gets filled.
  return {};
}

// Type01 serves two types, so a fair coin picks Fim72 or Fim71 and both get sampled. Only this
// case draws from rng. Type5 and Type5Ds1995 both give S20, and only StoredImage tells them apart.
IntercomType TypeOf(Layout layout, std::mt19937& rng) {
  switch (layout) {
    case Layout::Type01:
      return std::bernoulli_distribution(0.5)(rng) ? IntercomType::Fim72 : IntercomType::Fim71;
    case Layout::Type2:
      return IntercomType::Tev50;
    case Layout::Type3:
      return IntercomType::Fim84;
    case Layout::Type4:
      return IntercomType::Fim86;
    case Layout::Type5:
    case Layout::Type5Ds1995:
      return IntercomType::S20;
    case Layout::Type6:
      return IntercomType::Fim72M;
  }
  return IntercomType::Fim72;
}

// Both bounds are inclusive, so Uniform(rng, 0, 4) yields one of five values; low must not exceed
// high.
int Uniform(std::mt19937& rng, int low, int high) {
  return std::uniform_int_distribution<int>(low, high)(rng);
}

// Draws three random bytes until SlotOfKey gives a non-empty slot, so a place chosen to be filled
// never ends up looking empty.
std::uint32_t RandomKey(std::mt19937& rng) {
  for (;;) {
    const std::uint32_t slot = SlotOfKey({RandomByte(rng), RandomByte(rng), RandomByte(rng)});
    if (slot != kEmptySlot) return slot;
  }
}

std::uint16_t RandomCode(std::mt19937& rng) {
  return RandomCodeWord(rng, false);
}

// A sound record of `layout` as the program makes one: New for the type, passwords and switches
// as a user sets them, `filled` places given a key or a code.
KeyDatabase RandomSoundRecord(Layout layout, std::size_t filled, std::mt19937& rng) {
  KeyDatabase db;
  // Runs first, so every field not set below keeps the value New gives that type.
  ResetToDefaults(db, TypeOf(layout, rng));
  // The password stays kEmptyCode one time in five (Uniform 0..4 equal to 0); otherwise it gets a
  // random code word. Each call draws afresh.
  auto password = [&rng] { return Uniform(rng, 0, 4) == 0 ? kEmptyCode : RandomCode(rng); };
  db.ServicePassword = password();
  db.SystemPassword = password();
  db.CommonCode = password();
  db.ConfigFlags = RandomByte(rng);
  switch (layout) {
    case Layout::Type3:
      db.HeaderCrc = RandomBcdByte(rng);  // the concierge apartment
      db.CommonCode = static_cast<std::uint16_t>(Uniform(rng, 1, 12));  // the lock-open time
      break;
    case Layout::Type4:
      // Puts one BCD byte in each half of the word; for example 0x12 low and 0x34 high give
      // 0x3412.
      db.ServicePassword = static_cast<std::uint16_t>(RandomBcdByte(rng) | (RandomBcdByte(rng) << 8));
      // Each Type4Area byte becomes, with even odds, 0xFF or a random BCD byte.
      for (auto& b : db.Type4Area) b = Uniform(rng, 0, 1) ? 0xFF : RandomBcdByte(rng);
      break;
    case Layout::Type6:
      db.LockOpenTime = static_cast<std::int8_t>(Uniform(rng, 1, 20));
      db.ConciergeApartment = Uniform(rng, 0, 199);
      db.VolumeLevel = static_cast<std::int8_t>(Uniform(rng, 1, 9));
      break;
    default:
      break;
  }
  const Places places = PlacesOf(layout);
  // Numbers every place once in one range: keys first, then codes, then special keys, with the
  // master key last. For Type6 that is 2400 + 200 + 5 = 2605.
  const std::size_t all = places.keys + places.codes + places.specialKeys + (places.masterKey ? 1 : 0);
  std::vector<std::size_t> order(all);
  for (std::size_t i = 0; i < all; ++i) order[i] = i;
  // Shuffling the indices and taking the first ones picks distinct places, so no place is written
  // twice.
  std::shuffle(order.begin(), order.end(), rng);
  // std::min caps filled at all, so a request above the place count fills every place.
  for (std::size_t n = 0; n < std::min(filled, all); ++n) {
    std::size_t place = order[n];
    if (place < places.keys) {
      db.KeyTable[place] = RandomKey(rng);
    } else if ((place -= places.keys) < places.codes) {
      db.CodeTable[place] = RandomCode(rng);
    } else if ((place -= places.codes) < places.specialKeys) {
      db.SpecialKeys[place] = RandomKey(rng);
    } else {
      db.MasterKey = RandomKey(rng);
    }
  }
  return db;
}

// Must give the same sum as RandomSoundRecord, or RandomFill's "all" case would not fill every
// place.
std::size_t PlaceCount(Layout layout) {
  const Places places = PlacesOf(layout);
  return places.keys + places.codes + places.specialKeys + (places.masterKey ? 1 : 0);
}

// How many places to fill: none, one, a few, any number, all.
std::size_t RandomFill(Layout layout, std::mt19937& rng) {
  const std::size_t all = PlaceCount(layout);
  // Each of the five cases has odds of one in five. Case 3 can itself come out as 0 or as all.
  switch (Uniform(rng, 0, 4)) {
    case 0:
      return 0;
    case 1:
      return 1;
    case 2:
      return static_cast<std::size_t>(Uniform(rng, 2, 20));
    case 3:
      return static_cast<std::size_t>(Uniform(rng, 0, static_cast<int>(all)));
    default:
      return all;
  }
}

// The image through the layout's own store: either the stored file or what a chip written from
// it holds (cut or padded with 0xFF to the chip's size).
Image StoredImage(Layout layout, KeyDatabase db, bool asChip) {
  const LayoutInfo& info = InfoOf(layout);
  // The DS1995 form has no store of its own, since its table entry's store is null. Its image
  // therefore comes from the test support's Ds1995ImageOf.
  Image image = layout == Layout::Type5Ds1995 ? Ds1995ImageOf(db) : info.store(db);
  // Without asChip the image keeps its stored length, for example 2042 bytes for Type2, so
  // recognition also sees file lengths that are not chip sizes.
  if (asChip) image.resize(ChipSize(info.chip), 0xFF);
  return image;
}

// Pairs an image with whether its record had any place set, so AccuracyTable can score filled
// images on their own.
struct Sample {
  Image image;
  bool filled;  // at least one key or code
};

Sample RandomSample(Layout layout, std::mt19937& rng) {
  const KeyDatabase db = RandomSoundRecord(layout, RandomFill(layout, rng), rng);
  bool filled = false;
  // Scanning the record itself, rather than trusting the fill count, covers a fill of 0 correctly.
  for (auto slot : db.KeyTable) filled |= slot != kEmptySlot;
  for (auto word : db.CodeTable) filled |= word != kEmptyCode;
  for (auto slot : db.SpecialKeys) filled |= slot != kEmptySlot;
  // Only the low 24 bits of MasterKey count; when all of them are set the master key is empty,
  // whatever the top byte holds.
  filled |= (db.MasterKey & 0x00FFFFFF) != 0x00FFFFFF;
  // Uniform(0, 1) == 0 makes half the samples chip images and half stored files.
  return {StoredImage(layout, db, Uniform(rng, 0, 1) == 0), filled};
}

// True when length equals any layout's chip size or stored size. The DS1995 form's stored size of
// 0 never matches here, because cuts keep at least one byte.
bool IsSomeLayoutsLength(std::size_t length) {
  for (Layout layout : kLayouts)
    if (length == ChipSize(InfoOf(layout).chip) || length == InfoOf(layout).storedSize) return true;
  return false;
}

// What a recognition said, as a column of the confusion table.
std::string Outcome(const TypeRecognition& r) {
  // The OneType case reads front(), so that verdict must leave at least one possible candidate.
  // Its layout is written as the enum number, which lets it meet the numbered columns of
  // Table::Print.
  switch (r.verdict) {
    case Verdict::OneType:
      return std::to_string(static_cast<int>(r.Possible().front()->layout));
    case Verdict::Several:
      return "несколько";
    case Verdict::Blank:
      return "чистая";
    case Verdict::None:
      return "нет";
  }
  // Reached only for a verdict outside the four cases; Print has no such column, so the count
  // would not show.
  return "?";
}

std::string RowName(Layout layout) {
  // Rows sit in a std::map keyed by this string, so they print ordered by the leading layout
  // number while that number stays one digit.
  return std::to_string(static_cast<int>(layout)) + " " + CandidateName(layout);
}

// Tallies recognitions by image kind (row) and outcome (column). total and right feed Share, which
// the test asserts on.
struct Table {
  std::map<std::string, std::map<std::string, int>> cells;
  int total = 0;
  int right = 0;
  void Add(const std::string& row, const std::string& column, bool correct) {
    ++cells[row][column];
    ++total;
    // correct adds as 0 or 1.
    right += correct;
  }
  // A percentage, or 0 for an empty table instead of dividing by zero; for example 1188 right of
  // 1200 gives 99.0.
  double Share() const { return total ? 100.0 * right / total : 0.0; }
  void Print(const char* title) const {
    std::printf("\n%s: %d of %d right (%.2f %%)\n", title, right, total, Share());
    // Only these columns print, so an outcome such as "?" counts in total but appears in no cell.
    const char* columns[] = {"0", "1", "2", "3", "4", "5", "6", "несколько", "чистая", "нет"};
    std::string line = Padded("образ \\ ответ", 50, false);
    for (const char* c : columns) line += Padded(c, 11, true);
    std::printf("%s\n", line.c_str());
    for (const auto& [row, counts] : cells) {
      line = Padded(row, 50, false);
      for (const char* c : columns) {
        const auto it = counts.find(c);
        // A column that an image row never hit prints as 0.
        line += Padded(std::to_string(it == counts.end() ? 0 : it->second), 11, true);
      }
      std::printf("%s\n", line.c_str());
    }
  }
  // Pads to `width` characters (not bytes: the names are Cyrillic).
  static std::string Padded(const std::string& text, std::size_t width, bool right) {
    std::size_t chars = 0;
    // Counts UTF-8 characters by skipping continuation bytes (10xxxxxx); "нет" is 6 bytes but 3
    // characters.
    for (unsigned char c : text) chars += (c & 0xC0) != 0x80;
    // Text at or over the width still gets one space, so adjacent columns never run together.
    const std::string pad(chars < width ? width - chars : 1, ' ');
    return right ? pad + text : text + pad;
  }
};

TEST(TypeRecognition, CandidatesAreNamedByTheSelectorTexts) {
  EXPECT_EQ(CandidateName(Layout::Type01), "ФИМ-72_R10_PL10_KESTA-G10 или ФИМ-71");
  EXPECT_EQ(CandidateName(Layout::Type2), "ТЕВ 50_51_52");
  EXPECT_EQ(CandidateName(Layout::Type3), "ФИМ-84");
  EXPECT_EQ(CandidateName(Layout::Type4), "ФИМ-86");
  EXPECT_EQ(CandidateName(Layout::Type5), "S20 (DS1996)");
  EXPECT_EQ(CandidateName(Layout::Type5Ds1995), "S20 (DS1995)");
  EXPECT_EQ(CandidateName(Layout::Type6), "ФИМ-72M");
}

TEST(TypeRecognition, EvidenceIsTheLayoutsOwnChecksInWords) {
  KeyDatabase db;
  ResetToDefaults(db, IntercomType::Fim72);
  // Puts twelve distinct keys at every seventh slot (0, 7, ... 77), varying only the middle byte.
  for (std::size_t i = 0; i < 12; ++i) db.KeyTable[i * 7] = SlotOfKey({0x12, static_cast<std::uint8_t>(i), 0x56});
  db.CodeTable[3] = 0x1234;
  db.CodeTable[50] = 0x0905;
  Image image = StoreType01Image(db);

  TypeRecognition r = RecogniseImage(image, ChipKind::Chip24C16);
  ASSERT_EQ(r.verdict, Verdict::OneType) << r.VerdictText();
  const TypeCandidate& best = r.candidates.front();
  EXPECT_EQ(best.layout, Layout::Type01);
  EXPECT_EQ(best.type, IntercomType::Fim72);
  // A sound image gives the matching candidate no findings and the full score of 100.
  EXPECT_EQ(best.noise, 0u);
  EXPECT_EQ(best.score, 100);
  EXPECT_EQ(best.evidenceText,
            "CRC заголовка верна; пароли и общий код: 3 из 3 допустимы; 100 из 100 кодов квартир допустимы, 2 задано; "
            "12 ключей; заполнитель: 40 из 40 байт FF");
  EXPECT_EQ(r.VerdictText(), "Тип: ФИМ-72_R10_PL10_KESTA-G10 или ФИМ-71");
  // Only the 24C16 layouts are tried for a 24C16, ranked after the best.
  ASSERT_EQ(r.candidates.size(), 3u);
  // The next-ranked 24C16 layout, reading the same bytes, shows at least one finding.
  EXPECT_GT(r.candidates[1].noise, 0u);

  // A code with a nibble above 0xA and a broken header CRC are findings of their own.
  image[0x738 + 2 * 7] = 0x5B;
  // Flipping one bit breaks the header CRC, so together with the bad code the Type01 candidate
  // counts two findings.
  image[7] ^= 0x01;
  r = RecogniseImage(image, ChipKind::Chip24C16);
  const TypeCandidate* type01 = nullptr;
  // The damaged image may no longer rank Type01 first, so the candidate is looked up by layout.
  for (const TypeCandidate& c : r.candidates)
    if (c.layout == Layout::Type01) type01 = &c;
  ASSERT_NE(type01, nullptr);
  EXPECT_EQ(type01->noise, 2u);
  EXPECT_NE(type01->evidenceText.find("CRC заголовка неверна"), std::string::npos) << type01->evidenceText;
  EXPECT_NE(type01->evidenceText.find("99 из 100 кодов квартир допустимы"), std::string::npos)
      << type01->evidenceText;
}

TEST(TypeRecognition, S20NamesItsFormAndCountsRecordCrcs) {
  KeyDatabase db;
  ResetToDefaults(db, IntercomType::S20);
  db.KeyTable[0] = SlotOfKey({1, 2, 3});
  db.CodeTable[0] = 0x4321;
  Image ds1996 = StoreType5Image(db);
  ds1996[624 + 4 * 10 + 3] ^= 0xFF;  // one key record's CRC broken

  // No chip kind is given here.
  const TypeRecognition r = RecogniseImage(ds1996);
  ASSERT_EQ(r.verdict, Verdict::OneType) << r.VerdictText();
  EXPECT_EQ(r.candidates.front().layout, Layout::Type5);
  EXPECT_EQ(r.VerdictText(), "Тип: S20 (DS1996)");
  // One broken record CRC is counted in the evidence, while the verdict still names a single type.
  EXPECT_NE(r.candidates.front().evidenceText.find("CRC записей верна в 1999 из 2000"), std::string::npos)
      << r.candidates.front().evidenceText;

  // The same record in the DS1995 form must give Type5Ds1995 and still the S20 type.
  const TypeRecognition r1995 = RecogniseImage(Ds1995ImageOf(db));
  ASSERT_EQ(r1995.verdict, Verdict::OneType) << r1995.VerdictText();
  EXPECT_EQ(r1995.candidates.front().layout, Layout::Type5Ds1995);
  EXPECT_EQ(r1995.candidates.front().type, IntercomType::S20);
}

TEST(TypeRecognition, BlankChipsAndImagesThatFitNoLayout) {
  for (ChipKind chip : {ChipKind::Chip24C16, ChipKind::Chip24C64, ChipKind::DS1995, ChipKind::DS1996}) {
    for (std::uint8_t fill : {std::uint8_t{0xFF}, std::uint8_t{0x00}}) {
      const Image blank(ChipSize(chip), fill);
      for (std::optional<ChipKind> given : {std::optional<ChipKind>(chip), std::optional<ChipKind>()}) {
        // Every chip size filled entirely with 0xFF or with 0x00 must be Blank, whether or not the
        // chip kind is given.
        const TypeRecognition r = RecogniseImage(blank, given);
        EXPECT_EQ(r.verdict, Verdict::Blank) << ChipName(chip) << " " << int{fill};
      }
    }
  }
  // The blank text names the fill byte.
  EXPECT_EQ(RecogniseImage(Image(2048, 0xFF)).VerdictText(), "Микросхема чистая: все байты FF");
  EXPECT_EQ(RecogniseImage(Image(8192, 0x00)).VerdictText(), "Микросхема чистая: все байты 00");

  std::mt19937 rng(7);
  Image noise(8192);
  for (auto& b : noise) b = RandomByte(rng);
  // Seeded random bytes of a chip's length must fit no layout.
  EXPECT_EQ(RecogniseImage(noise).verdict, Verdict::None);
  // An empty image gives None, not Blank.
  EXPECT_EQ(RecogniseImage({}).verdict, Verdict::None);
  // A 24C32 carries no layout.
  EXPECT_TRUE(RecogniseImage(Image(4096, 0x5A), ChipKind::Chip24C32).candidates.empty());
}

// The accuracy over seeded random images; the same every run.
TEST(TypeRecognition, AccuracyTable) {
  // A fixed seed makes every sample, damage and printed count repeat exactly.
  std::mt19937 rng(20261213);
  // With 7 layouts this gives 4200 samples. Each is read twice as sound, so the sound table gets
  // 8400 rows plus 8 blank-chip rows.
  constexpr int kPerLayout = 600;
  Table sound, filledOnly, damaged, wrongChip;
  int wrongSingleForDamaged = 0;
  int wrongSingleForWrongChip = 0;

  for (Layout layout : kLayouts) {
    const ChipKind own = InfoOf(layout).chip;
    for (int n = 0; n < kPerLayout; ++n) {
      const Sample sample = RandomSample(layout, rng);
      // Sound images, with and without the chip they came from.
      for (std::optional<ChipKind> given : {std::optional<ChipKind>(own), std::optional<ChipKind>()}) {
        const TypeRecognition r = RecogniseImage(sample.image, given);
        // Right only for a single verdict naming the sample's layout; Several or Blank on a sound
        // image counts as wrong.
        const bool right = r.verdict == Verdict::OneType && r.Possible().front()->layout == layout;
        sound.Add(RowName(layout), Outcome(r), right);
        // filledOnly leaves out records with no key or code, and only this table is held to the 99
        // % bar below.
        if (sample.filled) filledOnly.Add(RowName(layout), Outcome(r), right);
      }

      // Damaged: bytes changed, the image cut short, or both.
      Image broken = sample.image;
      // Kind 0 only flips bytes, kind 1 only cuts, and kind 2 does both.
      const int kind = Uniform(rng, 0, 2);
      if (kind != 1) {
        const int flips = Uniform(rng, 1, 8);
        for (int f = 0; f < flips; ++f) {
          const std::size_t at = static_cast<std::size_t>(Uniform(rng, 0, static_cast<int>(broken.size()) - 1));
          // XORing with 1 to 255 always changes the byte, though two flips at the same position
          // can cancel each other.
          broken[at] ^= static_cast<std::uint8_t>(Uniform(rng, 1, 255));
        }
      }
      if (kind != 0) {
        // The length runs from 1 to size − 1, so a cut always shortens the image.
        std::size_t length = static_cast<std::size_t>(Uniform(rng, 1, static_cast<int>(broken.size()) - 1));
        // Cut to another layout's own length an image can be byte for byte a sound one of that
        // layout (a FIM-86 image's first 2048 bytes are a FIM-72 image): such a cut is no damage.
        if (IsSomeLayoutsLength(length)) --length;
        broken.resize(length);
      }
      // Skips samples whose flips cancelled out, leaving the image unchanged, rather than counting
      // them as damaged.
      if (broken != sample.image) {
        // Half the damaged reads give the image's own chip kind and half give none.
        const TypeRecognition r = RecogniseImage(broken, Uniform(rng, 0, 1) ? std::optional<ChipKind>(own) : std::nullopt);
        const bool single = r.verdict == Verdict::OneType;
        const bool rightType = single && r.Possible().front()->layout == layout;
        // Several, Blank or None on a damaged image is accepted; only a single wrong type fails
        // the test.
        if (single && !rightType) {
          ++wrongSingleForDamaged;
          ADD_FAILURE() << "damaged " << RowName(layout) << " (" << broken.size() << " bytes) named "
                        << r.VerdictText() << "; " << r.candidates.front().evidenceText;
        }
        damaged.Add(RowName(layout), Outcome(r), rightType);
      }

      // The image read as another chip kind.
      if (n % 4 == 0) {
        for (ChipKind other : {ChipKind::Chip24C16, ChipKind::Chip24C64, ChipKind::DS1995, ChipKind::DS1996}) {
          if (other == own) continue;
          const TypeRecognition r = RecogniseImage(sample.image, other);
          if (r.verdict == Verdict::OneType) {
            ++wrongSingleForWrongChip;
            ADD_FAILURE() << RowName(layout) << " read as " << ChipName(other) << " named " << r.VerdictText();
          }
          // In this table only None counts as right.
          wrongChip.Add(RowName(layout) + " как " + std::string(ChipName(other)), Outcome(r),
                        r.verdict == Verdict::None);
        }
      }
    }
  }
  // Blank chips of every kind.
  for (ChipKind chip : {ChipKind::Chip24C16, ChipKind::Chip24C64, ChipKind::DS1995, ChipKind::DS1996})
    for (std::uint8_t fill : {std::uint8_t{0xFF}, std::uint8_t{0x00}}) {
      // Blank chips join the sound table and count as right only when the verdict is Blank.
      const TypeRecognition r = RecogniseImage(Image(ChipSize(chip), fill), chip);
      sound.Add("чистая " + std::string(ChipName(chip)), Outcome(r), r.verdict == Verdict::Blank);
    }

  sound.Print("Sound images (with and without the chip kind), blank chips");
  filledOnly.Print("Sound images with at least one key or code");
  damaged.Print("Damaged images (bytes changed, cut short)");
  wrongChip.Print("Images read as another chip kind");

  // Accuracy is asserted on filled images alone, while damaged and wrong-chip images must produce
  // no wrong single type at all.
  EXPECT_GE(filledOnly.Share(), 99.0);
  EXPECT_EQ(wrongSingleForDamaged, 0);
  EXPECT_EQ(wrongSingleForWrongChip, 0);
}

}  // namespace
}  // namespace kesta
