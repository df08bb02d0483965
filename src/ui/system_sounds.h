#pragma once
// The placing sounds as the system plays them: "sound_ok.wav" and "sound_err.wav" from the
// program's folder (or the installed data folder), without holding up the window, and the
// system's beep. On Windows through PlaySound (win32_sounds.cpp), elsewhere through Qt
// Multimedia (qt_sounds.cpp); CMake builds the one of the system.

#include <QString>
#include <memory>

#include "capture/sounds.h"

namespace kesta::ui {

std::shared_ptr<SoundSink> MakeSystemSounds();

// Where a sound file is looked for: next to the program, then in the installed data folder.
QString SoundFile(const char* name);

}  // namespace kesta::ui
