#pragma once
// The "Объект:" field of the status bar, marked while the data read look like another object's.

#include <QString>

class QLineEdit;

namespace kesta::ui {

// `why` empty: the field as usual; otherwise it is tinted and its hint says why.
void MarkDoubtfulObject(QLineEdit& field, const QString& why);

}  // namespace kesta::ui
