/*
 * Keeps the shared history in a PostgreSQL database, with every call going through a bounded
 * PgConnection. Open checks the URI, connects, and runs BringSchemaUpToDate before handing out the
 * store. That method applies the numbered schema steps one transaction at a time under an advisory
 * lock. Every statement passes through Exec, Query or Run, and any status other than command-ok or
 * tuples-ok becomes a HistoryError through Fail. Insert writes an entry, its compressed content
 * and its key rows inside one Transaction. Resolve maps an id or id prefix to the server's row
 * number and listed columns, which Get and SetLabel build on; label changes are only inserted
 * rows, and the server's trigger applies them.
 */
#include "history/pg_history_store.h"

#include <algorithm>
#include <charconv>
#include <array>
#include <cctype>
#include <optional>
#include <span>
#include <variant>

#include "history/blob_codec.h"
#include "history/entry_identity.h"
#include "history/history_sql.h"
#include "history/listed_entry.h"
#include "history/key_index.h"
#include "history/list_query.h"
#include "history/pg_connection.h"
#include "history/search_fold.h"
#include "history/server_address.h"

namespace kesta::history {
namespace {

using Kind = HistoryError::Kind;

// What the server adds to the shared tables. A label change is a row of `label_changes`, applied
// to its entry by a trigger that runs with its owner's rights, so that a user who may only
// INSERT and SELECT can still relabel; a change sent twice is kept once. Ids are looked up by
// their start with LIKE, which needs the pattern operator class whatever the collation.
constexpr std::string_view kServerExtras = R"sql(
CREATE UNIQUE INDEX label_changes_once ON label_changes (entry_id, time_utc_ms, computer, user_name, label);
CREATE INDEX entries_by_id_prefix ON entries (id text_pattern_ops);
CREATE INDEX entry_keys_by_entry ON entry_keys (entry_seq);
CREATE FUNCTION kesta_apply_label_change() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path FROM CURRENT AS $body$
BEGIN
  UPDATE entries SET label = NEW.label WHERE id = NEW.entry_id AND NOT EXISTS (
    SELECT 1 FROM label_changes c WHERE c.entry_id = NEW.entry_id AND c.time_utc_ms > NEW.time_utc_ms);
  RETURN NULL;
END
$body$;
CREATE TRIGGER label_changes_apply AFTER INSERT ON label_changes
  FOR EACH ROW EXECUTE FUNCTION kesta_apply_label_change();
)sql";

// Step N takes the schema from version N to N + 1.
std::string ServerSchemaStep1() {
  // Step 1 creates the shared tables with a BIGSERIAL row number and BYTEA blobs, then adds the
  // server's indexes, trigger function and trigger.
  return sql::CreateSchema("BIGSERIAL PRIMARY KEY", "BYTEA") + std::string(kServerExtras);
}
// The folded search text (filled for the entries there by the program, see FillSearchText); a
// label change carries its label folded, which the trigger puts in front of the entry's text.
std::string ServerSchemaStep2() {
  // The replaced trigger keeps search_text from its first chr(31) onward, separator included, and
  // puts the folded label in front of it. For example, "old" + chr(31) + "path" with the folded
  // label "new" becomes "new" + chr(31) + "path". Text with no separator becomes just the folded
  // label.
  return std::string(sql::kAddSearchText) + R"sql(;
ALTER TABLE label_changes ADD COLUMN label_folded TEXT NOT NULL DEFAULT '';
CREATE OR REPLACE FUNCTION kesta_apply_label_change() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path FROM CURRENT AS $body$
BEGIN
  UPDATE entries SET label = NEW.label,
    search_text = NEW.label_folded || CASE WHEN strpos(search_text, chr(31)) > 0
                                           THEN substr(search_text, strpos(search_text, chr(31))) ELSE '' END
  WHERE id = NEW.entry_id AND NOT EXISTS (
    SELECT 1 FROM label_changes c WHERE c.entry_id = NEW.entry_id AND c.time_utc_ms > NEW.time_utc_ms);
  RETURN NULL;
END
$body$;
)sql";
}
// BringSchemaUpToDate runs kServerSteps[version], so entry 0 takes an empty database to version 1
// and entry 1 takes version 1 to 2; the array holds exactly one step per version below
// kServerSchemaVersion.
const std::array<std::string (*)(), kServerSchemaVersion> kServerSteps = {ServerSchemaStep1, ServerSchemaStep2};



