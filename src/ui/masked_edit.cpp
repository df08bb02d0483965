#include "ui/masked_edit.h"

#include <QFontMetrics>
#include <QRegularExpressionValidator>

#include "ui/qt_text.h"

namespace kesta::ui {

MaskedEdit::MaskedEdit(int positions, QWidget* parent) : QLineEdit(parent), positions_(positions) {
  setMaxLength(positions);
  setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9F]{0,%1}").arg(positions)), this));
  setReadOnly(true);
  const int digits = fontMetrics().horizontalAdvance(QString(positions, QChar('F')));
  setFixedWidth(digits + 16);
  setText(QString(positions, QChar('F')));
}

void MaskedEdit::Show(const MaskedEditModel& model) {
  const QString shown = Q(model.DisplayText());
  if (text() != shown) setText(shown);
}

QString MaskedEdit::EditMask() const {
  return QStringLiteral("!%1;1;F").arg(QString(positions_, QChar('9')));
}

}  // namespace kesta::ui
