/*
 * Each conversion calls the Windows function twice, first with no buffer to learn the length and
 * then to fill a string of exactly that length. ErrorText builds on Utf8 to turn a system error
 * code into a readable message.
 */
#pragma once
// The program's texts are UTF-8; the Windows API's wide calls take UTF-16.

#include <windows.h>

#include <string>
#include <string_view>

namespace kesta::win32 {

inline std::wstring Wide(std::string_view utf8) {
  if (utf8.empty()) return {};
  // With a null buffer and size 0 the call returns only the number of UTF-16 units needed.
  const int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), size);
  return wide;
}

inline std::string Utf8(std::wstring_view wide) {
  if (wide.empty()) return {};
  const int size =
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), size, nullptr, nullptr);
  return utf8;
}

// The system's text for an error code, in UTF-8.
inline std::string ErrorText(DWORD error) {
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
      reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  // When FormatMessageW finds no text, `text` stays null and `length` is 0, so the message is
  // empty.
  std::wstring message(text ? text : L"", length);
  if (text) LocalFree(text);
  // The system's messages end in a line break, which this strips along with trailing spaces.
  while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' '))
    message.pop_back();
  // An unknown code still yields something to show, such as "error 1234".
  return message.empty() ? "error " + std::to_string(error) : Utf8(message);
}

}  // namespace kesta::win32
