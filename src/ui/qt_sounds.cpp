#include "ui/qt_sounds.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

#include "ui/sound_effects_module.h"

namespace kesta::ui {

QString QtSoundSink::SoundFile(const char* name) {
  const QDir programDir(QCoreApplication::applicationDirPath());
  const QString beside = programDir.filePath(QString::fromLatin1(name));
  if (QFileInfo::exists(beside)) return beside;
  return programDir.filePath(QStringLiteral("../share/kesta-px/") + QString::fromLatin1(name));
}

QtSoundSink::PlayFile QtSoundSink::Player() {
#if defined(KESTA_SOUNDS_MODULE)
  static const PlayFile player = [] () -> PlayFile {
    const QDir programDir(QCoreApplication::applicationDirPath());
    for (const QString& folder : {programDir.path(), programDir.filePath(QStringLiteral("../lib/kesta-px"))}) {
      QLibrary module(QDir(folder).filePath(QString::fromLatin1(kSoundModuleName)));
      if (module.load()) return reinterpret_cast<PlayFile>(module.resolve("kesta_play_sound_file"));
    }
    return nullptr;
  }();
  return player;
#else
  return kesta_play_sound_file;
#endif
}

void QtSoundSink::Play(Sound sound) {
  const char* file = sound == Sound::Ok ? kSoundOkFile : sound == Sound::Error ? kSoundErrorFile : nullptr;
  const PlayFile play = file ? Player() : nullptr;
  if (!play) {
    QApplication::beep();
    return;
  }
  play(SoundFile(file).toUtf8().constData());
}

}  // namespace kesta::ui
