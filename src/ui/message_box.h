#pragma once
// The message boxes of the commands: exactly the text, caption, buttons and icon asked for, with
// Russian button texts.

#include <QMessageBox>
#include <memory>
#include <string_view>

#include "document/ui.h"

namespace kesta::ui {

// The window-modal box: it blocks the main window only, so the virtual adapter's panel stays
// usable while a command waits for an answer (a chip to put in, for example).
std::unique_ptr<QMessageBox> BuildMessageBox(QWidget* parent, std::string_view text, std::string_view caption,
                                             Buttons buttons, Icon icon);

// The answer a closed box gives: the button clicked, or for a box closed otherwise its escape
// answer (Cancel, No, or OK for a box with OK alone).
Answer AnswerOf(const QMessageBox& box);

// Runs the box until the user answers.
Answer ExecMessageBox(QMessageBox& box);

// The box's button for `answer`, or null when it has none (for tests and scripted answers).
QAbstractButton* ButtonFor(const QMessageBox& box, Answer answer);

}  // namespace kesta::ui
