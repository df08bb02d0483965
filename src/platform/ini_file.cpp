/*
 * Keeps an INI file as its lines, stored verbatim, so that a save writes back every line it did
 * not change. Lookups and edits scan those lines from the top. A section is found at its first
 * matching header, and its body runs up to the next header line. Set either rewrites the line of
 * an existing key or inserts a new line, and Text joins the lines again with the platform's line
 * ending.
 */
#include "platform/ini_file.h"

#include <fstream>

#include "document/data_files.h"

namespace kesta {
namespace {

// The carriage return counts as blank because a line from a CRLF file may still carry one.
std::string_view Trim(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Only ASCII letters are folded, so names with other bytes match only when they are byte for
    // byte equal.
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// The section a "[name]" line opens; nothing for any other line.
std::optional<std::string_view> HeaderOf(std::string_view line) {
  line = Trim(line);
  // "[]" opens a section with an empty name, while a lone "[" is no header.
  if (line.size() < 2 || line.front() != '[' || line.back() != ']') return std::nullopt;
  return Trim(line.substr(1, line.size() - 2));
}

bool IsComment(std::string_view line) {
  line = Trim(line);
  return line.empty() || line.front() == ';' || line.front() == '#';
}

// The key of a "key=value" line; nothing for any other line.
std::optional<std::string_view> KeyOf(std::string_view line) {
  // Comment and header lines never yield a key, so "; a=b" is not read as key "a".
  if (IsComment(line) || HeaderOf(line)) return std::nullopt;
  const std::size_t equals = line.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  return Trim(line.substr(0, equals));
}

}  // namespace

IniFile IniFile::Load(const std::filesystem::path& file) {
  IniFile ini;
  std::ifstream in(file, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    // One trailing CR is dropped so that LF and CRLF files load alike.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    ini.lines_.push_back(line);
  }
  return ini;
}

std::optional<std::size_t> IniFile::SectionLine(std::string_view section) const {
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const auto header = HeaderOf(lines_[i]);
    // Only the first header with this name counts; a later section of the same name is neither
    // read nor changed.
    if (header && SameName(*header, section)) return i;
  }
  return std::nullopt;
}

std::optional<std::string> IniFile::Value(std::string_view section, std::string_view key) const {
  const auto start = SectionLine(section);
  if (!start) return std::nullopt;
  for (std::size_t i = *start + 1; i < lines_.size() && !HeaderOf(lines_[i]); ++i) {
    const auto name = KeyOf(lines_[i]);
    if (name && SameName(*name, key)) {
      const std::string_view line = lines_[i];
      // The value starts after the first '=', so "a=b=c" reads as "b=c".
      return std::string(Trim(line.substr(line.find('=') + 1)));
    }
  }
  return std::nullopt;
}

void IniFile::Set(std::string_view section, std::string_view key, std::string_view value) {
  // An existing key's line is replaced whole, so its former spacing is lost.
  const std::string entry = std::string(key) + "=" + std::string(value);
  const auto start = SectionLine(section);
  if (!start) {
    // A blank line parts the new section from the last one unless the file already ends with one.
    if (!lines_.empty() && !Trim(lines_.back()).empty()) lines_.emplace_back();
    lines_.push_back("[" + std::string(section) + "]");
    lines_.push_back(entry);
    return;
  }
  std::size_t end = *start + 1;
  for (; end < lines_.size() && !HeaderOf(lines_[end]); ++end) {
    const auto name = KeyOf(lines_[end]);
    if (name && SameName(*name, key)) {
      lines_[end] = entry;
      return;
    }
  }
  // After the section's last entry, before the blank lines that part it from the next one.
  while (end > *start + 1 && Trim(lines_[end - 1]).empty()) --end;
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(end), entry);
}

std::string IniFile::Text() const {
#if defined(_WIN32)
  constexpr std::string_view kLineEnd = "\r\n";
#else
  constexpr std::string_view kLineEnd = "\n";
#endif
  std::string text;
  for (const std::string& line : lines_) {
    text += line;
    text += kLineEnd;
  }
  return text;
}

bool IniFile::Save(const std::filesystem::path& file) const {
  std::error_code ignored;
  // A failed directory creation is ignored at this step.
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ignored);
  const std::string text = Text();
  return !WriteFileAtomically(file, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

}  // namespace kesta
