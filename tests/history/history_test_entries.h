#pragma once
// Entries and files the history's tests share.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <string>

#include "history/history_store.h"
#include "keydb/encodings.h"

namespace kesta::history {

namespace fs = std::filesystem;

// A type 0 record with one key: apartment `apartment` (as the page numbers it, from 0), key
// column `key` (0..5).
inline RecordBytes RecordWithKey(std::uint32_t code, int apartment, int key = 0) {
  KeyDatabase db;
  ResetToDefaults(db, IntercomType::Fim72);
  db.KeyTable[static_cast<std::size_t>(6 * apartment + key)] = 0xFF000000u | code;
  return Serialize(db);
}

inline Entry ReadEntry(const std::string& label, RecordBytes record, std::int64_t time) {
  Entry e;
  e.operation = Operation::ChipRead;
  e.chip = ChipKind::Chip24C16;
  e.type = IntercomType::Fim72;
  e.label = label;
  e.timeUtcMs = time;
  e.port = "/dev/ttyUSB0";
  e.image.assign(2048, 0xFF);
  e.image[7] = static_cast<std::uint8_t>(time);
  e.record = std::make_shared<const RecordBytes>(record);
  return e;
}

// Runs one statement on the file directly, as another program would.
inline void Sql(const fs::path& file, const std::string& statement) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.string().c_str(), &db), SQLITE_OK);
  char* error = nullptr;
  EXPECT_EQ(sqlite3_exec(db, statement.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
  sqlite3_free(error);
  sqlite3_close(db);
}

}  // namespace kesta::history
