// The message boxes: text, caption, Russian buttons, icon, and the answer of the button clicked.

#include "ui/message_box.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QTimer>

namespace kesta::ui {
namespace {

// Tests the message box helpers: BuildMessageBox sets text, caption, icon, modality and button
// set. ButtonFor finds the button for an Answer, AnswerOf reads back the answer of a box, and
// ExecMessageBox runs the box modally. ButtonTexts collects a box's button captions and sorts
// them, so the checks do not depend on the order the platform style lays the buttons out in.
QStringList ButtonTexts(const QMessageBox& box) {
  QStringList texts;
  for (const QAbstractButton* button : box.buttons()) texts << button->text();
  texts.sort();
  return texts;
}

TEST(MessageBox, CarriesTheTextCaptionAndIconAsked) {
  QWidget window;
  auto box = BuildMessageBox(&window, "Ошибка связи при чтении микросхемы", "Ошибка", Buttons::Ok, Icon::Error);
  EXPECT_EQ(box->text(), QString::fromUtf8("Ошибка связи при чтении микросхемы"));
  EXPECT_EQ(box->windowTitle(), QString::fromUtf8("Ошибка"));
  EXPECT_EQ(box->icon(), QMessageBox::Critical);
  // Boxes are window-modal: they block only the window they belong to.
  EXPECT_EQ(box->windowModality(), Qt::WindowModal);
  EXPECT_EQ(BuildMessageBox(&window, "x", "Информация", Buttons::Ok, Icon::Information)->icon(),
            QMessageBox::Information);
  // An empty caption with Icon::None gives QMessageBox::NoIcon.
  EXPECT_EQ(BuildMessageBox(&window, "x", "", Buttons::YesNo, Icon::None)->icon(), QMessageBox::NoIcon);
}

TEST(MessageBox, HasTheRussianButtonsOfEachKind) {
  QWidget window;
  EXPECT_EQ(ButtonTexts(*BuildMessageBox(&window, "t", "c", Buttons::Ok, Icon::None)), QStringList({"OK"}));
  EXPECT_EQ(ButtonTexts(*BuildMessageBox(&window, "t", "c", Buttons::OkCancel, Icon::None)),
            QStringList({"OK", QString::fromUtf8("Отмена")}));
  EXPECT_EQ(ButtonTexts(*BuildMessageBox(&window, "t", "c", Buttons::YesNo, Icon::None)),
            QStringList({QString::fromUtf8("Да"), QString::fromUtf8("Нет")}));
  EXPECT_EQ(ButtonTexts(*BuildMessageBox(&window, "t", "c", Buttons::YesNoCancel, Icon::None)),
            QStringList({QString::fromUtf8("Да"), QString::fromUtf8("Нет"), QString::fromUtf8("Отмена")}));
}

TEST(MessageBox, AnswersWithTheButtonClicked) {
  QWidget window;
  for (Answer answer : {Answer::Yes, Answer::No, Answer::Cancel}) {
    auto box =
        BuildMessageBox(&window, "Данные были изменены. Сохранить?", "Сообщение", Buttons::YesNoCancel, Icon::None);
    box->show();
    // Clicking the button found for each answer closes the box, and AnswerOf then reports that
    // same answer.
    ButtonFor(*box, answer)->click();
    EXPECT_EQ(AnswerOf(*box), answer);
    EXPECT_FALSE(box->isVisible());
  }
}

TEST(MessageBox, ClosedWithoutAButtonItGivesItsEscapeAnswer) {
  QWidget window;
  // A box closed without any click gives its escape answer: No for YesNo, Cancel for OkCancel, and
  // Ok for a box whose only button is OK.
  EXPECT_EQ(AnswerOf(*BuildMessageBox(&window, "t", "c", Buttons::YesNo, Icon::None)), Answer::No);
  EXPECT_EQ(AnswerOf(*BuildMessageBox(&window, "t", "c", Buttons::OkCancel, Icon::None)), Answer::Cancel);
  EXPECT_EQ(AnswerOf(*BuildMessageBox(&window, "t", "c", Buttons::Ok, Icon::None)), Answer::Ok);
}

TEST(MessageBox, ExecReturnsOnceAButtonIsClicked) {
  QWidget window;
  window.show();
  auto box = BuildMessageBox(&window, "Вставьте микросхему для записи", "Сообщение", Buttons::OkCancel, Icon::None);
  // A zero-delay shot clicks OK from inside the event loop that ExecMessageBox runs, so the call
  // returns Ok instead of blocking the test.
  QTimer::singleShot(0, box.get(), [&box] { ButtonFor(*box, Answer::Ok)->click(); });
  EXPECT_EQ(ExecMessageBox(*box), Answer::Ok);
}

}  // namespace
}  // namespace kesta::ui
