/*
 * Drives the form's editing handlers through EditFixture for each intercom type and checks what
 * reaches the KeyDatabase and the form. Masked fields are typed into and then Enter is pressed,
 * and the test reads back the stored value, the field text and where focus went. Switches, spin
 * boxes and master-key fields are called through their handlers directly. Each case builds a fresh
 * fixture, so no state carries from one case to the next unless a test reuses a fixture on
 * purpose.
 */
#include <gtest/gtest.h>

#include "edit/edit_fixture.h"
#include "keydb/encodings.h"
#include "layouts/layouts.h"

namespace kesta {
namespace {

using testing::EditFixture;

// Each case pairs a field with the field that focus should reach on Enter and a pointer to the
// KeyDatabase member the field writes, so one loop covers every type. The typed "4021" must store
// 0x4021, so the digits are taken as hex nibbles and not as decimal 4021.
TEST(MaskedFields, CompleteValueIsStoredAndEnterMovesTheFocus) {
  struct Case {
    IntercomType type;
    const char* field;
    const char* next;
    // Pointer to member, read back below through f.doc.db.*c.value.
    std::uint16_t KeyDatabase::*value;
  };
  const Case cases[] = {
      {IntercomType::Fim72, "MaskEdit1", "MaskEdit3", &KeyDatabase::ServicePassword},
      {IntercomType::Fim72, "MaskEdit2", "MaskEdit3", &KeyDatabase::SystemPassword},
      {IntercomType::Fim72, "MaskEdit3", "MaskEdit1", &KeyDatabase::CommonCode},
      {IntercomType::Fim86, "MaskEdit5", "MaskEdit4", &KeyDatabase::SystemPassword},
      {IntercomType::Fim86, "MaskEdit4", "MaskEdit6", &KeyDatabase::CommonCode},
      {IntercomType::S20, "MaskEdit10", "MaskEdit8", &KeyDatabase::CommonCode},
      {IntercomType::Fim72M, "MaskEdit14", "MaskEdit15", &KeyDatabase::ServicePassword},
      {IntercomType::Fim72M, "MaskEdit16", "MaskEdit14", &KeyDatabase::CommonCode},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    EditFixture f(c.type);
    // Cleared so that the four digits are the field's whole content.
    f.ClearField(c.field);
    f.TypeField(c.field, "4021");
    EXPECT_EQ(f.doc.db.*c.value, 0x4021) << "stored at the fourth digit's key-up";
    f.FieldPress(c.field, vk::Enter);
    EXPECT_EQ(f.doc.form.focus, c.next);
    EXPECT_TRUE(f.modified);
  }
}

// Two digits leave the mask unfilled, so Enter puts back the stored 0x7394 as the text "7394" and
// changes nothing. Focus stays on MaskEdit1, unlike the filled case above, where Enter moves it.
TEST(MaskedFields, EnterWithAnUnfilledPositionShowsTheStoredValue) {
  EditFixture f(IntercomType::Fim72);
  f.ClearField("MaskEdit2");
  f.TypeField("MaskEdit2", "12");
  f.FieldPress("MaskEdit2", vk::Enter);
  EXPECT_EQ(f.doc.form.MaskEdit2.text, "7394");
  EXPECT_EQ(f.doc.db.SystemPassword, 0x7394);
  EXPECT_EQ(f.doc.form.focus, "MaskEdit1") << "the focus stays where New put it";
  // Leaving the field runs the same handling, and marks the data modified.
  f.modified = false;
  FieldExit(f.Context(), *FieldRulesOf("MaskEdit2"));
  EXPECT_TRUE(f.modified);
}

TEST(MaskedFields, TypeFourConciergeSurvivesAStoreAndALoad) {
  // On type 4 the concierge field accepts two digits with Enter and stores 0x0045, which MaskEdit2
  // above does not. The round trip through StoreType4Image and LoadType4Image shows the value
  // survives that image encoding.
  EditFixture f(IntercomType::Fim86);
  f.ClearField("MaskEdit6");
  f.TypeField("MaskEdit6", "45");
  f.FieldPress("MaskEdit6", vk::Enter);
  EXPECT_EQ(f.doc.db.ServicePassword, 0x0045);
  EXPECT_EQ(f.doc.form.focus, "MaskEdit5");
  KeyDatabase loaded;
  LoadType4Image(loaded, StoreType4Image(f.doc.db), [] { return true; });
  EXPECT_EQ(loaded.ServicePassword, 0x0045);
}

TEST(MaskedFields, TypeThreeConcierge) {
  // On type 3, one digit and Enter brings back the stored text "07". Two digits store 0x12 into
  // HeaderCrc without any Enter.
  EditFixture f(IntercomType::Fim84);
  f.ClearField("MaskEdit7");
  f.TypeField("MaskEdit7", "1");
  f.FieldPress("MaskEdit7", vk::Enter);
  EXPECT_EQ(f.doc.form.MaskEdit7.text, "07") << "one digit: the stored number again";
  f.ClearField("MaskEdit7");
  f.TypeField("MaskEdit7", "12");
  EXPECT_EQ(f.doc.db.HeaderCrc, 0x12);
}

// SwitchClick reads the checked state already set on the form and mirrors it into one ConfigFlags
// bit and into the caption. Here an unchecked CheckBox9 clears bit 0x80 and also disables
// CheckBox11.
TEST(Switches, ClickWritesTheBitAndTheCaption) {
  EditFixture f(IntercomType::S20);
  f.doc.form.CheckBox9.checked = false;
  SwitchClick(f.Context(), *SwitchSpecOf("CheckBox9"));
  EXPECT_EQ(f.doc.db.ConfigFlags & 0x80, 0);
  EXPECT_EQ(f.doc.form.CheckBox9.caption, "Сплошная организация списка");
  EXPECT_FALSE(f.doc.form.CheckBox11.enabled);
  EXPECT_TRUE(f.modified);

  f.doc.form.CheckBox16.checked = true;
  SwitchClick(f.Context(), *SwitchSpecOf("CheckBox16"));
  EXPECT_EQ(f.doc.db.ConfigFlags & 0x01, 0x01);
  EXPECT_EQ(f.doc.form.CheckBox16.caption, "Приоритет устройства - А");

  EditFixture six(IntercomType::Fim72M);
  const std::uint8_t before = six.doc.db.ConfigFlags;
  // CB70 is flipped from whatever state it starts in, and the XOR with the old flags then isolates
  // exactly the bits the click changed.
  six.doc.form.CB70.checked = !six.doc.form.CB70.checked;
  SwitchClick(six.Context(), *SwitchSpecOf("CB70"));
  EXPECT_EQ(six.doc.db.ConfigFlags ^ before, 0x40) << "only bit 6";
  EXPECT_EQ(six.doc.form.CB70.caption, six.doc.form.CB70.checked ? "EML - замок" : "ML - замок");
}

// On Fim84, CSpinEdit1 writes CommonCode but does not mark the data modified. Each of the three
// Fim72M spins does mark it, and each writes its own member.
TEST(SpinBoxes, LockTimeOfTypeThreeIsNoEditButTypeSixSpinsAre) {
  EditFixture three(IntercomType::Fim84);
  SpinChange(three.Context(), "CSpinEdit1", 5);
  EXPECT_EQ(three.doc.db.CommonCode, 5);
  EXPECT_FALSE(three.modified);

  struct Case {
    const char* spin;
    int value;
  };
  for (const Case c : {Case{"CSpinEdit2", 9}, Case{"CSpinEdit3", 150}, Case{"CSpinEdit4", 3}}) {
    // A fresh fixture per spin, so each modified flag comes from that spin alone.
    EditFixture six(IntercomType::Fim72M);
    SpinChange(six.Context(), c.spin, c.value);
    EXPECT_TRUE(six.modified) << c.spin;
  }
  EditFixture six(IntercomType::Fim72M);
  SpinChange(six.Context(), "CSpinEdit2", 9);
  SpinChange(six.Context(), "CSpinEdit3", 150);
  SpinChange(six.Context(), "CSpinEdit4", 3);
  EXPECT_EQ(six.doc.db.LockOpenTime, 9);
  EXPECT_EQ(six.doc.db.ConciergeApartment, 150);
  EXPECT_EQ(six.doc.db.VolumeLevel, 3);
}

// Edit2 belongs to Tev50 and Edit3 to Fim84. A letter key leaves both untouched, and Delete sets
// MasterKey to kEmptySlot.
TEST(MasterKeyFields, DeleteEmptiesTheMasterKey) {
  for (const char* field : {"Edit2", "Edit3"}) {
    EditFixture f(std::string(field) == "Edit2" ? IntercomType::Tev50 : IntercomType::Fim84);
    MasterKeyFieldKeyDown(f.Context(), field, 'A');
    EXPECT_FALSE(f.modified) << "other keys do nothing";
    MasterKeyFieldKeyDown(f.Context(), field, vk::Delete);
    EXPECT_EQ(f.doc.db.MasterKey, kEmptySlot);
    EXPECT_TRUE(f.modified);
  }
}

}  // namespace
}  // namespace kesta
