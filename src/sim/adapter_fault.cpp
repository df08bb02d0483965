/*
 * Names the adapter's fault kinds and applies a fault to one answer. ShapeAnswer copies the answer
 * into OutputBytes with no pauses, then, when AppliesTo accepts the command and block, changes
 * them as the kind says and reports through `changed` whether anything moved. FaultKindName and
 * FaultKindFromName search the same table in opposite directions, so a name read back gives its
 * kind again.
 */
#include "sim/adapter_fault.h"

#include <array>

namespace kesta::sim {
namespace {

struct FaultName {
  FaultKind kind;
  std::string_view name;
};

// Each kind appears once, so both lookups have a single match.
constexpr std::array<FaultName, 6> kFaultNames{{
    {FaultKind::None, "none"},
    {FaultKind::Silence, "silence"},
    {FaultKind::ShortAnswer, "short"},
    {FaultKind::WrongSum, "wrongsum"},
    {FaultKind::WrongAck, "wrongack"},
    {FaultKind::CutInMiddle, "cut"},
}};

}  // namespace

bool AdapterFault::AppliesTo(std::uint8_t command, std::size_t block) const {
  if (kind == FaultKind::None) return false;
  // An empty onlyCommand lets every command through.
  if (onlyCommand && *onlyCommand != command) return false;
  // With fromBlock 3, blocks 0 to 2 pass untouched.
  return block >= fromBlock;
}

std::string_view FaultKindName(FaultKind kind) {
  for (const FaultName& entry : kFaultNames)
    if (entry.kind == kind) return entry.name;
  // Reached only for a value not in the table.
  return "?";
}

std::optional<FaultKind> FaultKindFromName(std::string_view name) {
  for (const FaultName& entry : kFaultNames)
    if (entry.name == name) return entry.kind;
  return std::nullopt;
}

std::vector<OutputByte> ShapeAnswer(const AdapterFault& fault, AnswerKind kind, std::uint8_t command, std::size_t block,
                                    std::span<const std::uint8_t> answer, bool* changed) {
  std::vector<OutputByte> out;
  out.reserve(answer.size());
  for (std::uint8_t byte : answer) out.push_back({byte, {}});
  bool altered = false;
  // An empty answer is never changed, and `changed` reports false.
  if (fault.AppliesTo(command, block) && !out.empty()) {
    switch (fault.kind) {
      case FaultKind::None:
        break;
      case FaultKind::Silence:
        out.clear();
        altered = true;
        break;
      case FaultKind::ShortAnswer: {
        // Keeps one byte fewer by default: 5 bytes become 4. A keepBytes at or above the size
        // changes nothing; keepBytes 0 sends nothing yet counts as altered.
        const std::size_t keep = fault.keepBytes.value_or(out.size() - 1);
        if (keep < out.size()) {
          out.resize(keep);
          altered = true;
        }
        break;
      }
      case FaultKind::WrongSum:
        if (kind == AnswerKind::ReadBlock || kind == AnswerKind::ReaderFrame) {
          // The last byte goes one up, wrapping 0xFF to 0x00; other answer kinds pass unchanged
          // and count as not altered.
          ++out.back().value;
          altered = true;
        }
        break;
      case FaultKind::WrongAck:
        if (kind == AnswerKind::WriteAck) {
          ++out.back().value;
          altered = true;
        }
        break;
      case FaultKind::CutInMiddle:
        if (out.size() >= 2) {
          // The pause goes before the middle byte: of 5 bytes, 2 go, then the gap, then 3. A
          // single byte cannot be split.
          out[out.size() / 2].gapBefore = fault.gap;
          altered = true;
        }
        break;
    }
  }
  // `changed` may be null.
  if (changed) *changed = altered;
  return out;
}

}  // namespace kesta::sim
