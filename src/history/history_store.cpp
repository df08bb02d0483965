/*
 * Maps Operation and Outcome values to and from the fixed words the stores keep, by a linear scan
 * of two small tables, and builds the status lines about records waiting to be sent or refused by
 * the server.
 */
#include "history/history_store.h"

#include <array>
#include <utility>

#include "history/synced_history_store.h"
#include "text/plural.h"

namespace kesta::history {
namespace {

// Each value and each word appears once, so a value turned into text and back comes out unchanged.
constexpr std::array<std::pair<Operation, std::string_view>, 7> kOperations{{
    {Operation::ChipRead, "read"},
    {Operation::ChipWrite, "write"},
    {Operation::ChipBackup, "backup"},
    {Operation::CopyRead, "copy-read"},
    {Operation::CopyWrite, "copy-write"},
    {Operation::FileOpen, "open"},
    {Operation::FileSave, "save"},
}};

constexpr std::array<std::pair<Outcome, std::string_view>, 6> kOutcomes{{
    {Outcome::Done, "done"},
    {Outcome::Verified, "verified"},
    {Outcome::VerifyFailed, "verify-failed"},
    {Outcome::Failed, "failed"},
    {Outcome::Cancelled, "cancelled"},
    {Outcome::Rejected, "rejected"},
}};

}  // namespace

std::string_view OperationText(Operation op) {
  for (const auto& [value, text] : kOperations)
    if (value == op) return text;
  // A value not in the table, e.g. one cast from a bad integer, gives an empty view.
  return {};
}

std::optional<Operation> OperationFromText(std::string_view text) {
  for (const auto& [value, own] : kOperations)
    if (own == text) return value;
  // An unknown word gives nullopt, so a row holding text no program wrote can be told apart.
  return std::nullopt;
}

std::string_view OutcomeText(Outcome outcome) {
  for (const auto& [value, text] : kOutcomes)
    if (value == outcome) return text;
  return {};
}

std::optional<Outcome> OutcomeFromText(std::string_view text) {
  for (const auto& [value, own] : kOutcomes)
    if (own == text) return value;
  return std::nullopt;
}

// The queue's words, here rather than with the store that sends: the tool of every build says
// them, the Windows one (which keeps no history) included.
std::string WaitingText(std::size_t waiting) {
  constexpr PluralForms kNotSent{"не отправлена", "не отправлены", "не отправлено"};
  const auto count = static_cast<std::int64_t>(waiting);
  // CountText joins the count with the fitting form of kRecordsWord, and PluralWord picks the form
  // of the participle that agrees with the same count.
  return "История: " + CountText(count, kRecordsWord) + " " + std::string(PluralWord(count, kNotSent));
}

std::string RefusedText(std::size_t refused) {
  constexpr PluralForms kNotTaken{"не принята", "не приняты", "не принято"};
  const auto count = static_cast<std::int64_t>(refused);
  // Built as WaitingText is, with the server named at the end.
  return "История: " + CountText(count, kRecordsWord) + " " + std::string(PluralWord(count, kNotTaken)) + " сервером";
}

}  // namespace kesta::history
