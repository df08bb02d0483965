/*
 * Translates Qt key codes into the editors' virtual-key codes. Digit, letter and F-key ranges are
 * shifted by offset, other keys are listed one by one, and any unlisted key gives 0.
 */
#include "ui/virtual_keys.h"

#include <QKeyEvent>

#include "edit/keys.h"

namespace kesta::ui {

int VirtualKeyOf(int qtKey, bool keypad) {
  // Qt's digit, letter and F-key codes run contiguously, so offsets carry over. Key_7 gives Digit0
  // + 7, or Numpad0 + 7 on the keypad; Key_F5 gives 0x70 + 4.
  if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return (keypad ? vk::Numpad0 : vk::Digit0) + (qtKey - Qt::Key_0);
  if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return vk::LetterA + (qtKey - Qt::Key_A);
  if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F12) return 0x70 + (qtKey - Qt::Key_F1);
  switch (qtKey) {
    case Qt::Key_Backspace:
      return 0x08;
    case Qt::Key_Tab:
    // Shift+Tab arrives as Backtab and gets Tab's code.
    case Qt::Key_Backtab:
      return 0x09;
    case Qt::Key_Clear:
      return vk::Clear;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return vk::Enter;
    case Qt::Key_Shift:
      return 0x10;
    case Qt::Key_Control:
      return 0x11;
    case Qt::Key_Alt:
      return 0x12;
    case Qt::Key_CapsLock:
      return 0x14;
    case Qt::Key_Escape:
      return vk::Escape;
    case Qt::Key_Space:
      return vk::Space;
    case Qt::Key_PageUp:
      return 0x21;
    case Qt::Key_PageDown:
      return 0x22;
    case Qt::Key_End:
      return vk::End;
    case Qt::Key_Home:
      return vk::Home;
    case Qt::Key_Left:
      return vk::Left;
    case Qt::Key_Up:
      return vk::Up;
    case Qt::Key_Right:
      return vk::Right;
    case Qt::Key_Down:
      return vk::Down;
    case Qt::Key_Insert:
      return 0x2D;
    case Qt::Key_Delete:
      return vk::Delete;
    default:
      return 0;
  }
}

int VirtualKeyOf(const QKeyEvent& event) {
  // Only the keypad modifier tells a numpad digit from a top-row one.
  return VirtualKeyOf(event.key(), event.modifiers().testFlag(Qt::KeypadModifier));
}

}  // namespace kesta::ui
