/*
 * Applies the editing rules of the masked fields from one table row per field. Key-downs mark a
 * field edited, and Enter or leaving the field either stores a complete text into its record value
 * or shows the stored value again. Some fields also store on the key itself, and key-up stores any
 * complete text. The edited marks live in EditorState.FieldEdited under the field's name, so they
 * outlast a single event. Switch clicks set or clear a ConfigFlags bit, spin boxes write their
 * record fields, and the master-key fields empty the key on Delete and set the capture target when
 * entered.
 */
#include "edit/field_editor.h"

#include <algorithm>

#include "edit/keys.h"
#include "keydb/encodings.h"

namespace kesta {
namespace {

using F = FieldValue;

// Each row gives the member, its control name, the record value, the focus target after a commit,
// then keyDownStores, keyDownStoreClears and deleteMarksEdited. Only MaskEdit1, MaskEdit14 and
// MaskEdit15 store on key-down, and only the last two end the entry after that store.
constexpr FieldRules kFields[] = {
    // Types 0 and 1.
    {&FormModel::MaskEdit1, "MaskEdit1", F::ServicePassword, "MaskEdit3", true, false, true},
    {&FormModel::MaskEdit2, "MaskEdit2", F::SystemPassword, "MaskEdit3", false, false, true},
    {&FormModel::MaskEdit3, "MaskEdit3", F::CommonCode, "MaskEdit1", false, false, true},
    // Type 3: the concierge apartment; Enter keeps the focus, Delete is no edit.
    {&FormModel::MaskEdit7, "MaskEdit7", F::ConciergeTwoDigits, "", false, false, false},
    // Type 4.
    {&FormModel::MaskEdit6, "MaskEdit6", F::ConciergeType4, "MaskEdit5", false, false, true},
    {&FormModel::MaskEdit5, "MaskEdit5", F::SystemPassword, "MaskEdit4", false, false, true},
    {&FormModel::MaskEdit4, "MaskEdit4", F::CommonCode, "MaskEdit6", false, false, true},
    // Type 5, DS1996 and DS1995 pages.
    {&FormModel::MaskEdit8, "MaskEdit8", F::ServicePassword, "MaskEdit9", false, false, true},
    {&FormModel::MaskEdit9, "MaskEdit9", F::SystemPassword, "MaskEdit10", false, false, true},
    {&FormModel::MaskEdit10, "MaskEdit10", F::CommonCode, "MaskEdit8", false, false, true},
    {&FormModel::MaskEdit11, "MaskEdit11", F::ServicePassword, "MaskEdit12", false, false, true},
    {&FormModel::MaskEdit12, "MaskEdit12", F::SystemPassword, "MaskEdit13", false, false, true},
    {&FormModel::MaskEdit13, "MaskEdit13", F::CommonCode, "MaskEdit11", false, false, true},
    // Type 6.
    {&FormModel::MaskEdit14, "MaskEdit14", F::ServicePassword, "MaskEdit15", true, true, true},
    {&FormModel::MaskEdit15, "MaskEdit15", F::SystemPassword, "MaskEdit16", true, true, true},
    {&FormModel::MaskEdit16, "MaskEdit16", F::CommonCode, "MaskEdit14", false, false, true},
};

// Stores the field's complete text into its value.
void Store(const EditContext& context, const FieldRules& rules) {
  // A text that does not parse leaves the record value unchanged, so an incomplete field stores
  // nothing.
  const std::string& text = (context.form.*rules.field).text;
  KeyDatabase& db = context.db;
  switch (rules.value) {
    case F::ServicePassword:
      if (const auto code = ParseCodeText(text)) db.ServicePassword = *code;
      break;
    case F::SystemPassword:
      if (const auto code = ParseCodeText(text)) db.SystemPassword = *code;
      break;
    case F::CommonCode:
      if (const auto code = ParseCodeText(text)) db.CommonCode = *code;
      break;
    case F::ConciergeTwoDigits:
      if (const auto number = ParseTwoDigits(text)) db.HeaderCrc = *number;
      break;
    case F::ConciergeType4:
      // The high byte 0x00 keeps the number readable after a store and a load of the image.
      if (const auto number = ParseTwoDigits(text)) db.ServicePassword = *number;
      break;
  }
}

// Shows the stored value again.
void Restore(const EditContext& context, const FieldRules& rules) {
  const KeyDatabase& db = context.db;
  MaskedEditModel& field = context.form.*rules.field;
  switch (rules.value) {
    case F::ServicePassword:
      field.SetText(CodeText(db.ServicePassword));
      break;
    case F::SystemPassword:
      field.SetText(CodeText(db.SystemPassword));
      break;
    case F::CommonCode:
      field.SetText(CodeText(db.CommonCode));
      break;
    case F::ConciergeTwoDigits:
      field.SetText(TwoDigitText(db.HeaderCrc));
      break;
    case F::ConciergeType4:
      field.SetText(TwoDigitText(static_cast<std::uint8_t>(db.ServicePassword & 0xFF)));
      break;
  }
}

bool& EditedOf(const EditContext& context, const FieldRules& rules) {
  // operator[] creates a false mark the first time a field is seen, so every field starts as not
  // edited.
  return context.state.FieldEdited[std::string(rules.name)];
}

const SwitchSpec* FindSwitch(std::span<const SwitchSpec> specs, std::string_view box) {
  for (const SwitchSpec& switchRow : specs)
    if (switchRow.name == box) return &switchRow;
  return nullptr;
}

}  // namespace

const FieldRules* FieldRulesOf(std::string_view field) {
  for (const FieldRules& rules : kFields)
    if (rules.name == field) return &rules;
  return nullptr;
}

void FieldKeyDown(const EditContext& context, const FieldRules& rules, int key) {
  // Modifiers return before the data-modified mark is set, so Shift or Ctrl alone never asks for a
  // save; every other key sets it, Esc included.
  if (vk::IsModifier(key)) return;
  context.dataModified = true;
  bool& edited = EditedOf(context, rules);
  const MaskedEditModel& field = context.form.*rules.field;
  if (key == vk::Escape) {
    // Esc drops what was typed since the last commit.
    if (edited) context.state.status = kEntryDropped;
    Restore(context, rules);
    edited = false;
    return;
  }
  // Enter without an edit falls through and does nothing, since Enter is neither a digit nor
  // Delete.
  if (key == vk::Enter && edited) {
    if (!field.Complete()) {
      Restore(context, rules);
      // The message follows the mask's width: a two-position field asks for two digits, any other
      // field for four.
      context.state.status = field.positions == 2 ? kTwoDigitsUnfinished : kFourDigitsUnfinished;
    } else {
      Store(context, rules);
      // The focus moves only after a successful store; a refused entry keeps it in the field.
      if (!rules.next.empty()) context.form.focus = std::string(rules.next);
    }
    edited = false;
    return;
  }
  // For the type 3 field Delete is no edit, so it neither opens an entry nor stores on key-down.
  if (vk::IsDigit(key) || (key == vk::Delete && rules.deleteMarksEdited)) {
    edited = true;
    // Delete empties the field after this step: the entry stays open, so that Enter or leaving
    // the field shows the stored value again rather than an empty field over a kept value.
    if (rules.keyDownStores && key != vk::Delete && field.Complete()) {
      Store(context, rules);
      // For the type 6 password fields a key-down store also ends the entry, so a later Enter has
      // nothing to commit.
      if (rules.keyDownStoreClears) edited = false;
    }
  }
}

void FieldKeyUp(const EditContext& context, const FieldRules& rules, int key) {
  // Stores on every key-up that leaves a complete text, whatever the edited mark or keyDownStores
  // say; here Delete counts even for the type 3 field.
  if ((vk::IsDigit(key) || key == vk::Delete) && (context.form.*rules.field).Complete()) Store(context, rules);
}

void FieldExit(const EditContext& context, const FieldRules& rules) {
  // Leaving a field runs the Enter rule: a complete edit is stored and the focus moved, an
  // incomplete one is replaced by the stored value, and the data-modified mark is set.
  FieldKeyDown(context, rules, vk::Enter);
}

const SwitchSpec* SwitchSpecOf(std::string_view box) {
  // The type 4 switch is checked first, then the type tables in order. The first row with the
  // box's name wins, and an unknown name gives null.
  if (box == kType4Switch.name) return &kType4Switch;
  for (std::span<const SwitchSpec> specs :
       {std::span<const SwitchSpec>(kType01Switches), std::span<const SwitchSpec>(kType3Switches),
        std::span<const SwitchSpec>(kType5Switches), std::span<const SwitchSpec>(kType5Ds1995Switches),
        std::span<const SwitchSpec>(kType6Switches)})
    if (const SwitchSpec* switchRow = FindSwitch(specs, box)) return switchRow;
  return nullptr;
}

void SwitchClick(const EditContext& context, const SwitchSpec& switchRow) {
  SwitchModel& box = context.form.*switchRow.box;
  // The box is read as the click left it: checked sets the row's mask bit in ConfigFlags,
  // unchecked clears it, and the other bits stay as they are.
  if (box.checked)
    context.db.ConfigFlags = static_cast<std::uint8_t>(context.db.ConfigFlags | switchRow.mask);
  else
    context.db.ConfigFlags = static_cast<std::uint8_t>(context.db.ConfigFlags & ~switchRow.mask);
  context.dataModified = true;
  box.caption = std::string(switchRow.ClickCaption(box.checked));
  // The list organisation decides whether the sound switch can be used.
  if (switchRow.box == &FormModel::CheckBox9) context.form.CheckBox11.enabled = box.checked;
  if (switchRow.box == &FormModel::CheckBox1) context.form.CheckBox2.enabled = box.checked;
}

void SpinChange(const EditContext& context, std::string_view spin, int value) {
  KeyDatabase& db = context.db;
  // Unknown spin names are ignored; CSpinEdit1 is the only one that leaves the data-modified mark
  // untouched.
  if (spin == "CSpinEdit1") {
    context.form.CSpinEdit1.value = value;
    db.CommonCode = static_cast<std::uint16_t>(value);  // the lock-open time; no save prompt for it
  } else if (spin == "CSpinEdit2") {
    context.form.CSpinEdit2.value = value;
    db.LockOpenTime = static_cast<std::int8_t>(value);
    context.dataModified = true;
  } else if (spin == "CSpinEdit3") {
    context.form.CSpinEdit3.value = value;
    db.ConciergeApartment = value;
    context.dataModified = true;
  } else if (spin == "CSpinEdit4") {
    context.form.CSpinEdit4.value = value;
    db.VolumeLevel = static_cast<std::int8_t>(value);
    context.dataModified = true;
  }
}

void MasterKeyFieldKeyDown(const EditContext& context, std::string_view field, int key) {
  // Only Delete acts, and any field name other than Edit2 is treated as Edit3.
  if (key != vk::Delete) return;
  TextModel& text = field == "Edit2" ? context.form.Edit2 : context.form.Edit3;
  text.text = "FF FF FF";
  context.db.MasterKey = kEmptySlot;
  context.dataModified = true;
}

void MasterKeyFieldEnter(const EditContext& context, std::string_view field) {
  // Edit2 sets the general capture target to 2 and Edit3 sets the type 3 target to 1, so a read
  // key goes into the master key; other names change nothing.
  if (field == "Edit2") context.state.CaptureTarget = 2;
  if (field == "Edit3") context.state.Type3CaptureTarget = 1;
}

}  // namespace kesta
