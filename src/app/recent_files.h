#pragma once
// The list of recently opened and saved files under "Файл": the newest first, each file once.

#include <cstddef>
#include <string>
#include <vector>

namespace kesta {

class RecentFiles {
 public:
  static constexpr std::size_t kLimit = 6;

  RecentFiles() = default;
  // A stored list: empty entries and repeats dropped, at most kLimit kept.
  explicit RecentFiles(const std::vector<std::string>& paths);

  // `path` becomes the newest entry (moved up when it is listed already); the oldest beyond the
  // limit drops out.
  void Add(const std::string& path);
  void Remove(const std::string& path);
  const std::vector<std::string>& Paths() const { return paths_; }

  bool operator==(const RecentFiles&) const = default;

 private:
  std::vector<std::string> paths_;
};

// The menu item of entry `index` (from 0): "&1 name.kst", the number as its mnemonic.
std::string RecentFileItemText(std::size_t index, const std::string& path);
// How a recent file is opened: 2 (raw chip image) for a ".bin" file, else 1 (data file).
int RecentFileFilterIndex(const std::string& path);

}  // namespace kesta