// Any number of programs may start against an empty database at once: one creates the schema.
constexpr std::string_view kSchemaLock = "SELECT pg_advisory_xact_lock(7405202615)";

using Result = PgResult;

// Bound values of one statement, each in text form or (for bytes) binary.
class Parameters {
 public:
  // Format 0 is text. Every setter appends to values_ and formats_ together, so the two stay the
  // same length and the same order as the statement's $1, $2, ….
  Parameters& Text(std::string value) {
    values_.push_back(std::move(value));
    formats_.push_back(0);
    return *this;
  }
  // The number goes as decimal text, and the server parses it by the type the statement gives that
  // parameter.
  Parameters& Int(std::int64_t value) { return Text(std::to_string(value)); }
  template <typename T>
  Parameters& Optional(const std::optional<T>& value) {
    // An empty optional becomes SQL NULL; a present value is widened to 64 bits and sent as text.
    if (value) return Int(static_cast<std::int64_t>(*value));
    return Null();
  }
  Parameters& Null() {
    // nullopt makes Pointers yield a null pointer, which libpq sends as SQL NULL; its length of 0
    // is then not read.
    values_.push_back(std::nullopt);
    formats_.push_back(0);
    return *this;
  }
  Parameters& Bytes(std::span<const std::uint8_t> bytes) {
    values_.push_back(std::string(bytes.begin(), bytes.end()));
    // Format 1 sends the bytes as they are, with their length from Lengths, so zero bytes inside
    // the blob are kept.
    formats_.push_back(1);
    return *this;
  }

  int Count() const { return static_cast<int>(values_.size()); }
  // The pointers point into values_, so they stay valid only while this object lives unchanged;
  // Run keeps both alive across the call.
  std::vector<const char*> Pointers() const {
    std::vector<const char*> out;
    for (const auto& v : values_) out.push_back(v ? v->data() : nullptr);
    return out;
  }
  std::vector<int> Lengths() const {
    std::vector<int> out;
    for (const auto& v : values_) out.push_back(v ? static_cast<int>(v->size()) : 0);
    return out;
  }
  const std::vector<int>& Formats() const { return formats_; }

 private:
  std::vector<std::optional<std::string>> values_;
  std::vector<int> formats_;
};

// A PostgreSQL array literal of numbers, bound as one parameter ("{1,2,NULL}").
template <typename T>
std::string ArrayOf(const std::vector<T>& values) {
  // A vector {3, 5} gives "{3,5}", optionals {3, nullopt} give "{3,NULL}", and an empty vector
  // gives "{}".
  std::string text = "{";
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i) text += ',';
    if constexpr (std::is_same_v<T, std::optional<int>>)
      text += values[i] ? std::to_string(*values[i]) : "NULL";
    else
      text += std::to_string(values[i]);
  }
  return text + "}";
}

class Row {
 public:
  // A view of one row: it does not own the PGresult, which must outlive the Row.
  Row(const PGresult* result, int row) : r_(result), row_(row) {}
  bool IsNull(int column) const { return PQgetisnull(r_, row_, column) != 0; }
  std::string Text(int column) const {
    return std::string(PQgetvalue(r_, row_, column), static_cast<std::size_t>(PQgetlength(r_, row_, column)));
  }
  // A number the server sent; one that is not (a damaged row) reads as -1, which no size passes.
  std::int64_t Int(int column) const {
    // SQL NULL reads as 0, which is different from the -1 given for unreadable text.
    if (IsNull(column)) return 0;
    const std::string text = Text(column);
    std::int64_t value = -1;
    // The whole text must be consumed: "12" gives 12, while "12x" or "" gives -1.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() ? value : -1;
  }
  std::span<const std::uint8_t> Bytes(int column) const {
    // These are the bytes exactly as the server sent them; they are raw binary only when the
    // statement asked for binary columns, as Get does.
    return {reinterpret_cast<const std::uint8_t*>(PQgetvalue(r_, row_, column)),
            static_cast<std::size_t>(PQgetlength(r_, row_, column))};
  }

