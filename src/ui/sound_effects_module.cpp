// The placing sounds on Qt Multimedia, in a module of their own: the window loads it, and with it
// Qt Multimedia and the desktop's audio libraries, the first time it sounds rather than at start.

#include <QCoreApplication>
#include <QSoundEffect>
#include <QString>
#include <QUrl>
#include <map>

#include "ui/sound_effects_module.h"

extern "C" KESTA_SOUNDS_EXPORT void kesta_play_sound_file(const char* path) {
  // One effect a file, kept (and taken down) with the application.
  static std::map<QString, QSoundEffect*> effects;
  const QString file = QString::fromUtf8(path);
  QSoundEffect*& effect = effects[file];
  if (!effect) {
    effect = new QSoundEffect(QCoreApplication::instance());
    effect->setSource(QUrl::fromLocalFile(file));
  }
  effect->play();
}
