#pragma once
// The history: every chip read, chip write, copy phase and data file opened or saved, kept so
// that nothing a chip or a file held is ever lost. Entries are only ever added; the label (the
// object, "ул. Ленина 5, подъезд 2") is the one thing that can change afterwards.
//
// `HistoryStore` is the interface the window, the tool and every backing store share: the
// embedded SQLite file of one computer (sqlite_history_store.h) and, later, a shared server.
// Toolkit-free: plain C++20 and the standard library.

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "chips/chip_kind.h"
#include "keydb/intercom_type.h"
#include "keydb/key_database.h"

namespace kesta::history {

// What happened. The text forms ("read", "write", ...) are what the stores keep and what
// `history list --type`... and `--json` show; they never change.
enum class Operation {
  ChipRead,       // "read": a chip read into the data
  ChipWrite,      // "write": the data written to a chip
  ChipBackup,     // "backup": a chip read just before a write overwrote it
  CopyRead,       // "copy-read": the source chip of a copy
  CopyWrite,      // "copy-write": the target chip of a copy
  FileOpen,       // "open": a data file or raw image opened
  FileSave,       // "save": a data file or raw image saved
};

// How it ended. `block` of an entry says where a failed or cancelled transfer stopped.
enum class Outcome {
  Done,          // "done"
  Verified,      // "verified": written and read back equal
  VerifyFailed,  // "verify-failed": written, but the read-back differs
  Failed,        // "failed": stopped by an error (at `block` when a transfer)
  Cancelled,     // "cancelled": stopped by the user (at `block` when a transfer)
  Rejected,      // "rejected": read, but the layout refused the image (no record)
};

std::string_view OperationText(Operation op);
std::optional<Operation> OperationFromText(std::string_view text);
std::string_view OutcomeText(Outcome outcome);
std::optional<Outcome> OutcomeFromText(std::string_view text);

struct Entry {
  // Made on the computer that recorded the entry: 32 lowercase hex digits of a random
  // (version 4) UUID without dashes. Unique across computers, so an entry can be sent to a
  // server exactly once.
  std::string id;
  // Milliseconds since 1970-01-01 UTC (shown in local time).
  std::int64_t timeUtcMs = 0;
  Operation operation = Operation::ChipRead;
  std::optional<ChipKind> chip;          // none for a data file
  std::optional<IntercomType> type;      // the intercom type the image or record belongs to
  std::string filePath;                  // the data file or image, absolute; empty for a chip
  std::string port;                      // the serial port of a chip operation
  Outcome outcome = Outcome::Done;
  std::optional<int> block;              // 0-based block where a transfer stopped
  std::string message;                   // the failure's text, or a note; may be empty
  std::string label;                     // the object; may be empty
  std::string computer;                  // host name of the computer that recorded it
  std::string user;                      // login name of the user who recorded it

  // Content. `List` leaves these empty and fills only `imageSize` and `hasRecord`.
  std::vector<std::uint8_t> image;       // the chip image read or sent (or the raw file)
  // The 11120-byte record, when there was one; shared, so that entries copy cheaply.
  std::shared_ptr<const RecordBytes> record;
  std::size_t imageSize = 0;
  bool hasRecord = false;
};

struct ListFilter {
  std::optional<std::string> label;      // exactly this label ("" = entries without one)
  std::optional<IntercomType> type;
  std::optional<Operation> operation;
  std::optional<std::int64_t> fromUtcMs;  // inclusive
  std::optional<std::int64_t> toUtcMs;    // exclusive
  std::string search;                    // a part of the label, file path, port or message
  std::size_t limit = 0;                 // 0 = all
};

// One place where a key is held: a key slot of the latest entry of an object.
struct KeyPlace {
  std::string entryId;
  std::int64_t timeUtcMs = 0;
  std::string label;
  std::string filePath;
  std::optional<IntercomType> type;
  // The apartment as the type's page numbers it, or none for a key list / special key.
  std::optional<int> apartment;
  // Where on the page: the key's number within the apartment (1-based), or the list row.
  int keyNumber = 0;
  // "кв." table, "список", "охрана" (guard keys), "системный", "мастер".
  std::string where;
};

// One change of an entry's label, as `label_changes` keeps it, waiting to be sent or on a server.
struct LabelChange {
  std::string entryId;
  std::int64_t timeUtcMs = 0;
  std::string label;
  std::string computer;
  std::string user;
};

// Why the history could not be used. The chip and file commands never fail because of it:
// they show `what()` as a warning and go on.
class HistoryError : public std::runtime_error {
 public:
  enum class Kind {
    NewerSchema,   // written by a newer program (or a schema version no program wrote): refused, left untouched
    NotHistory,    // a file of something else (text, another program's database): refused, left untouched
    ReadOnly,      // the file or its folder cannot be written
    Busy,          // locked by another program for too long
    Damaged,       // damaged, and could not be set aside (another program has it open)
    NotFound,      // no entry with that id
    Ambiguous,     // an id prefix that more than one entry shares
    Io,            // anything else the store reported
  };
  HistoryError(Kind kind, const std::string& message, std::string state = {})
      : std::runtime_error(message), sqlState(std::move(state)), kind_(kind) {}
  Kind kind() const { return kind_; }

  // The server's SQLSTATE (5 characters) when the server answered with an error; empty when the
  // connection failed, timed out or was cancelled, and for this computer's file.
  std::string sqlState;

 private:
  Kind kind_;
};

class HistoryStore {
 public:
  virtual ~HistoryStore() = default;

  // Adds one entry, whole or not at all. Fills `id`, `timeUtcMs`, `computer` and `user` when
  // they are empty/zero and returns the id. Also indexes every key the record holds.
  virtual std::string Add(Entry entry) = 0;

  // Adds many entries at once (an import, a server's batch): each as Add does, all or none
  // where the store can. Returns their ids in order.
  virtual std::vector<std::string> AddAll(std::vector<Entry> entries) {
    std::vector<std::string> ids;
    for (Entry& entry : entries) ids.push_back(Add(std::move(entry)));
    return ids;
  }

  // Entries matching `filter`, newest first, without their content.
  virtual std::vector<Entry> List(const ListFilter& filter) const = 0;

  // One entry with its content. `idOrPrefix`: a whole id or a unique start of one (at least
  // 4 hex digits). Throws NotFound or Ambiguous.
  virtual Entry Get(std::string_view idOrPrefix) const = 0;

  // Sets (or changes) the label of an entry. Throws NotFound or Ambiguous.
  virtual void SetLabel(std::string_view idOrPrefix, const std::string& label) = 0;

  // Every object (label; or file, for entries without a label) whose latest entry with a
  // record holds `keyCode` (24-bit), with the apartment and key number.
  virtual std::vector<KeyPlace> FindKey(std::uint32_t keyCode) const = 0;

  // The label the latest labelled entry this computer recorded of this data file carries ("" when
  // none): a data file remembers its object, as this computer's user gave it, never another's.
  virtual std::string LabelOfFile(const std::string& filePath) const = 0;

  // Where the history lives, for messages ("history.sqlite" path or a server address).
  virtual std::string Location() const = 0;
};

}  // namespace kesta::history
