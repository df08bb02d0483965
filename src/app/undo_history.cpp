/*
 * Captures and restores what the document shows, and keeps two bounded stacks of these snapshots
 * for undo and redo. CaptureView copies the database, the selection, the page and each grid's
 * cursor in kAllGrids order, and RestoreCursors writes the cursors back in that same order, so
 * both depend on the one array. Record pushes the state from before a change and empties redo.
 * Undo and Redo each move the given current state onto the opposite stack and return the top of
 * their own.
 */
#include "app/undo_history.h"

#include "document/document.h"

namespace kesta {

ViewState CaptureView(const Document& doc) {
  ViewState view;
  view.db = doc.db;
  view.selection = doc.selection;
  view.activePage = doc.form.activePage;
  view.pagesVisible = doc.form.pagesVisible;
  view.focus = doc.form.focus;
  // Index i ties each cursor to the grid at the same position of kAllGrids, which is the order
  // RestoreCursors reads them back in.
  for (std::size_t i = 0; i < kAllGrids.size(); ++i) {
    const GridModel& grid = doc.form.*kAllGrids[i];
    view.cursors[i] = {grid.cursorColumn, grid.cursorRow};
  }
  return view;
}

void RestoreCursors(const ViewState& view, FormModel& form) {
  for (std::size_t i = 0; i < kAllGrids.size(); ++i) {
    GridModel& grid = form.*kAllGrids[i];
    grid.cursorColumn = view.cursors[i].column;
    grid.cursorRow = view.cursors[i].row;
  }
  form.focus = view.focus;
}

bool SameData(const KeyDatabase& a, const KeyDatabase& b) {
  // The copy takes b's two counters, so the defaulted comparison skips only those fields; equal
  // tables with KeyCounter 3 and 4 still count as the same data.
  KeyDatabase counted = a;
  counted.KeyCounter = b.KeyCounter;
  counted.CodeCounter = b.CodeCounter;
  return counted == b;
}

void UndoHistory::Record(ViewState before, const std::string& group, bool continues) {
  redo_.clear();
  // Redo is emptied first even when no step is added. A first change of group "x" pushes a step,
  // and a later one with `continues` and group "x" returns here, so one undo goes back before both
  // changes. An empty group never merges.
  if (continues && !group.empty() && group == lastGroup_ && !undo_.empty()) return;
  lastGroup_ = group;
  undo_.push_back(std::move(before));
  // With kLimit 500, the 501st step pushes out the oldest one.
  if (undo_.size() > kLimit) undo_.pop_front();
}

std::optional<ViewState> UndoHistory::Undo(ViewState current) {
  if (undo_.empty()) return std::nullopt;
  // Forgetting the group means a change made after an undo starts a new step instead of merging
  // into a group that is no longer on top.
  lastGroup_.clear();
  ViewState previous = std::move(undo_.back());
  undo_.pop_back();
  redo_.push_back(std::move(current));
  return previous;
}

std::optional<ViewState> UndoHistory::Redo(ViewState current) {
  if (redo_.empty()) return std::nullopt;
  lastGroup_.clear();
  ViewState next = std::move(redo_.back());
  redo_.pop_back();
  undo_.push_back(std::move(current));
  return next;
}

void UndoHistory::Clear() {
  lastGroup_.clear();
  undo_.clear();
  redo_.clear();
}

}  // namespace kesta
