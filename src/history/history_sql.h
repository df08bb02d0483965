#pragma once
// The history's tables and statements, written once for every store that speaks SQL. Only
// standard SQL that both SQLite and PostgreSQL take; parameters are $1, $2 ... in the order of
// their first use (SQLite numbers "$N" parameters by first appearance, so the indexes match).
// The few words that differ between the two ($SEQ, $BLOB) are replaced by each store.

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace kesta::history::sql {

// $SEQ: "INTEGER PRIMARY KEY" (SQLite) or "BIGSERIAL PRIMARY KEY" (PostgreSQL).
// $BLOB: "BLOB" (SQLite) or "BYTEA" (PostgreSQL).
// `entries` holds what a listing shows; the content sits apart in `entry_content`, so that a
// listing of every entry reads a few megabytes, not every image. `image` and `record` hold the
// bytes zlib-compressed (history/blob_codec.h); `image_size` is the size before compression.
// `entry_keys` holds one row per key present in an entry's record.
inline constexpr std::string_view kCreateSchema = R"sql(
CREATE TABLE meta (
  name TEXT PRIMARY KEY,
  value TEXT NOT NULL
);
CREATE TABLE entries (
  seq $SEQ,
  id TEXT NOT NULL UNIQUE,
  time_utc_ms BIGINT NOT NULL,
  operation TEXT NOT NULL,
  chip TEXT,
  intercom_type INTEGER,
  file_path TEXT NOT NULL,
  port TEXT NOT NULL,
  outcome TEXT NOT NULL,
  block INTEGER,
  message TEXT NOT NULL,
  label TEXT NOT NULL,
  computer TEXT NOT NULL,
  user_name TEXT NOT NULL,
  image_size INTEGER NOT NULL,
  has_record INTEGER NOT NULL
);
CREATE TABLE entry_content (
  entry_seq BIGINT PRIMARY KEY REFERENCES entries (seq),
  image $BLOB NOT NULL,
  record $BLOB
);
CREATE INDEX entries_by_time ON entries (time_utc_ms, seq);
CREATE INDEX entries_by_label ON entries (label, has_record, time_utc_ms);
CREATE INDEX entries_by_file ON entries (file_path, has_record, time_utc_ms);
CREATE TABLE entry_keys (
  entry_seq BIGINT NOT NULL REFERENCES entries (seq),
  key_code INTEGER NOT NULL,
  apartment INTEGER,
  key_number INTEGER NOT NULL,
  place TEXT NOT NULL
);
CREATE INDEX entry_keys_by_code ON entry_keys (key_code);
CREATE TABLE label_changes (
  entry_id TEXT NOT NULL,
  time_utc_ms BIGINT NOT NULL,
  label TEXT NOT NULL,
  computer TEXT NOT NULL,
  user_name TEXT NOT NULL
);
)sql";

// The columns every listing reads, in this order (Entry without its content).
#define KESTA_HISTORY_LIST_COLUMNS                                                            \
  "seq, id, time_utc_ms, operation, chip, intercom_type, file_path, port, outcome, block, " \
  "message, label, computer, user_name, image_size, has_record"

// Step 2 of both schemas: the text an entry is searched by, folded by the program
// (history/search_fold.h), which fills it for the entries already there.
inline constexpr std::string_view kAddSearchText =
    "ALTER TABLE entries ADD COLUMN search_text TEXT NOT NULL DEFAULT ''";

// The largest schema version any program of ours may ever write.
inline constexpr int kLargestKnownSchema = 1000;

// A schema version as `meta` keeps it: digits only, from 1 to kLargestKnownSchema. Anything else
// (negative, zero, not a number, beyond) is a history no program of ours wrote.
inline std::optional<int> ParseSchemaVersion(const std::string& text) {
  if (text.empty() || text.size() > 4 || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  const int version = std::stoi(text);
  if (version < 1 || version > kLargestKnownSchema) return std::nullopt;
  return version;
}

// The tables of a new history, with the words of the store's SQL for $SEQ and $BLOB.
inline std::string CreateSchema(std::string_view sequence, std::string_view blob) {
  std::string text(kCreateSchema);
  for (const auto& [from, to] : {std::pair{std::string_view("$SEQ"), sequence}, std::pair{std::string_view("$BLOB"), blob}})
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
      text.replace(at, from.size(), to);
  return text;
}

inline constexpr std::string_view kInsertEntry =
    "INSERT INTO entries (id, time_utc_ms, operation, chip, intercom_type, file_path, port, outcome, block, "
    "message, label, computer, user_name, image_size, has_record, search_text) "
    "VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14, $15, $16)";

inline constexpr std::string_view kInsertContent =
    "INSERT INTO entry_content (entry_seq, image, record) VALUES ($1, $2, $3)";

inline constexpr std::string_view kInsertKey =
    "INSERT INTO entry_keys (entry_seq, key_code, apartment, key_number, place) VALUES ($1, $2, $3, $4, $5)";

inline constexpr std::string_view kSelectEntryContent =
    "SELECT image, record FROM entry_content WHERE entry_seq = $1";

// The label and the search text it is part of.
inline constexpr std::string_view kSetLabel = "UPDATE entries SET label = $1, search_text = $2 WHERE seq = $3";
inline constexpr std::string_view kLogLabel =
    "INSERT INTO label_changes (entry_id, time_utc_ms, label, computer, user_name) VALUES ($1, $2, $3, $4, $5)";

// Every entry that holds the key, with the key's place, and whether a later entry with a record
// exists for the same object (the label; the file for entries without a label): only the
// entries without such a later one count.
inline constexpr std::string_view kFindKey =
    "SELECT " KESTA_HISTORY_LIST_COLUMNS ", k.apartment, k.key_number, k.place "
    "FROM entry_keys k JOIN entries e ON e.seq = k.entry_seq "
    "WHERE k.key_code = $1 AND NOT EXISTS ("
    "  SELECT 1 FROM entries n WHERE n.has_record = 1"
    "  AND (n.time_utc_ms > e.time_utc_ms OR (n.time_utc_ms = e.time_utc_ms AND n.seq > e.seq)) AND ("
    "    (e.label <> '' AND n.label = e.label) OR"
    "    (e.label = '' AND e.file_path <> '' AND n.label = '' AND n.file_path = e.file_path))) "
    "ORDER BY e.label, e.time_utc_ms DESC, e.seq DESC, k.apartment, k.key_number";

// When an object (a label; or a data file without one) last got an entry with a record.
inline constexpr std::string_view kLatestRecordOfLabel =
    "SELECT max(time_utc_ms) FROM entries WHERE label = $1 AND has_record = 1";
inline constexpr std::string_view kLatestRecordOfFile =
    "SELECT max(time_utc_ms) FROM entries WHERE label = '' AND file_path = $1 AND has_record = 1";

// The label one computer last gave a file: another installer's object never labels this one's work.
inline constexpr std::string_view kLabelOfFile =
    "SELECT label FROM entries WHERE file_path = $1 AND computer = $2 AND label <> '' "
    "ORDER BY time_utc_ms DESC, seq DESC LIMIT 1";

}  // namespace kesta::history::sql
