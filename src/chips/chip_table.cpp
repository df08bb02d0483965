/*
 * Holds one constant row per chip for reads, writes and copies, and answers lookups by chip with a
 * linear scan that returns null when a chip has no row. Two switches map a chip and an intercom
 * type to a layout: the layout a read hands its image to, and the layout whose store a write
 * sends. Nothing here keeps state, so every lookup depends only on its arguments, and a returned
 * row pointer stays valid for the whole run.
 */
#include "chips/chip_table.h"

namespace kesta {
namespace {

using std::chrono::milliseconds;

// 24C32 has no row, so ReadSpecOf returns null for it. Each row's size is blocks × blockSize and
// equals ChipSize: 24C16 16×128 = 2048, 24C64 64×128 = 8192, DS1995 8×256 = 2048, DS1996 32×256 =
// 8192. DS1996 alone waits in Plain mode, stops after its last block and gives a silent block its
// own message.
constexpr ReadSpec kReads[] = {
    {ChipKind::Chip24C16, CmdRead24C16, 16, 128, WaitMode::Pumping, "~dev24c16.tmp", false, true, false},
    {ChipKind::Chip24C64, CmdRead24C64, 64, 128, WaitMode::Pumping, "~dev24c64.tmp", false, true, false},
    {ChipKind::DS1995, CmdReadDS, 8, 256, WaitMode::Pumping, "~dev1995.tmp", true, false, false},
    {ChipKind::DS1996, CmdReadDS, 32, 256, WaitMode::Plain, "~dev1996.tmp", true, false, true},
};

// Only 24C16, 24C64 and DS1996 can be written; 24C32 and DS1995 get null. Sizes again match
// ChipSize (128×16 = 2048, 256×32 = 8192). For example, the 24C16 row always stops capture with a
// one-byte stop answer, pauses 500 ms, checks the adapter, pauses another 100 ms and keeps its
// image when a write fails.
constexpr WriteSpec kWrites[] = {
    {ChipKind::Chip24C16, CmdWrite24C16, 128, 16, "~dev24c16.tmp", true, 1, milliseconds(500), true, milliseconds(100),
     true},
    {ChipKind::Chip24C64, CmdWrite24C64, 256, 32, "~dev24c64.tmp", true, 0, milliseconds(600), true, milliseconds(0),
     true},
    {ChipKind::DS1996, CmdWriteDS, 256, 32, "~dev1996.tmp", false, 0, milliseconds(0), false, milliseconds(0), false},
};

// Each row reads and writes the same byte count in different block shapes: 24C64 reads 64×128 and
// writes 256×32, both 8192; 24C32 reads 32×128 and writes 128×32, both 4096. The three 24Cxx rows
// share one copy file, and only DS1996 reopens the port for the write.
constexpr CopySpec kCopies[] = {
    {ChipKind::Chip24C16, CmdRead24C16, 16, 128, CmdWrite24C16, 128, 16, "~dev24cxx.tmp", false},
    {ChipKind::Chip24C32, CmdRead24C32, 32, 128, CmdWrite24C32, 128, 32, "~dev24cxx.tmp", false},
    {ChipKind::Chip24C64, CmdRead24C64, 64, 128, CmdWrite24C64, 256, 32, "~dev24cxx.tmp", false},
    {ChipKind::DS1996, CmdReadDS, 32, 256, CmdWriteDS, 256, 32, "~devDS19xx.tmp", true},
};

// The first row whose chip matches wins, so a chip listed twice would hide its later rows.
template <typename Row, std::size_t N>
const Row* Find(const Row (&table)[N], ChipKind chip) {
  for (const Row& chipRow : table)
    if (chipRow.chip == chip) return &chipRow;
  return nullptr;
}

}  // namespace

const ReadSpec* ReadSpecOf(ChipKind chip) {
  return Find(kReads, chip);
}
const WriteSpec* WriteSpecOf(ChipKind chip) {
  return Find(kWrites, chip);
}
const CopySpec* CopySpecOf(ChipKind chip) {
  return Find(kCopies, chip);
}

// Only a 24C16 read for a FIM-72M asks for the later conversion to type 6. A 24C64 read for a
// FIM-72M hands its image straight to Type6, and a DS1995 read hands it to its own Type5Ds1995
// layout.
std::optional<HandOver> HandOverOf(ChipKind chip, IntercomType type) {
  switch (chip) {
    case ChipKind::Chip24C16:
      switch (type) {
        case IntercomType::Fim72:
        case IntercomType::Fim71:
          return HandOver{Layout::Type01};
        case IntercomType::Tev50:
          return HandOver{Layout::Type2};
        case IntercomType::Fim84:
          return HandOver{Layout::Type3};
        case IntercomType::Fim72M:
          return HandOver{Layout::Type01, true};
        case IntercomType::Fim86:
        case IntercomType::S20:
          return std::nullopt;
      }
      // Reached only by a type value that none of the cases above names.
      return std::nullopt;
    case ChipKind::Chip24C64:
      if (type == IntercomType::Fim86) return HandOver{Layout::Type4};
      if (type == IntercomType::Fim72M) return HandOver{Layout::Type6};
      return std::nullopt;
    case ChipKind::DS1995:
      if (type == IntercomType::S20) return HandOver{Layout::Type5Ds1995};
      return std::nullopt;
    case ChipKind::DS1996:
      if (type == IntercomType::S20) return HandOver{Layout::Type5};
      return std::nullopt;
    case ChipKind::Chip24C32:
      return std::nullopt;
  }
  return std::nullopt;
}

// Unlike HandOverOf, a DS1996 gets Type5 whatever the selected type, and a 24C16 selected for a
// FIM-72M has no store even though its read hands over. DS1995 has no store because it has no
// write row.
std::optional<Layout> StoreLayoutOf(ChipKind chip, IntercomType type) {
  switch (chip) {
    case ChipKind::Chip24C16:
      if (type == IntercomType::Fim72 || type == IntercomType::Fim71) return Layout::Type01;
      if (type == IntercomType::Tev50) return Layout::Type2;
      if (type == IntercomType::Fim84) return Layout::Type3;
      return std::nullopt;
    case ChipKind::Chip24C64:
      if (type == IntercomType::Fim86) return Layout::Type4;
      if (type == IntercomType::Fim72M) return Layout::Type6;
      return std::nullopt;
    case ChipKind::DS1996:
      return Layout::Type5;  // whatever the type
    case ChipKind::Chip24C32:
    case ChipKind::DS1995:
      return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace kesta
