#pragma once
// The program's pictures, drawn rather than loaded: the window icon and the tool-bar images.

#include <QIcon>

namespace kesta::ui {

enum class ToolImage { New, Open, Save, ReaderTm, ReaderRfid, Port, Exit, FindKey };

// The program: an intercom chip with a key.
QIcon AppIcon();
// A 32 × 32 tool-bar image.
QIcon ToolIcon(ToolImage image);

}  // namespace kesta::ui
