/*
 * Builds QMessageBoxes from the core's Buttons and Icon choices and maps the user's answer back to
 * an Answer. Each button stores its Answer as an int in a dynamic property, so AnswerOf and
 * ButtonFor read the answer from the button itself rather than from Qt's standard-button codes.
 * The usual order is BuildMessageBox, then ExecMessageBox (or exec followed by AnswerOf).
 * ButtonFor works on any built box, to find the button for an answer.
 */
#include "ui/message_box.h"

#include <QAbstractButton>
#include <QPushButton>

#include "ui/qt_text.h"

namespace kesta::ui {
namespace {

constexpr const char* kAnswerProperty = "kestaAnswer";

void AddButton(QMessageBox& box, QMessageBox::StandardButton standard, const char* text, Answer answer) {
  // A standard button keeps the role Qt gives it, such as accept or reject, while its text is
  // replaced by the given caption.
  QPushButton* button = box.addButton(standard);
  button->setText(Q(text));
  button->setProperty(kAnswerProperty, static_cast<int>(answer));
}

QMessageBox::Icon QtIcon(Icon icon) {
  switch (icon) {
    case Icon::Error:
      return QMessageBox::Critical;
    case Icon::Information:
      return QMessageBox::Information;
    case Icon::None:
      return QMessageBox::NoIcon;
  }
  // This line is reached only for a value outside the enum's named cases.
  return QMessageBox::NoIcon;
}

}  // namespace

std::unique_ptr<QMessageBox> BuildMessageBox(QWidget* parent, std::string_view text, std::string_view caption,
                                             Buttons buttons, Icon icon) {
  auto box = std::make_unique<QMessageBox>(parent);
  // With no parent, the box blocks the whole application instead of one window.
  box->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
  box->setWindowTitle(Q(caption));
  box->setText(Q(text));
  // Plain text shows any markup-like characters in the message exactly as written.
  box->setTextFormat(Qt::PlainText);
  box->setIcon(QtIcon(icon));
  switch (buttons) {
    case Buttons::Ok:
      AddButton(*box, QMessageBox::Ok, "OK", Answer::Ok);
      box->setDefaultButton(QMessageBox::Ok);
      box->setEscapeButton(QMessageBox::Ok);
      break;
    case Buttons::OkCancel:
      AddButton(*box, QMessageBox::Ok, "OK", Answer::Ok);
      AddButton(*box, QMessageBox::Cancel, "Отмена", Answer::Cancel);
      box->setDefaultButton(QMessageBox::Ok);
      box->setEscapeButton(QMessageBox::Cancel);
      break;
    case Buttons::OkCancelIdentify:
      AddButton(*box, QMessageBox::Ok, "OK", Answer::Ok);
      AddButton(*box, QMessageBox::Cancel, "Отмена", Answer::Cancel);
      // The "Определить тип" button is not a standard button; like any message-box button,
      // clicking it closes the box, and its property yields Answer::Identify.
      box->addButton(Q("Определить тип"), QMessageBox::ActionRole)
          ->setProperty(kAnswerProperty, static_cast<int>(Answer::Identify));
      box->setDefaultButton(QMessageBox::Ok);
      box->setEscapeButton(QMessageBox::Cancel);
      break;
    case Buttons::YesNo:
      AddButton(*box, QMessageBox::Yes, "Да", Answer::Yes);
      AddButton(*box, QMessageBox::No, "Нет", Answer::No);
      box->setDefaultButton(QMessageBox::Yes);
      box->setEscapeButton(QMessageBox::No);
      break;
    case Buttons::YesNoCancel:
      AddButton(*box, QMessageBox::Yes, "Да", Answer::Yes);
      AddButton(*box, QMessageBox::No, "Нет", Answer::No);
      AddButton(*box, QMessageBox::Cancel, "Отмена", Answer::Cancel);
      box->setDefaultButton(QMessageBox::Yes);
      box->setEscapeButton(QMessageBox::Cancel);
      break;
  }
  return box;
}

Answer AnswerOf(const QMessageBox& box) {
  // A clicked button without the property falls through to the escape button's answer.
  if (const QAbstractButton* clicked = box.clickedButton()) {
    const QVariant answer = clicked->property(kAnswerProperty);
    if (answer.isValid()) return static_cast<Answer>(answer.toInt());
  }
  if (const QAbstractButton* escape = box.escapeButton()) {
    const QVariant answer = escape->property(kAnswerProperty);
    if (answer.isValid()) return static_cast<Answer>(answer.toInt());
  }
  // When neither the clicked button nor the escape button yields an answer, the result is Cancel.
  return Answer::Cancel;
}

Answer ExecMessageBox(QMessageBox& box) {
  box.exec();
  return AnswerOf(box);
}

QAbstractButton* ButtonFor(const QMessageBox& box, Answer answer) {
  // Returns the first button whose stored answer matches; the boxes built here have at most one
  // button per answer.
  for (QAbstractButton* button : box.buttons()) {
    const QVariant own = button->property(kAnswerProperty);
    if (own.isValid() && own.toInt() == static_cast<int>(answer)) return button;
  }
  return nullptr;
}

}  // namespace kesta::ui
