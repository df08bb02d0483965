#pragma once
// The entry of the sound module (sound_effects_module.cpp): plays a wave file without waiting.
// Where modules are not used (Windows) it is linked into the window and called directly.

#if defined(KESTA_SOUNDS_MODULE)
#define KESTA_SOUNDS_EXPORT __attribute__((visibility("default")))
#else
#define KESTA_SOUNDS_EXPORT
#endif

extern "C" KESTA_SOUNDS_EXPORT void kesta_play_sound_file(const char* path);

// The module's file name without its suffix, beside the program or in <prefix>/lib/kesta-px.
inline constexpr const char* kSoundModuleName = "kesta-px-sounds";
