// kesta-px: the programmer's window.

#include <QApplication>
#include <QScreen>
#include <QStyle>

#include "ui/about_box.h"
#include "ui/app_icons.h"
#include "ui/form1.h"
#include "ui/translations.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("kesta-px"));
  QApplication::setApplicationVersion(QString::fromLatin1(kesta::ui::FileVersion()));
  QApplication::setDesktopFileName(QStringLiteral("kesta-px"));
  QApplication::setWindowIcon(kesta::ui::AppIcon());
  kesta::ui::InstallRussianTranslation(app);

  kesta::ui::TForm1 form;
  if (const QScreen* screen = QApplication::primaryScreen(); screen && !form.RestoredGeometry())
    form.setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, form.size(), screen->availableGeometry()));
  form.show();
  return QApplication::exec();
}
