#include "history/search_fold.h"

namespace kesta::history {
namespace {

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else {  // only two-byte letters are ever changed
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

char32_t Folded(char32_t c) {
  if (c >= U'A' && c <= U'Z') return c + 0x20;
  if (c == U'Ё' || c == U'ё') return U'е';
  if (c >= U'А' && c <= U'Я') return c + 0x20;
  if (c >= 0x400 && c <= 0x40F) return c + 0x50;  // Ѐ..Џ
  return c;
}

}  // namespace

std::string FoldForSearch(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) {
      out += static_cast<char>(Folded(byte));
      ++i;
      continue;
    }
    // Two-byte sequences hold every letter folded here; longer ones and stray bytes stay as they are.
    if ((byte & 0xE0) == 0xC0 && i + 1 < text.size() && (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80) {
      const char32_t c = (char32_t{byte & 0x1Fu} << 6) | (static_cast<unsigned char>(text[i + 1]) & 0x3Fu);
      const char32_t f = Folded(c);
      if (f != c) {
        AppendUtf8(out, f);
      } else {
        out.append(text.substr(i, 2));
      }
      i += 2;
      continue;
    }
    out += text[i++];
  }
  return out;
}

std::string SearchTextOf(std::string_view label, std::string_view filePath, std::string_view port,
                         std::string_view message) {
  // Fields apart, so that a search never matches across two of them.
  std::string text = FoldForSearch(label);
  for (const std::string_view field : {filePath, port, message}) {
    text += '\x1f';
    text += FoldForSearch(field);
  }
  return text;
}

}  // namespace kesta::history
