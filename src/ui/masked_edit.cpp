/*
 * Implements a digits-only line edit whose text mirrors a MaskedEditModel. Show copies the model's
 * text into the edit. TypeDigit and ClearAll change only the model and the caret, so the caller
 * must call Show afterwards for the change to appear. The focus and mouse handlers work together
 * to send a click that enters the field, or lands past its last position, to the model's first
 * open position.
 */
#include "ui/masked_edit.h"

#include <QFocusEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <utility>

#include "ui/qt_text.h"

namespace kesta::ui {

MaskedEdit::MaskedEdit(int positions, QWidget* parent) : QLineEdit(parent), positions_(positions) {
  setMaxLength(positions);
  setContextMenuPolicy(Qt::NoContextMenu);
  setAcceptDrops(false);
  setDragEnabled(false);
  // The width fits `positions` 'F' characters plus 16 pixels of frame; four positions, for
  // example, reserve room for "FFFF".
  const int digits = fontMetrics().horizontalAdvance(QString(positions, QChar('F')));
  setFixedWidth(digits + 16);
  setText(QString(positions, QChar('F')));
}

void MaskedEdit::Show(const MaskedEditModel& model) {
  firstOpen_ = model.FirstOpenPosition();
  const QString shown = Q(model.DisplayText());
  // An unchanged text is left alone so that any selection survives. setText moves the caret, so
  // the caret is saved and put back.
  if (text() == shown) return;
  const int caret = cursorPosition();
  setText(shown);
  setCursorPosition(caret);
}

void MaskedEdit::TypeDigit(MaskedEditModel& model, char digit) {
  std::size_t position = static_cast<std::size_t>(hasSelectedText() ? selectionStart() : cursorPosition());
  // A caret behind the last position types into the first blank. With no blank, find returns npos
  // and the digit is dropped.
  if (position >= model.text.size()) position = model.text.find(' ');
  if (position == std::string::npos) return;
  model.text[position] = digit;
  deselect();
  setCursorPosition(static_cast<int>(position) + 1);
}

void MaskedEdit::ClearAll(MaskedEditModel& model) {
  model.text.assign(static_cast<std::size_t>(model.positions), ' ');
  deselect();
  setCursorPosition(0);
}

void MaskedEdit::focusInEvent(QFocusEvent* event) {
  enteredByClick_ = event->reason() == Qt::MouseFocusReason;
  QLineEdit::focusInEvent(event);
}

void MaskedEdit::mousePressEvent(QMouseEvent* event) {
  QLineEdit::mousePressEvent(event);
  if (event->button() != Qt::LeftButton) return;
  if (std::exchange(enteredByClick_, false) || cursorPosition() >= positions_) {
    deselect();
    setCursorPosition(firstOpen_);
  }
}

QString MaskedEdit::EditMask() const {
  return QStringLiteral("!%1;1;F").arg(QString(positions_, QChar('9')));
}

}  // namespace kesta::ui
