/*
 * Tests FindKey, which looks for a 3-byte key in a document's key table, master key and special
 * keys. It returns the places in page order, each with a text and, for table cells, the grid cell
 * that shows the key. It also tests ParseTypedKey and KeyBytesText, which turn typed text into key
 * bytes and back.
 */
#include "capture/find_key.h"

#include <gtest/gtest.h>

#include "document/document.h"

namespace kesta {
namespace {

// Stored low byte first, while the text shows the bytes from the last one to the first.
constexpr KeyBytes kKey{0x0C, 0x0B, 0x0A};  // shown as "0A 0B 0C"

std::vector<std::string> Texts(const std::vector<KeyPlace>& places) {
  std::vector<std::string> texts;
  for (const KeyPlace& place : places) texts.push_back(KeyPlaceText(place));
  return texts;
}

// Returns an empty new document of the given type, optionally on the DS1995 form.
Document NewOf(IntercomType type, bool ds1995 = false) {
  Document doc;
  doc.selection = {type, ds1995};
  NewDocument(doc);
  return doc;
}

TEST(FindKey, ListsEveryPlaceOfEachTypeInPageOrder) {
  struct Case {
    IntercomType type;
    bool ds1995;
    std::vector<int> slots;    // KeyTable slots that hold the key
    bool master;               // MasterKey holds it
    std::vector<int> special;  // SpecialKeys that hold it
    std::vector<std::string> expected;
  };
  // Places are listed in page order, not in the order the slots were set. For Fim72, slot 5 is
  // apartment 0, key 6, and slot 74 = 12·6 + 2 is apartment 12, key 3. Slots a type does not show,
  // such as 700 for Fim72 or 1200 for Fim86, are not listed.
  const Case cases[] = {
      {IntercomType::Fim72, false, {74, 5, 700}, false, {}, {"кв. 0, ключ 6", "кв. 12, ключ 3"}},
      {IntercomType::Fim71, false, {599}, true, {0}, {"кв. 99, ключ 6"}},
      {IntercomType::Tev50, false, {56, 669}, true, {1}, {"ключ 57", "ключ 670", "мастер-ключ", "ключ охраны 2"}},
      {IntercomType::Fim84, false, {127, 480}, true, {}, {"кв. 5, ключ 8", "мастер-ключ"}},
      {IntercomType::Fim86, false, {1199, 1200}, false, {}, {"кв. 199, ключ 6"}},
      {IntercomType::S20, false, {1200, 6, 1800}, false, {}, {"кв. 1, ключ 1", "строка 201, ключ 1"}},
      {IntercomType::S20, true, {424, 425}, false, {}, {"кв. 106, ключ 1"}},
      {IntercomType::Fim72M,
       false,
       {944, 1200, 2399},
       true,
       {2},
       {"кв. 57, ключ 9", "кв. 100, ключ 1", "кв. 199, ключ 12", "системный ключ 3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(SelectorText(c.type)) + (c.ds1995 ? " DS1995" : ""));
    Document doc = NewOf(c.type, c.ds1995);
    EXPECT_TRUE(FindKey(doc.db, c.type, c.ds1995, kKey).empty());
    for (int slot : c.slots) doc.db.KeyTable[static_cast<std::size_t>(slot)] = SlotOfKey(kKey);
    // The top byte of the master key is set to 0 to show that only bytes b0 to b2 are compared.
    if (c.master) doc.db.MasterKey = WithKeyBytes(0x00000000, kKey);  // only b0..b2 count
    for (int i : c.special) doc.db.SpecialKeys[static_cast<std::size_t>(i)] = SlotOfKey(kKey);
    const std::vector<KeyPlace> places = FindKey(doc.db, c.type, c.ds1995, kKey);
    EXPECT_EQ(Texts(places), c.expected);
    // A place names the cell that shows the key.
    for (const KeyPlace& place : places) {
      if (place.kind != KeyPlaceKind::TableCell) continue;
      // The pages are filled so that the named cell's text can be read back.
      ShowSelectedPage(doc);
      EXPECT_EQ((doc.form.*place.grid->grid).Cell(place.cell.column, place.cell.row), "0A 0B 0C");
    }
    // A key that differs only in its first byte is not found.
    EXPECT_TRUE(FindKey(doc.db, c.type, c.ds1995, {0x0D, 0x0B, 0x0A}).empty());
  }
}

TEST(FindKey, TheEmptyMarkIsNoKey) {
  const Document doc = NewOf(IntercomType::Fim72M);
  // FF FF FF is the empty mark, so searching for it finds nothing even in a blank document.
  EXPECT_TRUE(FindKey(doc.db, IntercomType::Fim72M, false, {0xFF, 0xFF, 0xFF}).empty());
}

TEST(FindKey, TypedKeysAreSixHexDigitsWithOptionalBlanks) {
  EXPECT_EQ(ParseTypedKey("0A0B0C"), kKey);
  EXPECT_EQ(ParseTypedKey("0a 0b 0c"), kKey);
  EXPECT_EQ(ParseTypedKey(" 0A 0B 0C "), kKey);
  // Parsing fails on too few or too many digits, on a character that is not hex, and on separators
  // other than blanks.
  for (const char* bad : {"", "0A0B0", "0A0B0C0", "0G0B0C", "0A-0B-0C"}) EXPECT_EQ(ParseTypedKey(bad), std::nullopt) << bad;
  EXPECT_EQ(KeyBytesText(kKey), "0A 0B 0C");
}

}  // namespace
}  // namespace kesta
