#pragma once
// A page of one type, shown and ready for key events, with the sounds recorded.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/document.h"
#include "capture/place_key.h"
#include "edit/field_editor.h"
#include "edit/grid_editor.h"
#include "edit/keys.h"

namespace kesta::testing {

class RecordedSounds : public SoundSink {
 public:
  void Play(Sound sound) override { played.push_back(sound); }
  std::vector<Sound> played;
};

class EditFixture {
 public:
  explicit EditFixture(IntercomType type, bool ds1995 = false) {
    doc.selection = {type, ds1995};
    NewDocument(doc);
    modified = false;
  }

  EditContext Context() {
    return {doc.db, doc.form, state, doc.selection.type, doc.selection.s20OnDs1995, modified, true, &sounds};
  }

  // Puts the table's cursor on a cell, as a click does.
  void Click(const std::string& grid, int column, int row) {
    const GridRules& rules = *GridRulesOf(grid);
    GridSelectCell(Context(), rules, {column, row});
    GridModel& model = doc.form.*rules.geometry->grid;
    model.cursorColumn = column;
    model.cursorRow = row;
  }
  // One key pressed and released in a table.
  void Press(const std::string& grid, int key) {
    const GridRules& rules = *GridRulesOf(grid);
    GridKey(Context(), rules, key, KeyPhase::Down);
    GridKey(Context(), rules, key, KeyPhase::Up);
  }
  // Characters typed into a table, each as its key.
  void Type(const std::string& grid, const std::string& text) {
    for (char c : text) Press(grid, static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - 32 : c));
  }
  // A masked field: a digit fills the next free position (as the mask does), then the key events.
  void TypeField(const std::string& name, const std::string& digits) {
    const FieldRules& rules = *FieldRulesOf(name);
    MaskedEditModel& field = doc.form.*rules.field;
    for (char c : digits) {
      FieldKeyDown(Context(), rules, c);
      const auto free = field.text.find(' ');
      if (free != std::string::npos) field.text[free] = c;
      FieldKeyUp(Context(), rules, c);
    }
  }
  void ClearField(const std::string& name) {
    MaskedEditModel& field = doc.form.*FieldRulesOf(name)->field;
    field.text.assign(static_cast<std::size_t>(field.positions), ' ');
  }
  void FieldPress(const std::string& name, int key) {
    FieldKeyDown(Context(), *FieldRulesOf(name), key);
    FieldKeyUp(Context(), *FieldRulesOf(name), key);
  }
  const GridModel& Grid(const std::string& grid) { return doc.form.*GridRulesOf(grid)->geometry->grid; }
  Cell Cursor(const std::string& grid) { return {Grid(grid).cursorColumn, Grid(grid).cursorRow}; }

  Document doc;
  EditorState state;
  bool modified = false;
  RecordedSounds sounds;
};

}  // namespace kesta::testing
