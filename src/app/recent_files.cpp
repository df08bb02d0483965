#include "app/recent_files.h"

#include "document/utf8_path.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace kesta {
namespace {

// One spelling per file, so that a file opened by two paths is listed once.
std::string Normal(const std::string& path) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(PathFromUtf8(path), error);
  return Utf8OfPath((error ? PathFromUtf8(path) : absolute).lexically_normal());
}

}  // namespace

RecentFiles::RecentFiles(const std::vector<std::string>& paths) {
  for (auto it = paths.rbegin(); it != paths.rend(); ++it) Add(*it);
}

void RecentFiles::Add(const std::string& path) {
  if (path.empty()) return;
  const std::string normal = Normal(path);
  std::erase(paths_, normal);
  paths_.insert(paths_.begin(), normal);
  if (paths_.size() > kLimit) paths_.resize(kLimit);
}

void RecentFiles::Remove(const std::string& path) {
  if (path.empty()) return;
  std::erase(paths_, Normal(path));
}

std::string RecentFileItemText(std::size_t index, const std::string& path) {
  const std::string name = Utf8OfPath(PathFromUtf8(path).filename());
  // A '&' of the name is shown as it is, not taken as a mnemonic.
  std::string shown;
  for (char c : name.empty() ? path : name) {
    if (c == '&') shown += '&';
    shown += c;
  }
  return "&" + std::to_string(index + 1) + " " + shown;
}

int RecentFileFilterIndex(const std::string& path) {
  std::string extension = Utf8OfPath(PathFromUtf8(path).extension());
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension == ".bin" ? 2 : 1;
}

}  // namespace kesta
