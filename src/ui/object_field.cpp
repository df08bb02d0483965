/*
 * Tints a line edit and swaps its tool tip for a reason. The usual tip is kept in a property, so
 * clearing the mark restores it.
 */
#include "ui/object_field.h"

#include <QLineEdit>
#include <QVariant>

namespace kesta::ui {
namespace {

constexpr const char* kUsualHint = "usualToolTip";

}  // namespace

void MarkDoubtfulObject(QLineEdit& field, const QString& why) {
  const bool marked = field.property("doubtful").toBool();
  // A repeat of the same reason, or a clear of an unmarked field, returns early and leaves the
  // saved tip untouched.
  if (!why.isEmpty() && field.toolTip() == why) return;
  if (why.isEmpty() && !marked) return;
  if (!marked) field.setProperty(kUsualHint, field.toolTip());
  field.setProperty("doubtful", !why.isEmpty());
  field.setStyleSheet(why.isEmpty() ? QString() : QStringLiteral("QLineEdit { background: #ffd98a; }"));
  field.setToolTip(why.isEmpty() ? field.property(kUsualHint).toString() : why);
}

}  // namespace kesta::ui
