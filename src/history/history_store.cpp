#include "history/history_store.h"

#include <array>
#include <utility>

namespace kesta::history {
namespace {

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
  return {};
}

std::optional<Operation> OperationFromText(std::string_view text) {
  for (const auto& [value, own] : kOperations)
    if (own == text) return value;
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

}  // namespace kesta::history
