#pragma once
// The placing sounds on Qt Multimedia (everywhere but Windows). Qt Multimedia lives in a module
// loaded on the first sound (see sound_effects_module.h); without it the sounds become beeps.

#include "ui/system_sounds.h"

namespace kesta::ui {

class QtSoundSink final : public SoundSink {
 public:
  void Play(Sound sound) override;

  // The sound module's player; null when it cannot be loaded. Loaded once, on first use.
  using PlayFile = void (*)(const char* path);
  static PlayFile Player();
};

}  // namespace kesta::ui
