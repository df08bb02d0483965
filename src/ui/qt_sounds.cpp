#include "ui/qt_sounds.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QSoundEffect>
#include <QUrl>

namespace kesta::ui {

QtSoundSink::QtSoundSink() = default;
QtSoundSink::~QtSoundSink() = default;

QString QtSoundSink::SoundFile(const char* name) {
  const QDir programDir(QCoreApplication::applicationDirPath());
  const QString beside = programDir.filePath(QString::fromLatin1(name));
  if (QFileInfo::exists(beside)) return beside;
  return programDir.filePath(QStringLiteral("../share/kesta-px/") + QString::fromLatin1(name));
}

QSoundEffect& QtSoundSink::Effect(std::unique_ptr<QSoundEffect>& effect, const char* file) {
  if (!effect) {
    effect = std::make_unique<QSoundEffect>();
    effect->setSource(QUrl::fromLocalFile(SoundFile(file)));
  }
  return *effect;
}

void QtSoundSink::Play(Sound sound) {
  switch (sound) {
    case Sound::Ok:
      Effect(ok_, kSoundOkFile).play();
      break;
    case Sound::Error:
      Effect(error_, kSoundErrorFile).play();
      break;
    case Sound::Beep:
      QApplication::beep();
      break;
  }
}

}  // namespace kesta::ui
