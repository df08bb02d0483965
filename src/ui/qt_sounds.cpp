// The placing sounds on Qt Multimedia, and the desktop's beep.

#include <QApplication>
#include <QSoundEffect>
#include <QUrl>

#include <memory>

#include "ui/system_sounds.h"

namespace kesta::ui {
namespace {

class QtSoundSink final : public SoundSink {
 public:
  QtSoundSink();
  ~QtSoundSink() override;

  void Play(Sound sound) override;

 private:
  // The effects are made on first use, so that a window that never sounds never opens audio.
  QSoundEffect& Effect(std::unique_ptr<QSoundEffect>& effect, const char* file);

  std::unique_ptr<QSoundEffect> ok_;
  std::unique_ptr<QSoundEffect> error_;
};

QtSoundSink::QtSoundSink() = default;
QtSoundSink::~QtSoundSink() = default;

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

}  // namespace

std::shared_ptr<SoundSink> MakeSystemSounds() { return std::make_shared<QtSoundSink>(); }

}  // namespace kesta::ui
