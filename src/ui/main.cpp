// kesta-px: the programmer's window.

#include <QApplication>
#include <QScreen>
#include <QStyle>
#include <cstring>
#include <iostream>

#include "kesta_version.h"
#include "ui/about_box.h"
#include "ui/app_icons.h"
#include "ui/form1.h"
#include "ui/translations.h"

// --help and --version answer on the terminal, before any window or display is needed.
constexpr const char* kHelp =
    "Использование: kesta-px [ПАРАМЕТРЫ Qt]\n"
    "\n"
    "Окно программатора KESTA-PX09: чтение, правка и запись баз ключей домофонов\n"
    "в микросхемах 24C16, 24C32, 24C64, DS1995 и DS1996.\n"
    "\n"
    "  --help       эта справка\n"
    "  --version    версия программы\n";

// Only a lone argument is checked: with any other option beside it, "--help" or "--version" is not
// answered here and the whole list goes to QApplication.
int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    std::cout << kHelp;
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::cout << "kesta-px " << KESTA_VERSION << "\n";
    return 0;
  }
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("kesta-px"));
  QApplication::setApplicationVersion(QString::fromLatin1(kesta::ui::FileVersion()));
  QApplication::setDesktopFileName(QStringLiteral("kesta-px"));
  QApplication::setWindowIcon(kesta::ui::AppIcon());
  kesta::ui::InstallRussianTranslation(app);

  kesta::ui::TForm1 form;
  // The window is centred on the primary screen's free area only when a screen exists and
  // RestoredGeometry() is false; otherwise the window keeps the placement it already has.
  if (const QScreen* screen = QApplication::primaryScreen(); screen && !form.RestoredGeometry())
    form.setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, form.size(), screen->availableGeometry()));
  form.show();
  // exec runs the event loop, and its return value becomes the process's exit code.
  return QApplication::exec();
}
