#pragma once
// The history on a PostgreSQL server shared by a team, through libpq (no Qt). Entries keep the
// id the recording computer gave them, so one sent twice is kept once; a label change is an
// added row of `label_changes` that the server applies to its entry, so the program needs only
// INSERT and SELECT on its tables.

#include <cstdint>
#include <memory>
#include <string>

#include "history/history_store.h"
#include "history/pg_connection.h"

namespace kesta::history {

// The server's own schema version: the shared tables plus the server's label-change trigger and
// indexes.
inline constexpr int kServerSchemaVersion = 2;

class PgHistoryStore : public HistoryStore {
 public:
  // Connects to `uri` (sslmode=prefer unless the URI says otherwise) and creates or brings up to
  // date the schema. Throws HistoryError: Io with libpq's reason (never the password) when the
  // server cannot be reached or refuses the login, or the URI does not parse ("адрес сервера
  // истории задан неверно"), NewerSchema for a newer program's schema. Every call of the store
  // is bounded (see PgConnection) and ends at once when `hooks.cancel` fires.
  static std::unique_ptr<PgHistoryStore> Open(const std::string& uri, ServerCallHooks hooks = {});

  // Adds an entry recorded elsewhere exactly as it is (id, time, computer, user). False when the
  // server already has an entry with that id.
  virtual bool Insert(const Entry& entry) = 0;
  // Adds a label change made elsewhere; one the server already has is ignored.
  virtual void InsertLabelChange(const LabelChange& change) = 0;
  // When the object (`label`; the data file `filePath` when the label is empty) last got an
  // entry with a record; nothing when it never did.
  virtual std::optional<std::int64_t> LatestRecordTime(const std::string& label, const std::string& filePath) const = 0;
  // True while the connection is good (a failed call may have lost it).
  virtual bool Connected() const = 0;
};

}  // namespace kesta::history
