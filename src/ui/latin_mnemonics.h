#pragma once
// The menus' mnemonics with a Latin keyboard layout: Qt matches a mnemonic by the key's text, so
// "&Файл" answers Alt+Ф but not Alt+F. This filter maps a Latin letter (and the punctuation keys
// that carry Russian letters) to the Russian letter in the same place of the ЙЦУКЕН layout and
// acts as the mnemonic would: Alt+A opens "Файл", and in an open menu "Y" chooses "&Новый".

#include <QObject>

class QMenuBar;

namespace kesta::ui {

class LatinMnemonics final : public QObject {
 public:
  // Watches the key presses of `bar`'s window and of its menus; installed on the application.
  explicit LatinMnemonics(QMenuBar& bar);

  // The Russian letter on the key that carries `latin` in the Latin layout (lower case), or 0.
  static QChar RussianOnKey(int qtKey);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QMenuBar& bar_;
};

}  // namespace kesta::ui
