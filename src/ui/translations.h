#pragma once
// The Russian texts of Qt's own dialogs and buttons (qtbase_ru), when the system has them, and
// Russian as the default locale (month names, file types).

class QCoreApplication;
class QTranslator;

namespace kesta::ui {

// Loads Qt's own Russian texts into `translator`; false when the system has none.
bool LoadRussianQtTranslation(QTranslator& translator);

// True when the translation was found and installed.
bool InstallRussianTranslation(QCoreApplication& app);

}  // namespace kesta::ui
