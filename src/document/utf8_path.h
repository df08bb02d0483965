#pragma once
// File names travel through the program as UTF-8 text (the tool's arguments, the window's
// dialogs, the messages). A path made from a plain string takes the system's narrow encoding,
// which on Windows is the ANSI code page and loses Cyrillic letters; these two go through UTF-8
// on every system.

#include <filesystem>
#include <string>
#include <string_view>

namespace kesta {

inline std::filesystem::path PathFromUtf8(std::string_view text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

inline std::string Utf8OfPath(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace kesta
