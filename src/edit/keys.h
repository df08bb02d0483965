#pragma once
// Virtual-key codes, as the editors receive them from the window.

namespace kesta::vk {

inline constexpr int Clear = 0x0C;  // keypad 5 without Num Lock
inline constexpr int Enter = 0x0D;
inline constexpr int Escape = 0x1B;
inline constexpr int Space = 0x20;
inline constexpr int End = 0x23;
inline constexpr int Home = 0x24;
inline constexpr int Left = 0x25;
inline constexpr int Up = 0x26;
inline constexpr int Right = 0x27;
inline constexpr int Down = 0x28;
inline constexpr int Delete = 0x2E;
inline constexpr int Shift = 0x10;
inline constexpr int Control = 0x11;
inline constexpr int Alt = 0x12;
inline constexpr int CapsLock = 0x14;
inline constexpr int Digit0 = 0x30;   // 0x30..0x39
inline constexpr int LetterA = 0x41;  // 0x41..0x5A
inline constexpr int Numpad0 = 0x60;  // 0x60..0x69

constexpr bool IsDigit(int key) {
  return (key >= 0x30 && key <= 0x39) || (key >= 0x60 && key <= 0x69);
}
constexpr bool IsHexDigit(int key) {
  return IsDigit(key) || (key >= 0x41 && key <= 0x46);
}
constexpr bool IsNavigation(int key) {
  return key == Up || key == Down || key == Left || key == Right || key == Home || key == End;
}

// Shift, Ctrl, Alt and Caps Lock only change what other keys type: no keystroke of an entry.
constexpr bool IsModifier(int key) { return key == Shift || key == Control || key == Alt || key == CapsLock; }

// The character a key types into a cell or field, if it types one.
constexpr char CharOf(int key) {
  if (key >= 0x30 && key <= 0x39) return static_cast<char>(key);
  if (key >= 0x60 && key <= 0x69) return static_cast<char>('0' + key - 0x60);
  if (key >= 0x41 && key <= 0x5A) return static_cast<char>(key);
  if (key == Space) return ' ';
  return 0;
}

}  // namespace kesta::vk
