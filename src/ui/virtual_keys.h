#pragma once
// The window's key events as the editors receive them: Qt's key codes mapped to virtual-key codes
// (digits 0x30.., keypad digits 0x60.., letters 0x41.., Enter, Delete, Clear, the arrows ...).

class QKeyEvent;

namespace kesta::ui {

// The virtual-key code of a key event; 0 for a key the editors have no code for.
int VirtualKeyOf(const QKeyEvent& event);

// The same for a key and its modifiers.
int VirtualKeyOf(int qtKey, bool keypad);

}  // namespace kesta::ui