 private:
  const PGresult* r_;
  int row_;
};

class PgStore final : public PgHistoryStore {
 public:
  PgStore(std::unique_ptr<PgConnection> connection, std::string display)
      : conn_(std::move(connection)), display_(std::move(display)) {}

  // Creates or migrates the schema, one step a transaction, under a lock every program takes.
  void BringSchemaUpToDate() {
    // Each pass commits at most one step and starts over. An empty database goes 0→1, then 1→2,
    // and a third pass finds version 2 and only commits. A program that waited on the lock sees
    // what the other one left.
    for (;;) {
      Exec("BEGIN");
      Exec(kSchemaLock);
      int version = 0;
      // A missing meta table means an empty database, so version stays 0 and step 1 creates
      // everything. Query throws through Fail when no row comes back.
      if (Query("SELECT to_regclass('meta') IS NOT NULL").Text(0) == "t") {
        const Result r = Run("SELECT value FROM meta WHERE name = 'schema_version'", {});
        // When the schema_version row is missing, the placeholder text goes through the same parse
        // and, if it fails, into the message below.
        const std::string text = PQntuples(r.get()) == 1 ? Row(r.get(), 0).Text(0) : std::string("(нет)");
        const std::optional<int> parsed = sql::ParseSchemaVersion(text);
        if (!parsed || *parsed > kServerSchemaVersion) {
          // Rolling back before the throw releases the lock and leaves the database as it was.
          Exec("ROLLBACK");
          std::string shown;
          // At most 40 bytes are shown, with control bytes turned into '?', so the stored value
          // cannot break the message across lines.
          for (const char c : text.substr(0, 40)) shown += static_cast<unsigned char>(c) < 0x20 ? '?' : c;
          throw HistoryError(Kind::NewerSchema, "история на сервере " + display_ +
                                                    " создана более новой версией программы или другой программой "
                                                    "(схема \"" + shown + "\", эта версия знает " +
                                                    std::to_string(kServerSchemaVersion) + "): она не изменена");
        }
        version = *parsed;
      }
      if (version == kServerSchemaVersion) {
        Exec("COMMIT");
        return;
      }
      // The step for the version found: version 0 runs ServerSchemaStep1.
      Exec(kServerSteps[static_cast<std::size_t>(version)]());
      // Step 2 has just added the column, so existing rows get their search text in the same
      // transaction as the schema change.
      if (version == 1) FillSearchText();
      // The new version is written inside the step's transaction: a failure before COMMIT leaves
      // both the schema and the version unchanged.
      Run("INSERT INTO meta (name, value) VALUES ('schema_version', $1) "
          "ON CONFLICT (name) DO UPDATE SET value = EXCLUDED.value",
          Parameters().Text(std::to_string(version + 1)));
      Exec("COMMIT");
    }
  }

  // The search text of the entries a server had before it kept one.
  void FillSearchText() {
    // All entries are read into one result, and then one UPDATE runs per row, keyed by seq passed
    // as text.
    const Result r = Run("SELECT seq, label, file_path, port, message FROM entries", {});
    for (int i = 0; i < PQntuples(r.get()); ++i) {
      const Row row(r.get(), i);
      Run("UPDATE entries SET search_text = $1 WHERE seq = $2",
          Parameters().Text(SearchTextOf(row.Text(1), row.Text(2), row.Text(3), row.Text(4))).Text(row.Text(0)));
    }
  }

  std::string Add(Entry entry) override {
    // The returned id is the one FillIdentity gave, whether or not Insert added the entry.
    FillIdentity(entry);
    Insert(entry);
    return entry.id;
  }

