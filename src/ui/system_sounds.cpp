/*
 * Locates a sound file: beside the program when it exists there, otherwise under ../share/kesta-px
 * from the program's folder, whether or not it exists.
 */
#include "ui/system_sounds.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace kesta::ui {

QString SoundFile(const char* name) {
  const QDir programDir(QCoreApplication::applicationDirPath());
  const QString beside = programDir.filePath(QString::fromLatin1(name));
  if (QFileInfo::exists(beside)) return beside;
  return programDir.filePath(QStringLiteral("../share/kesta-px/") + QString::fromLatin1(name));
}

}  // namespace kesta::ui
