// Type 6 (FIM-72M): a 24C64 with 200 apartments of twelve keys. The stored image is 8194 bytes;
// only the first 8192 reach a chip.
//   0 service password, 2 system password, 4 common code low, 5 switches, 6 common code high,
//   7 header CRC, 8 keys 0..599, 1808 lock-open time, 1809 concierge apartment (3 bytes),
//   1812 0xFF, 1813 volume, 1814 10 x 0xFF, 1824 system keys 1..5, 1839 9 x 0xFF, 1848 codes 0..99,
//   2048 8 x 0xFF, 2056 keys 600..1199, 3856 248 x 0xFF, 4104 keys 1200..1799, 5904 42 x 0xFF,
//   5946 codes 100..199, 6146 8 x 0xFF, 6154 keys 1800..2399, 7954 240 x 0xFF.

#include <algorithm>
#include <utility>

#include "keydb/crc8.h"
#include "keydb/encodings.h"
#include "layouts/image_io.h"
#include "layouts/layouts.h"
#include "layouts/page_fill.h"

namespace kesta {
namespace {

constexpr std::size_t kImageSize = 8194;
constexpr std::size_t kSystemKeys = 5;

}  // namespace

LoadResult LoadType6Image(KeyDatabase& db, std::span<const std::uint8_t> image, const IntegrityQuestion& ask) {
  KeyDatabase work = db;
  ImageReader in(image);
  std::uint8_t crc = 0;
  for (std::uint16_t* password : {&work.ServicePassword, &work.SystemPassword}) {
    const std::uint8_t first = in.Next();
    const LoadedCodeWord word = LoadCodeWord(first, in.Next());
    *password = word.word;
    for (std::uint8_t b : word.crcBytes) crc = Crc8Update(crc, b);
  }
  // Unlike the passwords, the common code's bytes always count in the CRC as stored.
  const std::uint8_t commonLow = in.Next();
  work.ConfigFlags = in.Next();
  const std::uint8_t commonHigh = in.Next();
  work.CommonCode = LoadCodeWord(commonLow, commonHigh).word;
  for (std::uint8_t b : {commonLow, work.ConfigFlags, commonHigh}) crc = Crc8Update(crc, b);
  work.HeaderCrc = crc;
  const std::uint8_t stored = in.Next();

  if (crc != stored && !ask()) return LoadResult::Rejected;

  auto keys = std::span(work.KeyTable);
  auto codes = std::span(work.CodeTable);
  ReadKeySlots(in, keys.subspan(0, 600));
  work.LockOpenTime = static_cast<std::int8_t>(in.Next());
  const std::uint8_t c0 = in.Next();
  const std::uint8_t c1 = in.Next();
  const std::uint8_t c2 = in.Next();
  work.ConciergeApartment = static_cast<std::int32_t>(c0 | (c1 << 8) | (c2 << 16));
  in.Skip(1);
  work.VolumeLevel = static_cast<std::int8_t>(in.Next());
  in.Skip(10);
  ReadKeySlots(in, std::span(work.SpecialKeys).first(kSystemKeys));
  in.Skip(9);
  ReadCodeWords(in, codes.subspan(0, 100));
  in.Skip(8);
  ReadKeySlots(in, keys.subspan(600, 600));
  in.Skip(248);
  ReadKeySlots(in, keys.subspan(1200, 600));
  in.Skip(42);
  ReadCodeWords(in, codes.subspan(100, 100));
  in.Skip(8);
  ReadKeySlots(in, keys.subspan(1800, 600));
  db = work;
  return LoadResult::Accepted;
}

Image StoreType6Image(KeyDatabase& db) {
  const auto header = I2cHeaderBytes(StoreCodeWord(db.ServicePassword), db);
  db.HeaderCrc = Crc8(header);
  ImageWriter out(kImageSize);
  for (std::uint8_t b : header) out.Put(b);
  out.Put(db.HeaderCrc);
  auto keys = std::span(std::as_const(db.KeyTable));
  auto codes = std::span(std::as_const(db.CodeTable));
  WriteKeySlots(out, keys.subspan(0, 600));
  out.Put(static_cast<std::uint8_t>(db.LockOpenTime));
  const auto concierge = static_cast<std::uint32_t>(db.ConciergeApartment);
  for (int shift : {0, 8, 16}) out.Put(static_cast<std::uint8_t>(concierge >> shift));
  out.Put(0xFF);
  out.Put(static_cast<std::uint8_t>(db.VolumeLevel));
  out.Fill(10);
  WriteKeySlots(out, std::span(std::as_const(db.SpecialKeys)).first(kSystemKeys));
  out.Fill(9);
  WriteCodeWords(out, codes.subspan(0, 100));
  out.Fill(8);
  WriteKeySlots(out, keys.subspan(600, 600));
  out.Fill(248);
  WriteKeySlots(out, keys.subspan(1200, 600));
  out.Fill(42);
  WriteCodeWords(out, codes.subspan(100, 100));
  out.Fill(8);
  WriteKeySlots(out, keys.subspan(1800, 600));
  out.Fill(240);
  return out.Take();
}

ShowOutcome ShowType6Page(KeyDatabase& db, IntercomType, FormModel& form) {
  FillKeyTable(kSGrid9, db, form);
  FillSpecialKeyTable(kSGrid10, db, form);
  form.MaskEdit14.SetText(CodeText(db.ServicePassword));
  form.MaskEdit15.SetText(CodeText(db.SystemPassword));
  form.MaskEdit16.SetText(CodeText(db.CommonCode));
  ShowOutcome outcome;
  outcome.switchClicked = ShowSwitches(kType6Switches, db.ConfigFlags, form);
  // A value outside a box's range shows as the nearest end; only the user's change stores one.
  auto show = [](SpinModel& spin, std::int64_t value) {
    spin.value = static_cast<int>(std::clamp<std::int64_t>(value, spin.minimum, spin.maximum));
  };
  show(form.CSpinEdit3, db.ConciergeApartment);
  show(form.CSpinEdit2, db.LockOpenTime);
  show(form.CSpinEdit4, db.VolumeLevel);
  form.focus = "MaskEdit14";
  return outcome;
}

}  // namespace kesta
