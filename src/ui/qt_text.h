#pragma once
// The program's texts are UTF-8 in the core; the widgets take QString.

#include <QString>
#include <string>
#include <string_view>

namespace kesta::ui {

inline QString Q(std::string_view utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

inline std::string U8(const QString& text) {
  return text.toStdString();
}

}  // namespace kesta::ui
