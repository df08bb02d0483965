/*
 * Plays the OK and error sounds through a play function resolved from a sound module loaded at run
 * time, and beeps when the module or the function is missing. The module is searched for once, on
 * the first sound that has a file.
 */
#include "ui/qt_sounds.h"

#include <QApplication>
#include <QDir>
#include <QLibrary>

#include "ui/sound_effects_module.h"

namespace kesta::ui {

QtSoundSink::PlayFile QtSoundSink::Player() {
  // The function-local static runs this search once per process. The first folder whose library
  // loads ends the search, even if the symbol cannot be resolved there.
  static const PlayFile player = [] () -> PlayFile {
    const QDir programDir(QCoreApplication::applicationDirPath());
    for (const QString& folder : {programDir.path(), programDir.filePath(QStringLiteral("../lib/kesta-px"))}) {
      QLibrary module(QDir(folder).filePath(QString::fromLatin1(kSoundModuleName)));
      if (module.load()) return reinterpret_cast<PlayFile>(module.resolve("kesta_play_sound_file"));
    }
    return nullptr;
  }();
  return player;
}

void QtSoundSink::Play(Sound sound) {
  // Any other Sound value has no file and becomes a beep, and the module is not loaded for it.
  const char* file = sound == Sound::Ok ? kSoundOkFile : sound == Sound::Error ? kSoundErrorFile : nullptr;
  const PlayFile play = file ? Player() : nullptr;
  if (!play) {
    QApplication::beep();
    return;
  }
  play(SoundFile(file).toUtf8().constData());
}

std::shared_ptr<SoundSink> MakeSystemSounds() { return std::make_shared<QtSoundSink>(); }

}  // namespace kesta::ui
