#pragma once
// The editing rules of the masked fields (passwords, codes, two-digit numbers), the switches, the
// spin boxes and the master-key fields, on the page model.

#include <string_view>

#include "edit/editor_state.h"
#include "edit/grid_editor.h"
#include "layouts/page_fill.h"

namespace kesta {

enum class FieldValue {
  ServicePassword,
  SystemPassword,
  CommonCode,
  ConciergeTwoDigits,  // type 3: HeaderCrc holds the concierge apartment
  ConciergeType4,      // type 4: the low byte of ServicePassword
};

struct FieldRules {
  MaskedEditModel FormModel::*field;
  std::string_view name;
  FieldValue value;
  std::string_view next;    // where Enter moves the focus after a commit; empty: it stays
  bool keyDownStores;       // the key-down of a digit or Delete also stores a complete value
  bool keyDownStoreClears;  // ... and then clears FieldEdited
  bool deleteMarksEdited;   // Delete counts as an edit (all but the type 3 field)
};

const FieldRules* FieldRulesOf(std::string_view field);

inline constexpr const char* kFourDigitsUnfinished = "Значение не записано: нужно четыре цифры";
inline constexpr const char* kTwoDigitsUnfinished = "Значение не записано: нужно две цифры";

void FieldKeyDown(const EditContext& context, const FieldRules& rules, int key);
void FieldKeyUp(const EditContext& context, const FieldRules& rules, int key);
void FieldExit(const EditContext& context, const FieldRules& rules);

// A switch clicked (or set to another state by a show): its bit, its caption, the data modified.
void SwitchClick(const EditContext& context, const SwitchSpec& switchRow);
const SwitchSpec* SwitchSpecOf(std::string_view box);

// Spin boxes by name ("CSpinEdit1".."CSpinEdit4"): the value is stored in its field.
void SpinChange(const EditContext& context, std::string_view spin, int value);

// Edit2 (type 2) and Edit3 (type 3): Delete empties the master key; they take the focus as the
// capture target.
void MasterKeyFieldKeyDown(const EditContext& context, std::string_view field, int key);
void MasterKeyFieldEnter(const EditContext& context, std::string_view field);

}  // namespace kesta
