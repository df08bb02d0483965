#pragma once
// The entry of the sound module (sound_effects_module.cpp): plays a wave file without waiting.

#define KESTA_SOUNDS_EXPORT __attribute__((visibility("default")))

extern "C" KESTA_SOUNDS_EXPORT void kesta_play_sound_file(const char* path);

// The module's file name without its suffix, beside the program or in <prefix>/lib/kesta-px.
inline constexpr const char* kSoundModuleName = "kesta-px-sounds";
