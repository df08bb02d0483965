#pragma once
// "Справка" → "Руководство" (F1): where the guide's web page is for a program in `programDir`.

#include <QString>
#include <QUrl>

namespace kesta::ui {

// The first that exists of: the installed page on Linux (../share/doc/kesta-px/ru/index.html,
// which the build lays out the same way beside its bin folder), the installed page on Windows
// (../doc/ru/index.html), the guide's source in the source tree the program was built from.
// The last of them when none exists.
QString GuideFile(const QString& programDir);

// The guide of this program, for the desktop to open.
QUrl GuideUrl();

}  // namespace kesta::ui
