#pragma once
// Undo and redo of the shown data. A step keeps the whole record (11120 bytes) as it was, with
// the type and page that showed it and where every table's cursor and the focus were, so that
// undoing shows the page again as the user left it.

#include <array>
#include <cstddef>
#include <deque>
#include <optional>
#include <string>

#include "convert/conversions.h"
#include "keydb/key_database.h"
#include "layouts/grid_geometry.h"
#include "layouts/page_model.h"

namespace kesta {

struct Document;

inline constexpr std::array<GridModel FormModel::*, 9> kAllGrids = {
    &FormModel::SGrid1, &FormModel::SGrid2, &FormModel::SGrid3,  &FormModel::SGrid5,  &FormModel::SGrid4,
    &FormModel::SGrid6, &FormModel::StringGrid2, &FormModel::SGrid9, &FormModel::SGrid10,
};

struct ViewState {
  KeyDatabase db;
  Selection selection;
  Page activePage = Page::None;
  bool pagesVisible = false;
  std::string focus;
  std::array<Cell, kAllGrids.size()> cursors{};
};

ViewState CaptureView(const Document& doc);
// Puts every table's cursor and the focus back (after the page has been shown again).
void RestoreCursors(const ViewState& view, FormModel& form);

// The same data, whatever the two counters of placed keys and committed codes say: nothing reads
// them, and typing a value back by hand moves them on all the same.
bool SameData(const KeyDatabase& a, const KeyDatabase& b);

class UndoHistory {
 public:
  // A change was made; `before` is the state it changed. A new change forgets what was undone.
  // Changes of one entry (`group`, the digits typed into one field) are one step: a change that
  // `continues` the group of the step before adds no step of its own.
  void Record(ViewState before, const std::string& group = {}, bool continues = false);
  bool CanUndo() const { return !undo_.empty(); }
  bool CanRedo() const { return !redo_.empty(); }
  // The state to show instead of `current`, which becomes the step to redo (or undo) again.
  std::optional<ViewState> Undo(ViewState current);
  std::optional<ViewState> Redo(ViewState current);
  void Clear();

  // The oldest steps go once there are this many.
  static constexpr std::size_t kLimit = 500;

 private:
  std::deque<ViewState> undo_;
  std::deque<ViewState> redo_;
  std::string lastGroup_;
};

}  // namespace kesta
