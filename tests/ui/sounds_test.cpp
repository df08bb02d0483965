// The placing sounds on the desktop: the wave files sit next to the program.

#include <gtest/gtest.h>

#include <QFileInfo>

#ifndef _WIN32
#include "ui/qt_sounds.h"
#endif
#include "ui/system_sounds.h"

namespace kesta::ui::testing {
namespace {

TEST(SystemSounds, TheWaveFilesAreFoundNextToTheProgram) {
  for (const char* name : {kSoundOkFile, kSoundErrorFile}) {
    const QFileInfo file(SoundFile(name));
    EXPECT_TRUE(file.isFile()) << file.filePath().toStdString();
    EXPECT_GT(file.size(), 44) << "more than a wave header";
  }
}

#ifndef _WIN32
// Qt Multimedia lives in a module beside the program, loaded on the first sound: it is there, and
// it loads.
TEST(QtSounds, TheSoundModuleLoadsFromBesideTheProgram) {
  EXPECT_NE(QtSoundSink::Player(), nullptr);
}
#endif

}  // namespace
}  // namespace kesta::ui::testing
