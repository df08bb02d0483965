// Type 6 (FIM-72M): a 24C64 with 200 apartments of twelve keys. The stored image is 8194 bytes;
// only the first 8192 reach a chip.
//   0 service password, 2 system password, 4 common code low, 5 switches, 6 common code high,
//   7 header CRC, 8 keys 0..599, 1808 lock-open time, 1809 concierge apartment (3 bytes),
//   1812 0xFF, 1813 volume, 1814 10 x 0xFF, 1824 system keys 1..5, 1839 9 x 0xFF, 1848 codes 0..99,
//   2048 8 x 0xFF, 2056 keys 600..1199, 3856 248 x 0xFF, 4104 keys 1200..1799, 5904 42 x 0xFF,
//   5946 codes 100..199, 6146 8 x 0xFF, 6154 keys 1800..2399, 7954 240 x 0xFF.

#include <algorithm>

#include "keydb/crc8.h"
#include "keydb/encodings.h"
#include "layouts/image_io.h"
#include "layouts/layout_evidence.h"
#include "layouts/layouts.h"
#include "layouts/page_fill.h"
#include "layouts/regions.h"

namespace kesta {
namespace {

constexpr std::size_t kImageSize = 8194;
// Around the settings bytes (lock-open time, concierge apartment, volume) at 1808..1813.
constexpr Region kBeforeSettings[] = {KeysAt(0, 600)};
constexpr Region kAfterSettings[] = {Filler(10), SpecialKeysAt(0, 5), Filler(9),   CodesAt(0, 100),
                                     Filler(8),  KeysAt(600, 600),    Filler(248), KeysAt(1200, 600),
                                     Filler(42), CodesAt(100, 100),   Filler(8),   KeysAt(1800, 600),
                                     Filler(240)};

}  // namespace

LoadResult LoadType6Image(KeyDatabase& db, std::span<const std::uint8_t> image, const IntegrityQuestion& ask) {
  KeyDatabase work = db;
  ImageReader in(image);
  // Unlike the passwords, the common code's bytes always count in the CRC as stored.
  const PasswordHeader header = ReadPasswordHeader(in, CommonCodeCrc::AsStored);
  work.ServicePassword = header.service;
  work.SystemPassword = header.system;
  work.CommonCode = header.common;
  work.ConfigFlags = header.flags;
  work.HeaderCrc = header.crc;

  if (header.crc != header.stored && !ask()) return LoadResult::Rejected;

  ReadRegions(in, work, kBeforeSettings);
  work.LockOpenTime = static_cast<std::int8_t>(in.Next());
  const std::uint8_t c0 = in.Next();
  const std::uint8_t c1 = in.Next();
  const std::uint8_t c2 = in.Next();
  work.ConciergeApartment = static_cast<std::int32_t>(c0 | (c1 << 8) | (c2 << 16));
  in.Skip(1);
  work.VolumeLevel = static_cast<std::int8_t>(in.Next());
  ReadRegions(in, work, kAfterSettings);
  db = work;
  return LoadResult::Accepted;
}

LayoutEvidence ExamineType6Image(std::span<const std::uint8_t> image) {
  LayoutEvidence evidence;
  ExaminePasswordHeader(image, CommonCodeCrc::AsStored, evidence);
  EvidenceReader in(image, evidence);
  in.Skip(8);
  ExamineRegions(in, kBeforeSettings);
  // The settings as the page's spin boxes hold them.
  static const FormModel form;
  in.Setting(1, form.CSpinEdit2.minimum, form.CSpinEdit2.maximum);
  in.Setting(3, form.CSpinEdit3.minimum, form.CSpinEdit3.maximum);
  in.Filler(1);
  in.Setting(1, form.CSpinEdit4.minimum, form.CSpinEdit4.maximum);
  ExamineRegions(in, kAfterSettings);
  return evidence;
}

Image StoreType6Image(KeyDatabase& db) {
  const auto header = I2cHeaderBytes(StoreCodeWord(db.ServicePassword), db);
  db.HeaderCrc = Crc8(header);
  ImageWriter out(kImageSize);
  for (std::uint8_t b : header) out.Put(b);
  out.Put(db.HeaderCrc);
  WriteRegions(out, db, kBeforeSettings);
  out.Put(static_cast<std::uint8_t>(db.LockOpenTime));
  const auto concierge = static_cast<std::uint32_t>(db.ConciergeApartment);
  for (int shift : {0, 8, 16}) out.Put(static_cast<std::uint8_t>(concierge >> shift));
  out.Put(0xFF);
  out.Put(static_cast<std::uint8_t>(db.VolumeLevel));
  WriteRegions(out, db, kAfterSettings);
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
