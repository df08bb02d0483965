#include "ui/translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace kesta::ui {

bool LoadRussianQtTranslation(QTranslator& translator) {
  return translator.load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath));
}

bool InstallRussianTranslation(QCoreApplication& app) {
  // Dates, numbers and the file types' names of the standard dialogs follow the default locale.
  QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
  auto* translator = new QTranslator(&app);
  if (!LoadRussianQtTranslation(*translator)) {
    delete translator;
    return false;
  }
  return QCoreApplication::installTranslator(translator);
}

}  // namespace kesta::ui
