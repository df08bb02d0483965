// The placing sounds through PlaySound: the program's wave files play; what is not a wave file
// does not, and says so.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "ui/system_sounds.h"
#include "ui/win32_sounds.h"

namespace kesta::ui::testing {
namespace {

TEST(PlaySound, TheProgramsWaveFilesPlayToTheirEnd) {
  for (const char* name : {kSoundOkFile, kSoundErrorFile}) {
    EXPECT_TRUE(PlayWaveFile(SoundFile(name), true)) << name;
  }
}

TEST(PlaySound, AMissingOrBrokenFileIsNotPlayed) {
  QTemporaryDir dir;
  const QString text = dir.filePath(QStringLiteral("не-звук.wav"));
  QFile file(text);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("RIFF but not a wave at all");
  file.close();
  EXPECT_FALSE(PlayWaveFile(text, true));
  EXPECT_FALSE(PlayWaveFile(dir.filePath(QStringLiteral("нет-такого.wav")), true));
}

}  // namespace
}  // namespace kesta::ui::testing
