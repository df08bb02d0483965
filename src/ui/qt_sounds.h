#pragma once
// The placing sounds on Qt Multimedia: "sound_ok.wav" and "sound_err.wav" from the program's
// folder (or the installed data folder), played without holding up the window, and the desktop's
// beep. Qt Multimedia lives in a module loaded on the first sound (see sound_effects_module.h);
// without it the sounds become beeps.

#include <QString>

#include "capture/sounds.h"

namespace kesta::ui {

class QtSoundSink final : public SoundSink {
 public:
  void Play(Sound sound) override;

  // Where a sound file is looked for: next to the program, then in the installed data folder.
  static QString SoundFile(const char* name);
  // The sound module's player; null when it cannot be loaded. Loaded once, on first use.
  using PlayFile = void (*)(const char* path);
  static PlayFile Player();
};

}  // namespace kesta::ui
