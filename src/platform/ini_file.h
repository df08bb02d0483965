#pragma once
// A small INI file ("[section]" lines and "key=value" lines), read and written without a toolkit.
// Sections and keys are found regardless of letter case, as the Windows profile functions find
// them; lines the program does not know (comments, other keys) are kept as they are.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kesta {

class IniFile {
 public:
  // A missing or unreadable file reads as an empty one.
  static IniFile Load(const std::filesystem::path& file);

  std::optional<std::string> Value(std::string_view section, std::string_view key) const;
  // Replaces the key's value, or adds the key (and its section) at the section's end.
  void Set(std::string_view section, std::string_view key, std::string_view value);

  // Writes the whole file through a temporary one; false when it could not be written.
  bool Save(const std::filesystem::path& file) const;

  std::string Text() const;

 private:
  // The index of the section's header line; nothing when the section is absent.
  std::optional<std::size_t> SectionLine(std::string_view section) const;

  std::vector<std::string> lines_;
};

}  // namespace kesta
