#include "ui/latin_mnemonics.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>

namespace kesta::ui {
namespace {

// The mnemonic letter of a caption ("Пр&авка" → 'а'), lower case; 0 when it has none.
QChar MnemonicOf(const QString& caption) {
  for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
    if (caption[i] != QLatin1Char('&')) continue;
    if (caption[i + 1] != QLatin1Char('&')) return caption[i + 1].toLower();
    ++i;
  }
  return {};
}

QAction* ActionWithMnemonic(const QList<QAction*>& actions, QChar letter) {
  for (QAction* action : actions)
    if (action->isVisible() && !action->isSeparator() && MnemonicOf(action->text()) == letter) return action;
  return nullptr;
}

}  // namespace

LatinMnemonics::LatinMnemonics(QMenuBar& bar) : QObject(&bar), bar_(bar) { qApp->installEventFilter(this); }

QChar LatinMnemonics::RussianOnKey(int qtKey) {
  // ЙЦУКЕН over QWERTY, letter by letter.
  static const QString letters = QString::fromUtf8("фисвуапршолдьтщзйкыегмцчня");  // A..Z
  if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return letters[qtKey - Qt::Key_A];
  switch (qtKey) {
    case Qt::Key_BracketLeft: return QChar(u'х');
    case Qt::Key_BracketRight: return QChar(u'ъ');
    case Qt::Key_Semicolon: return QChar(u'ж');
    case Qt::Key_Apostrophe: return QChar(u'э');
    case Qt::Key_Comma: return QChar(u'б');
    case Qt::Key_Period: return QChar(u'ю');
    case Qt::Key_QuoteLeft: return QChar(u'ё');
    default: return {};
  }
}

bool LatinMnemonics::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  // Only keys whose text is Latin: with the Russian layout Qt's own mnemonics answer.
  const QString text = key->text();
  if (!text.isEmpty() && text[0].script() == QChar::Script_Cyrillic) return false;
  const QChar letter = RussianOnKey(key->key());
  if (letter.isNull()) return false;
  const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;

  // In an open menu of the bar, the letter alone chooses its item.
  if (auto* menu = qobject_cast<QMenu*>(watched); menu && modifiers == Qt::NoModifier) {
    QWidget* owner = bar_.window();
    if (!menu->isVisible() || !owner || menu->parentWidget() == nullptr) return false;
    QAction* item = ActionWithMnemonic(menu->actions(), letter);
    if (!item || !item->isEnabled()) return false;
    if (item->menu()) {
      // Opened as the menu's own key opens a submenu: with its first item chosen.
      menu->setActiveAction(item);
      QKeyEvent open(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
      QCoreApplication::sendEvent(menu, &open);
    } else {
      menu->close();
      bar_.setActiveAction(nullptr);
      item->trigger();
    }
    return true;
  }

  // Alt and the letter, anywhere in the bar's window: the menu of the bar.
  auto* widget = qobject_cast<QWidget*>(watched);
  if (modifiers != Qt::AltModifier || !widget || widget->window() != bar_.window()) return false;
  QAction* item = ActionWithMnemonic(bar_.actions(), letter);
  if (!item || !item->isEnabled()) return false;
  if (item->menu())
    bar_.setActiveAction(item);
  else
    item->trigger();
  return true;
}

}  // namespace kesta::ui
