// Type 5 (S20) on a DS1996 (8192 bytes) or, reduced, a DS1995 (2048 bytes). Every code and key
// carries its own CRC-8 byte and the header one too:
//   code record  lo hi crc        (empty: FF FF B4)
//   key record   b0 b1 b2 crc     (empty: FF FF FF 66)
//   header       service lo hi, system lo hi, switches, common lo hi, crc
// DS1996: 0 200 codes, 600 8 x 0xFF, 608 header, 616 8 x 0xFF, 624 1800 keys, 7824 368 x 0xFF.
// DS1995: 0 100 codes, 300 8 unread, 308 header, 316 8 unread, 324 425 keys.

#include <algorithm>

#include "keydb/crc8.h"
#include "keydb/encodings.h"
#include "layouts/image_io.h"
#include "layouts/layout_evidence.h"
#include "layouts/layouts.h"
#include "layouts/page_fill.h"

namespace kesta {
namespace {

struct Form {
  std::size_t codes;
  std::size_t keys;
  bool gapsWritten;  // the store writes the gaps around the header and the tail as 0xFF
};
constexpr Form kDs1996{200, 1800, true};
constexpr Form kDs1995{100, 425, false};
constexpr std::size_t kGap = 8;
constexpr std::size_t kDs1996Tail = 368;

// A code record as the load takes it: an invalid digit byte makes both bytes count as 0xFF.
// `check` is the CRC over the record with its own CRC byte, which the load leaves in HeaderCrc:
// 0 when the record is sound.
struct CodeRecord {
  std::uint8_t check = 0;
  bool crcHolds = false;
  std::uint16_t word = kEmptyCode;
};
CodeRecord ReadCodeRecord(ImageReader& in) {
  std::uint8_t low = in.Next();
  std::uint8_t high = in.Next();
  if (!DecodeDigitByte(low).valid || !DecodeDigitByte(high).valid) low = high = 0xFF;
  const std::uint8_t crc = in.Next();
  CodeRecord record;
  record.check = Crc8Update(Crc8Update(Crc8Update(0, low), high), crc);
  record.crcHolds = record.check == 0;
  const DigitByte lowDigits = DecodeDigitByte(low);
  const DigitByte highDigits = DecodeDigitByte(high);
  if (record.crcHolds && lowDigits.valid && highDigits.valid)
    record.word = static_cast<std::uint16_t>((highDigits.value << 8) | lowDigits.value);
  return record;
}

struct KeyRecord {
  std::uint8_t check = 0;
  bool crcHolds = false;
  KeyBytes key;
};
KeyRecord ReadKeyRecord(ImageReader& in) {
  KeyRecord record;
  record.key = {in.Next(), in.Next(), in.Next()};
  const std::uint8_t crc = in.Next();
  record.check = Crc8Update(Crc8Update(Crc8Update(Crc8Update(0, record.key.b0), record.key.b1), record.key.b2), crc);
  record.crcHolds = record.check == 0;
  return record;
}

// The same fields as the 24Cxx password header, but the switches come before both bytes of the
// common code.
PasswordHeader ReadHeader(ImageReader& in) {
  PasswordHeader h;
  h.service = ReadHeaderWord(in, h.crc);
  h.system = ReadHeaderWord(in, h.crc);
  h.flags = in.Next();
  h.crc = Crc8Update(h.crc, h.flags);
  h.common = ReadHeaderWord(in, h.crc);
  h.stored = in.Next();
  return h;
}

LoadResult LoadS20(KeyDatabase& db, std::span<const std::uint8_t> image, const IntegrityQuestion& ask, Form form) {
  KeyDatabase work = db;
  ImageReader in(image);
  for (std::size_t i = 0; i < form.codes; ++i) {
    const CodeRecord record = ReadCodeRecord(in);
    work.CodeTable[i] = record.word;
    work.HeaderCrc = record.check;
  }
  in.Skip(kGap);

  const PasswordHeader header = ReadHeader(in);
  work.ServicePassword = header.service;
  work.SystemPassword = header.system;
  work.ConfigFlags = header.flags;
  work.CommonCode = header.common;
  work.HeaderCrc = header.crc;
  if (header.crc != header.stored) {
    if (!ask()) return LoadResult::Rejected;
    // The header could not be trusted: the controller's defaults take its place.
    work.ServicePassword = 0x7394;
    work.SystemPassword = 0x7394;
    work.CommonCode = 0x6583;
    work.ConfigFlags = 0x7F;
  }
  in.Skip(kGap);

  for (std::size_t i = 0; i < form.keys; ++i) {
    const KeyRecord record = ReadKeyRecord(in);
    work.KeyTable[i] = record.crcHolds ? SlotOfKey(record.key) : kEmptySlot;
    work.HeaderCrc = record.check;
  }
  db = work;
  return LoadResult::Accepted;
}

// The gaps around the header: 0xFF where the store writes them, else not looked at.
void ExamineGap(EvidenceReader& at, Form form) {
  if (form.gapsWritten)
    at.Filler(kGap);
  else
    at.Skip(kGap);
}

// A record with a wrong CRC is one finding; the content of one with a right CRC is counted.
LayoutEvidence ExamineS20(std::span<const std::uint8_t> image, Form form) {
  LayoutEvidence evidence;
  EvidenceReader at(image, evidence);
  for (std::size_t i = 0; i < form.codes; ++i) {
    const bool inside = at.Holds(3);
    const std::size_t p = at.Position();
    const CodeRecord record = ReadCodeRecord(at.Reader());
    if (!inside) continue;
    evidence.recordCrcs.Add(record.crcHolds);
    if (record.crcHolds) CountCodeWord(evidence.codes, image[p], image[p + 1]);
  }
  ExamineGap(at, form);
  const bool headerInside = at.Holds(8);
  const std::size_t h = at.Position();
  const PasswordHeader header = ReadHeader(at.Reader());
  if (headerInside) {
    evidence.headerCrc = header.crc == header.stored;
    CountCodeWord(evidence.words, image[h], image[h + 1]);
    CountCodeWord(evidence.words, image[h + 2], image[h + 3]);
    CountCodeWord(evidence.words, image[h + 5], image[h + 6]);
  }
  ExamineGap(at, form);
  for (std::size_t i = 0; i < form.keys; ++i) {
    const bool inside = at.Holds(4);
    const KeyRecord record = ReadKeyRecord(at.Reader());
    if (!inside) continue;
    evidence.recordCrcs.Add(record.crcHolds);
    if (record.crcHolds) CountKey(evidence.keys, record.key);
  }
  if (form.gapsWritten) at.Filler(kDs1996Tail);
  return evidence;
}

}  // namespace

LoadResult LoadType5Image(KeyDatabase& db, std::span<const std::uint8_t> image, const IntegrityQuestion& ask) {
  return LoadS20(db, image, ask, kDs1996);
}

LoadResult LoadType5Ds1995Image(KeyDatabase& db, std::span<const std::uint8_t> image, const IntegrityQuestion& ask) {
  return LoadS20(db, image, ask, kDs1995);
}

LayoutEvidence ExamineType5Image(std::span<const std::uint8_t> image) {
  return ExamineS20(image, kDs1996);
}

LayoutEvidence ExamineType5Ds1995Image(std::span<const std::uint8_t> image) {
  return ExamineS20(image, kDs1995);
}

Image StoreType5Image(KeyDatabase& db) {
  ImageWriter out(8192);
  for (std::size_t i = 0; i < kDs1996.codes; ++i) {
    const auto bytes = StoreCodeWord(db.CodeTable[i]);
    out.Put(bytes[0]);
    out.Put(bytes[1]);
    db.HeaderCrc = Crc8(bytes);
    out.Put(db.HeaderCrc);
  }
  out.Fill(8);
  const auto service = StoreCodeWord(db.ServicePassword);
  const auto system = StoreCodeWord(db.SystemPassword);
  const auto common = StoreCodeWord(db.CommonCode);
  const std::array<std::uint8_t, 7> header{service[0],     service[1], system[0], system[1],
                                           db.ConfigFlags, common[0],  common[1]};
  for (std::uint8_t b : header) out.Put(b);
  db.HeaderCrc = Crc8(header);
  out.Put(db.HeaderCrc);
  out.Fill(8);
  for (std::size_t i = 0; i < kDs1996.keys; ++i) {
    const KeyBytes key = KeyOfSlot(db.KeyTable[i]);
    const std::array<std::uint8_t, 3> bytes{key.b0, key.b1, key.b2};
    for (std::uint8_t b : bytes) out.Put(b);
    db.HeaderCrc = Crc8(bytes);
    out.Put(db.HeaderCrc);
  }
  out.Fill(8192 - out.Size());
  return out.Take();
}

ShowOutcome ShowType5Page(KeyDatabase& db, IntercomType, FormModel& form) {
  FillKeyTable(kSGrid6, db, form);
  form.MaskEdit8.SetText(CodeText(db.ServicePassword));
  form.MaskEdit9.SetText(CodeText(db.SystemPassword));
  form.MaskEdit10.SetText(CodeText(db.CommonCode));
  ShowOutcome outcome;
  outcome.switchClicked = ShowSwitches(kType5Switches, db.ConfigFlags, form);
  // The list-organisation switch's click enables the sound switch only while it is checked.
  form.CheckBox11.enabled = form.CheckBox9.checked;
  form.focus = "MaskEdit8";
  return outcome;
}

ShowOutcome ShowType5Ds1995Page(KeyDatabase& db, IntercomType, FormModel& form) {
  FillKeyTable(kStringGrid2, db, form);
  form.MaskEdit11.SetText(CodeText(db.ServicePassword));
  form.MaskEdit12.SetText(CodeText(db.SystemPassword));
  form.MaskEdit13.SetText(CodeText(db.CommonCode));
  ShowOutcome outcome;
  outcome.switchClicked = ShowSwitches(kType5Ds1995Switches, db.ConfigFlags, form);
  form.CheckBox2.enabled = form.CheckBox1.checked;
  form.focus = "MaskEdit11";
  return outcome;
}

}  // namespace kesta
