/*
 * Finds the local HTML guide by trying candidate paths relative to the program's folder, then the
 * source-tree path built in. It returns the first candidate that is an existing file. GuideUrl
 * wraps the result as a file URL.
 */
#include "ui/guide.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringList>

#ifndef KESTA_SOURCE_GUIDE
#define KESTA_SOURCE_GUIDE ""
#endif

namespace kesta::ui {

QString GuideFile(const QString& programDir) {
  const QDir dir(programDir);
  const QStringList candidates = {
      QDir::cleanPath(dir.filePath(QStringLiteral("../share/doc/kesta-px/ru/index.html"))),
      QDir::cleanPath(dir.filePath(QStringLiteral("../doc/ru/index.html"))),
      QString::fromUtf8(KESTA_SOURCE_GUIDE),
  };
  // An empty candidate, such as the build-time path when no macro was set, is skipped. When
  // nothing exists, the first candidate, the Linux install path, is returned.
  for (const QString& candidate : candidates)
    if (!candidate.isEmpty() && QFileInfo(candidate).isFile()) return candidate;
  return candidates.front();
}

QUrl GuideUrl() {
  return QUrl::fromLocalFile(GuideFile(QCoreApplication::applicationDirPath()));
}

}  // namespace kesta::ui