  bool Insert(const Entry& entry) override {
    // Blobs and key rows are computed before the transaction starts. Key rows come only from a
    // record whose intercom type is known.
    const std::vector<std::uint8_t> image = CompressBlob(entry.image);
    std::vector<std::uint8_t> record;
    std::vector<IndexedKey> keys;
    if (entry.record) {
      record = CompressBlob(*entry.record);
      if (entry.type) keys = KeysOf(Deserialize(*entry.record), *entry.type, entry.chip == ChipKind::DS1995);
    }
    Parameters p;
    // Values are bound in order as $1, $2, …, so this order is the order of sql::kInsertEntry's
    // placeholders.
    p.Text(entry.id).Int(entry.timeUtcMs).Text(std::string(OperationText(entry.operation)));
    if (entry.chip)
      p.Text(std::string(ChipName(*entry.chip)));
    else
      p.Null();
    if (entry.type)
      p.Int(IndexOf(*entry.type));
    else
      p.Null();
    p.Text(entry.filePath).Text(entry.port).Text(std::string(OutcomeText(entry.outcome))).Optional(entry.block);
    p.Text(entry.message).Text(entry.label).Text(entry.computer).Text(entry.user);
    // The uncompressed image size is stored so Get can decompress to a known size. The 1/0 flag
    // tells Get whether a record column should be there.
    p.Int(static_cast<std::int64_t>(entry.image.size())).Int(entry.record ? 1 : 0);
    p.Text(SearchTextOf(entry.label, entry.filePath, entry.port, entry.message));

    // The entry, its content and its keys are one transaction: a reader sees all or nothing.
    Transaction transaction(*this);
    // With ON CONFLICT DO NOTHING, an existing id returns no row. The early return then leaves the
    // Transaction destructor to roll back.
    const Result inserted = Run(std::string(sql::kInsertEntry) + " ON CONFLICT (id) DO NOTHING RETURNING seq", p);
    if (PQntuples(inserted.get()) == 0) return false;  // sent before
    // The new seq ties the content row and the key rows to this entry.
    const std::string seq = Row(inserted.get(), 0).Text(0);
    Parameters content;
    content.Text(seq).Bytes(image);
    if (entry.record)
      content.Bytes(record);
    else
      content.Null();
    Run(sql::kInsertContent, content);
    if (!keys.empty()) {
      // The parallel arrays are expanded row by row by unnest, giving one entry_keys row per key.
      // Index i of each array belongs to keys[i].
      std::vector<std::int64_t> codes, numbers;
      std::vector<std::optional<int>> apartments;
      // placeList becomes a text array literal such as "{A,B}", built the same way ArrayOf builds
      // its numbers.
      std::string placeList = "{";
      for (const IndexedKey& k : keys) {
        codes.push_back(k.keyCode);
        apartments.push_back(k.apartment);
        numbers.push_back(k.keyNumber);
        placeList += (placeList.size() > 1 ? "," : "") + std::string(k.place);  // fixed words, no quoting needed
      }
      placeList += "}";
      Run("INSERT INTO entry_keys (entry_seq, key_code, apartment, key_number, place) "
          "SELECT $1, code, apartment, number, place FROM unnest($2::integer[], $3::integer[], $4::integer[], "
          "$5::text[]) AS k (code, apartment, number, place)",
          Parameters().Text(seq).Text(ArrayOf(codes)).Text(ArrayOf(apartments)).Text(ArrayOf(numbers)).Text(placeList));
    }
    transaction.Commit();
    return true;
  }

  void InsertLabelChange(const LabelChange& change) override {
    // The unique index label_changes_once makes a change sent twice add only one row, and the
    // trigger fires only for a row actually inserted. The folded label is what the trigger puts in
    // front of the search text.
    Run("INSERT INTO label_changes (entry_id, time_utc_ms, label, computer, user_name, label_folded) "
        "VALUES ($1, $2, $3, $4, $5, $6) ON CONFLICT DO NOTHING",
        Parameters()
            .Text(change.entryId)
            .Int(change.timeUtcMs)
            .Text(change.label)
            .Text(change.computer)
            .Text(change.user)
            .Text(FoldForSearch(change.label)));
  }

  bool Connected() const override { return conn_->Connected(); }

  std::vector<Entry> List(const ListFilter& filter) const override {
    const ListQuery q = ListQueryOf(filter);
    Parameters p;
    // Each list parameter is either a string or a 64-bit number, bound in the order ListQuery
    // gives.
    for (const auto& value : q.parameters) {
      if (const auto* text = std::get_if<std::string>(&value))
        p.Text(*text);
      else
        p.Int(std::get<std::int64_t>(value));
    }
    const Result r = Run(q.sql, p);
    std::vector<Entry> entries;
    for (int i = 0; i < PQntuples(r.get()); ++i) entries.push_back(ListedEntry(Row(r.get(), i)));
    return entries;
  }

