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
#include "layouts/layouts.h"
#include "layouts/page_fill.h"

namespace kesta {
namespace {

struct Form {
  std::size_t codes;
  std::size_t keys;
};
constexpr Form kDs1996{200, 1800};
constexpr Form kDs1995{100, 425};

LoadResult LoadS20(KeyDatabase& db, std::span<const std::uint8_t> image, const IntegrityQuestion& ask, Form form) {
  KeyDatabase work = db;
  ImageReader in(image);
  for (std::size_t i = 0; i < form.codes; ++i) {
    std::uint8_t low = in.Next();
    std::uint8_t high = in.Next();
    if (!DecodeDigitByte(low).valid || !DecodeDigitByte(high).valid) low = high = 0xFF;
    const std::uint8_t crc = in.Next();
    work.HeaderCrc = Crc8Update(Crc8Update(Crc8Update(0, low), high), crc);
    const DigitByte lowDigits = DecodeDigitByte(low);
    const DigitByte highDigits = DecodeDigitByte(high);
    work.CodeTable[i] = work.HeaderCrc == 0 && lowDigits.valid && highDigits.valid
                            ? static_cast<std::uint16_t>((highDigits.value << 8) | lowDigits.value)
                            : kEmptyCode;
  }
  in.Skip(8);

  std::uint8_t crc = 0;
  work.ServicePassword = ReadHeaderWord(in, crc);
  work.SystemPassword = ReadHeaderWord(in, crc);
  work.ConfigFlags = in.Next();
  crc = Crc8Update(crc, work.ConfigFlags);
  work.CommonCode = ReadHeaderWord(in, crc);
  work.HeaderCrc = crc;
  const std::uint8_t stored = in.Next();
  if (crc != stored) {
    if (!ask()) return LoadResult::Rejected;
    // The header could not be trusted: the controller's defaults take its place.
    work.ServicePassword = 0x7394;
    work.SystemPassword = 0x7394;
    work.CommonCode = 0x6583;
    work.ConfigFlags = 0x7F;
  }
  in.Skip(8);

  for (std::size_t i = 0; i < form.keys; ++i) {
    const KeyBytes key{in.Next(), in.Next(), in.Next()};
    const std::uint8_t keyCrc = in.Next();
    work.HeaderCrc = Crc8Update(Crc8Update(Crc8Update(Crc8Update(0, key.b0), key.b1), key.b2), keyCrc);
    work.KeyTable[i] = work.HeaderCrc == 0 ? SlotOfKey(key) : kEmptySlot;
  }
  db = work;
  return LoadResult::Accepted;
}

}  // namespace

LoadResult LoadType5Image(KeyDatabase& db, std::span<const std::uint8_t> image, const IntegrityQuestion& ask) {
  return LoadS20(db, image, ask, kDs1996);
}

LoadResult LoadType5Ds1995Image(KeyDatabase& db, std::span<const std::uint8_t> image, const IntegrityQuestion& ask) {
  return LoadS20(db, image, ask, kDs1995);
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
