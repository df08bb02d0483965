#pragma once
// What the editors remember between events besides the record: the entries being typed, the cell
// selected last, the fields edited, and where a read or typed key goes.

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "capture/sounds.h"
#include "keydb/intercom_type.h"
#include "keydb/key_database.h"
#include "layouts/grid_geometry.h"
#include "layouts/page_model.h"

namespace kesta {

struct EditorState {
  // Pages 2 and 7: 0 the key list SGrid2, 2 the master key Edit2 (page 2) or the system keys
  // SGrid10 (page 7), 3 the guard keys SGrid3, 1 the apartment table SGrid9.
  std::uint8_t CaptureTarget = 0;
  // Page 3: 0 the grid SGrid5, 1 the master key Edit3.
  std::uint8_t Type3CaptureTarget = 0;

  // A new cell value is being typed, per table.
  std::map<std::string, bool> EntryInProgress;
  // The cell of an apartment table selected last, and the mark that the table has just received
  // the focus (shared by the apartment tables of all pages).
  std::optional<Cell> lastSelected;
  bool justEntered = false;
  // A digit or Delete was pressed in the field since its last commit, per masked edit.
  std::map<std::string, bool> FieldEdited;

  // What the last step did or why it refused, for the status bar; the window takes it.
  std::string status;

  // New data shown (New, Open, a type change, a chip read, undo): nothing typed before survives.
  void DropEntries() {
    EntryInProgress.clear();
    FieldEdited.clear();
    lastSelected.reset();
  }
};

// Everything an editing rule or a key placing works on.
struct EditContext {
  KeyDatabase& db;
  FormModel& form;
  EditorState& state;
  IntercomType type;
  bool s20OnDs1995;
  bool& dataModified;
  bool soundEnabled;
  SoundSink* sounds;  // may be null

  void Sound(kesta::Sound sound) const {
    if (soundEnabled && sounds) sounds->Play(sound);
  }
};

}  // namespace kesta
