/*
 * Windows sound sink: the ok and error sounds play their wave files through PlayWaveFile without
 * waiting, and the beep goes to MessageBeep.
 */
#include "ui/win32_sounds.h"

#include <windows.h>
#include <mmsystem.h>

#include <string>

#include "ui/system_sounds.h"

namespace kesta::ui {
namespace {

class Win32SoundSink final : public SoundSink {
 public:
  void Play(Sound sound) override {
    switch (sound) {
      case Sound::Ok:
        PlayWaveFile(SoundFile(kSoundOkFile));
        break;
      case Sound::Error:
        PlayWaveFile(SoundFile(kSoundErrorFile));
        break;
      case Sound::Beep:
        MessageBeep(MB_OK);
        break;
    }
  }
};

}  // namespace

bool PlayWaveFile(const QString& file, bool wait) {
  // PlaySoundW takes a wide path. SND_SYNC returns only after the sound ends; SND_ASYNC returns at
  // once.
  const std::wstring path = file.toStdWString();
  // SND_NODEFAULT: a missing file stays silent instead of the system's default sound.
  const DWORD how = SND_FILENAME | SND_NODEFAULT | (wait ? SND_SYNC : SND_ASYNC);
  return PlaySoundW(path.c_str(), nullptr, how) != FALSE;
}

std::shared_ptr<SoundSink> MakeSystemSounds() { return std::make_shared<Win32SoundSink>(); }

}  // namespace kesta::ui
