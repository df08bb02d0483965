#pragma once
// The three sounds of key placing: "sound_ok.wav" (placed at the cursor), "sound_err.wav" (the
// key is there already) and the default beep (placed elsewhere, or into a single key field).

namespace kesta {

enum class Sound { Ok, Error, Beep };

class SoundSink {
 public:
  virtual ~SoundSink() = default;
  virtual void Play(Sound sound) = 0;
};

inline constexpr const char* kSoundOkFile = "sound_ok.wav";
inline constexpr const char* kSoundErrorFile = "sound_err.wav";

}  // namespace kesta
