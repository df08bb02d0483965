#include "ui/translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace kesta::ui {

bool LoadRussianQtTranslation(QTranslator& translator) {
  const QLocale russian(QLocale::Russian, QLocale::Russia);
  // Qt's own folder, else "translations" beside the program, where the Windows build lays them.
  for (const QString& folder : {QLibraryInfo::path(QLibraryInfo::TranslationsPath),
                                QCoreApplication::applicationDirPath() + QStringLiteral("/translations")}) {
    if (translator.load(russian, QStringLiteral("qtbase"), QStringLiteral("_"), folder)) return true;
  }
  return false;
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