  Entry Get(std::string_view idOrPrefix) const override {
    auto [seq, entry] = Resolve(idOrPrefix);
    // `binary` makes the bytea columns arrive as raw bytes, which Row::Bytes hands straight to
    // DecompressBlob.
    const Result r = Run(sql::kSelectEntryContent, Parameters().Text(seq), true);
    if (PQntuples(r.get()) != 1) throw HistoryError(Kind::NotFound, "нет записи " + std::string(idOrPrefix));
    const Row row(r.get(), 0);
    // An image size above kLargestImageSize is not decompressed and is reported as damage, just
    // like content that fails to decompress.
    const auto image = entry.imageSize > kLargestImageSize ? std::nullopt : DecompressBlob(row.Bytes(0), entry.imageSize);
    if (!image) throw HistoryError(Kind::Damaged, "образ записи " + entry.id + " на сервере повреждён");
    entry.image = *image;
    if (entry.hasRecord) {
      // A NULL record column on an entry flagged as having a record counts as damage.
      const auto record = row.IsNull(1) ? std::nullopt : DecompressBlob(row.Bytes(1), kRecordSize);
      if (!record) throw HistoryError(Kind::Damaged, "данные записи " + entry.id + " на сервере повреждены");
      auto bytes = std::make_shared<RecordBytes>();
      std::copy(record->begin(), record->end(), bytes->begin());
      entry.record = std::move(bytes);
    }
    return entry;
  }

  void SetLabel(std::string_view idOrPrefix, const std::string& label) override {
    // The entry row is not updated here: a change stamped with the current time is inserted, and
    // the trigger applies it unless a later change already exists.
    const Entry entry = Resolve(idOrPrefix).second;
    InsertLabelChange({entry.id, NowUtcMs(), label, ComputerName(), UserName()});
  }

  std::vector<KeyPlace> FindKey(std::uint32_t keyCode) const override {
    // Only the low 24 bits are looked up: 0x12345678 searches for 0x345678.
    const Result r = Run(sql::kFindKey, Parameters().Int(keyCode & 0xFFFFFF));
    std::vector<KeyPlace> places;
    for (int i = 0; i < PQntuples(r.get()); ++i) places.push_back(ListedKeyPlace(Row(r.get(), i)));
    return places;
  }

  std::string LabelOfFile(const std::string& filePath) const override {
    const Result r = Run(sql::kLabelOfFile, Parameters().Text(filePath).Text(ComputerName()));
    // The label from the first row, or an empty string when nothing matches.
    return PQntuples(r.get()) ? Row(r.get(), 0).Text(0) : std::string();
  }

  std::optional<std::int64_t> LatestRecordTime(const std::string& label, const std::string& filePath) const override {
    // An empty label selects by file path instead.
    const Result r = label.empty() ? Run(sql::kLatestRecordOfFile, Parameters().Text(filePath))
                                   : Run(sql::kLatestRecordOfLabel, Parameters().Text(label));
    // No row, or a NULL time, means the object never got an entry with a record.
    if (!PQntuples(r.get()) || Row(r.get(), 0).IsNull(0)) return std::nullopt;
    return Row(r.get(), 0).Int(0);
  }

  std::string Location() const override { return display_; }

 private:
  // BEGIN runs on construction, and the destructor rolls back unless Commit ran. An exception or
  // an early return inside Insert therefore leaves no partial entry.
  class Transaction {
   public:
    explicit Transaction(const PgStore& store) : store_(store) { store_.Exec("BEGIN"); }
    ~Transaction() {
      // When the connection is gone, the server drops the open transaction with the session, so no
      // rollback is sent.
      if (committed_ || !store_.conn_->Connected()) return;
      try {
        // This calls the connection directly, not Exec, so a failed rollback does not go through
        // Fail; a HistoryError is caught so the destructor does not throw during unwinding.
        store_.conn_->Exec("ROLLBACK");
      } catch (const HistoryError&) {
        // the connection is gone, and the transaction with it
      }
    }
    void Commit() {
      store_.Exec("COMMIT");
      committed_ = true;
    }

