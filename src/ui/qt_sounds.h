#pragma once
// The placing sounds on Qt Multimedia: "sound_ok.wav" and "sound_err.wav" from the program's
// folder (or the installed data folder), played without holding up the window, and the desktop's
// beep.

#include <QString>
#include <memory>

#include "capture/sounds.h"

class QSoundEffect;

namespace kesta::ui {

class QtSoundSink final : public SoundSink {
 public:
  QtSoundSink();
  ~QtSoundSink() override;

  void Play(Sound sound) override;

  // Where a sound file is looked for: next to the program, then in the installed data folder.
  static QString SoundFile(const char* name);

 private:
  // The effects are made on first use, so that a window that never sounds never opens audio.
  QSoundEffect& Effect(std::unique_ptr<QSoundEffect>& effect, const char* file);

  std::unique_ptr<QSoundEffect> ok_;
  std::unique_ptr<QSoundEffect> error_;
};

}  // namespace kesta::ui
