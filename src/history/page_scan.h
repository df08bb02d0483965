#pragma once
// The rows of a damaged SQLite file read straight from its pages, for the rows SQLite itself can no
// longer reach (a damaged root or inner page of their table hides every leaf below it). Only
// whole cells of table leaf pages are read; a cell that does not decode cleanly is passed over.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kesta::history {

// One value of a row as its record keeps it.
struct PageValue {
  bool null = true;
  std::int64_t number = 0;
  std::string text;  // text and blobs
};

// One row: its rowid and its values in column order.
struct PageRow {
  std::int64_t rowid = 0;
  std::vector<PageValue> values;

  bool IsNull(int column) const { return column == 0 ? false : At(column).null; }
  std::int64_t Int(int column) const { return column == 0 ? rowid : At(column).number; }
  std::string Text(int column) const { return At(column).text; }

 private:
  const PageValue& At(int column) const {
    static const PageValue kNone;
    return static_cast<std::size_t>(column) < values.size() ? values[static_cast<std::size_t>(column)] : kNone;
  }
};

// Calls `row` for every row of every table leaf page of the file at `path`. False when the file
// cannot be read at all.
bool ScanTableLeaves(const std::filesystem::path& path, const std::function<void(const PageRow&)>& row);

}  // namespace kesta::history