   private:
    const PgStore& store_;
    bool committed_ = false;
  };

  [[noreturn]] void Fail(const PGresult* result) const {
    // A null result means the connection was lost, so the reason comes from the connection and
    // there is no SQLSTATE.
    const std::string reason = result ? PgReason(PQresultErrorMessage(result)) : conn_->LostReason();
    const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    const std::string_view code = state ? state : "";
    // 42501: insufficient privilege; 25006: read-only transaction.
    const Kind kind = (code == "42501" || code == "25006") ? Kind::ReadOnly : Kind::Io;
    // An empty reason is shown as "связь потеряна". The SQLSTATE travels with the error as its own
    // field.
    throw HistoryError(kind, "сервер истории " + display_ + ": " + (reason.empty() ? std::string("связь потеряна") : reason),
                       std::string(code));
  }

  // Runs statements without parameters (schema steps, transactions).
  void Exec(std::string_view statements) const {
    // libpq reports a null result as PGRES_FATAL_ERROR, so a lost connection also reaches Fail,
    // with null.
    const Result r = conn_->Exec(statements);
    const ExecStatusType status = PQresultStatus(r.get());
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) Fail(r.get());
  }
  Row Query(std::string_view statement) const {
    // The result is kept in last_ because the returned Row points into it; the Row stays valid
    // only until the next Query. At least one row is required.
    last_ = conn_->Exec(statement);
    if (PQresultStatus(last_.get()) != PGRES_TUPLES_OK || PQntuples(last_.get()) < 1) Fail(last_.get());
    return Row(last_.get(), 0);
  }

  // Runs one statement with bound parameters; `binary` asks for the columns as raw bytes.
  Result Run(std::string_view statement, const Parameters& p, bool binary = false) const {
    const auto values = p.Pointers();
    const auto lengths = p.Lengths();
    Result r = conn_->ExecParams(statement, p.Count(), values.data(), lengths.data(), p.Formats().data(), binary);
    const ExecStatusType status = PQresultStatus(r.get());
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) Fail(r.get());
    return r;
  }

  // The entry's server row number and the entry without its content.
  std::pair<std::string, Entry> Resolve(std::string_view idOrPrefix) const {
    const std::string prefix = IdPrefixOf(idOrPrefix);
    // Hex digits only: the pattern has no wildcard but the one added.
    const Result r = Run("SELECT " KESTA_HISTORY_LIST_COLUMNS " FROM entries WHERE id LIKE $1 ORDER BY id LIMIT 2",
                         Parameters().Text(prefix + "%"));
    if (PQntuples(r.get()) == 0) throw HistoryError(Kind::NotFound, "нет записи " + std::string(idOrPrefix));
    if (PQntuples(r.get()) > 1)
      throw HistoryError(Kind::Ambiguous, "начало номера " + std::string(idOrPrefix) + " подходит к нескольким записям");
    // Column 0 of the listed columns is taken as the server row number that Get binds into its
    // content query.
    return {Row(r.get(), 0).Text(0), ListedEntry(Row(r.get(), 0))};
  }

  std::unique_ptr<PgConnection> conn_;
  std::string display_;
  // Mutable so the const methods can keep Query's result alive.
  mutable Result last_;
};

}  // namespace

std::unique_ptr<PgHistoryStore> PgHistoryStore::Open(const std::string& uri, ServerCallHooks hooks) {
  // The URI is checked before any connection attempt, and its fault becomes an Io error with the
  // fault's text.
  if (const auto fault = ServerUriFaultOf(uri)) throw HistoryError(Kind::Io, ServerUriFaultText(*fault));
  const std::string display = ServerDisplayName(uri);
  auto store = std::make_unique<PgStore>(std::make_unique<PgConnection>(uri, display, std::move(hooks)), display);
  // If the schema step throws, the store and its connection are destroyed with the unique_ptr, and
  // Open passes the error on.
  store->BringSchemaUpToDate();
  return store;
}

}  // namespace kesta::history
