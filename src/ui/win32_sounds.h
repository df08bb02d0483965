#pragma once
// The placing sounds on Windows: the wave files through PlaySound (winmm), the beep through
// MessageBeep; Qt Multimedia is not needed.

#include <QString>

namespace kesta::ui {

// Plays a wave file: in the background, or to its end when `wait`. False when it cannot be
// played (no such file, not a wave file, no audio device).
bool PlayWaveFile(const QString& file, bool wait = false);

}  // namespace kesta::ui
