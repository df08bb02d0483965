#include "text/utf8_text.h"

#include <clocale>
#include <cstdint>
#include <vector>

#ifndef _WIN32
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#endif

namespace kesta {
namespace {

// The length of the well-formed UTF-8 sequence at the start of `text`, or 0.
std::size_t SequenceLength(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  const std::uint8_t lead = byte(0);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  std::uint8_t low = 0x80, high = 0xBF;  // the allowed range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // overlong
    if (lead == 0xED) high = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;   // overlong
    if (lead == 0xF4) high = 0x8F;  // past U+10FFFF
  } else {
    return 0;
  }
  if (text.size() < length || byte(1) < low || byte(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i)
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  return length;
}

bool AllAscii(std::string_view text) {
  for (const char c : text)
    if (static_cast<std::uint8_t>(c) >= 0x80) return false;
  return true;
}

#ifndef _WIN32
// `text` from the locale's encoding to UTF-8; none when the locale is UTF-8 already, or the
// conversion is not known or fails.
std::optional<std::string> FromLocaleEncoding(std::string_view text) {
  // The environment's encoding (LC_ALL, LC_CTYPE, LANG), without changing the program's locale.
  const locale_t environment = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
  if (environment == static_cast<locale_t>(nullptr)) return std::nullopt;
  const std::string codeset = nl_langinfo_l(CODESET, environment);
  freelocale(environment);
  if (codeset.empty() || codeset == "UTF-8") return std::nullopt;
  iconv_t convert = iconv_open("UTF-8", codeset.c_str());
  if (convert == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string in(text);
  std::vector<char> out(in.size() * 4 + 4);
  char* from = in.data();
  std::size_t fromLeft = in.size();
  char* to = out.data();
  std::size_t toLeft = out.size();
  const std::size_t done = iconv(convert, &from, &fromLeft, &to, &toLeft);
  iconv_close(convert);
  if (done == static_cast<std::size_t>(-1) || fromLeft != 0) return std::nullopt;
  return std::string(out.data(), out.size() - toLeft);
}
#endif

}  // namespace

bool IsUtf8(std::string_view text) {
  while (!text.empty()) {
    const std::size_t length = SequenceLength(text);
    if (length == 0) return false;
    text.remove_prefix(length);
  }
  return true;
}

std::string RepairedUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    const std::size_t length = SequenceLength(text);
    if (length == 0) {
      out += "\xEF\xBF\xBD";
      text.remove_prefix(1);
    } else {
      out.append(text.substr(0, length));
      text.remove_prefix(length);
    }
  }
  return out;
}

std::string Utf8OfTerminalText(std::string_view text, bool* repaired) {
  if (repaired) *repaired = false;
  if (AllAscii(text)) return std::string(text);
#ifndef _WIN32
  // The arguments of Windows come from the wide API, in UTF-8 already.
  if (auto converted = FromLocaleEncoding(text); converted && IsUtf8(*converted)) return *converted;
#endif
  if (IsUtf8(text)) return std::string(text);
  if (repaired) *repaired = true;
  return RepairedUtf8(text);
}

}  // namespace kesta
