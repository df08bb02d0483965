// Type 3 (FIM-84): a 24C16 with 30 keys for each of 16 apartments, no CRC and no codes.
//   0x000 master key, 0x003 unused, 0x004 concierge apartment (kept in HeaderCrc), 0x005 switches,
//   0x006 lock-open time (kept in CommonCode), 0x007 unused, 0x008 480 keys, then 0xFF.

#include <algorithm>

#include "keydb/encodings.h"
#include "layouts/image_io.h"
#include "layouts/layout_evidence.h"
#include "layouts/layouts.h"
#include "layouts/page_fill.h"

namespace kesta {
namespace {

constexpr std::size_t kKeys = 480;
constexpr std::size_t kChipSize = 2048;

}  // namespace

LoadResult LoadType3Image(KeyDatabase& db, std::span<const std::uint8_t> image, const IntegrityQuestion&) {
  ImageReader in(image);
  db.MasterKey = in.NextKeySlot();
  in.Skip(1);
  db.HeaderCrc = in.Next();
  db.ConfigFlags = in.Next();
  db.CommonCode = in.Next();
  in.Skip(1);
  ReadKeySlots(in, std::span(db.KeyTable).first(kKeys));
  return LoadResult::Accepted;
}

LayoutEvidence ExamineType3Image(std::span<const std::uint8_t> image) {
  LayoutEvidence evidence;
  EvidenceReader in(image, evidence);
  in.Keys(1);
  in.Filler(1);
  // The concierge apartment is typed as two digits; a blank chip's 0xFF travels on unchanged.
  const bool conciergeInside = in.Holds(1);
  const std::uint8_t concierge = in.Next();
  if (conciergeInside) evidence.settings.Add(concierge == 0xFF || IsPlainBcd(concierge));
  in.Skip(1);  // the switches
  // The page stores the lock-open time it shows, within the spin box's range.
  static const SpinModel lockTime = FormModel().CSpinEdit1;
  in.Setting(1, lockTime.minimum, lockTime.maximum);
  in.Filler(1);
  in.Keys(kKeys);
  in.Filler(kChipSize - 8 - 3 * kKeys);
  return evidence;
}

Image StoreType3Image(KeyDatabase& db) {
  ImageWriter out(kChipSize);
  out.PutKeySlot(db.MasterKey);
  out.Put(0xFF);
  out.Put(db.HeaderCrc);
  out.Put(db.ConfigFlags);
  out.Put(static_cast<std::uint8_t>(db.CommonCode & 0xFF));
  out.Put(0xFF);
  WriteKeySlots(out, std::span(db.KeyTable).first(kKeys));
  out.Fill(kChipSize - out.Size());
  return out.Take();
}

ShowOutcome ShowType3Page(KeyDatabase& db, IntercomType, FormModel& form) {
  FillKeyTable(kSGrid5, db, form);
  form.MaskEdit7.SetText(TwoDigitText(db.HeaderCrc));
  form.Edit3.text = KeyText(db.MasterKey);
  ShowOutcome outcome;
  outcome.switchClicked = ShowSwitches(kType3Switches, db.ConfigFlags, form);
  // The spin box holds only 1..12 and its change handler stores what it shows.
  SpinModel& lockTime = form.CSpinEdit1;
  lockTime.value = std::clamp<int>(db.CommonCode, lockTime.minimum, lockTime.maximum);
  db.CommonCode = static_cast<std::uint16_t>(lockTime.value);
  return outcome;
}

}  // namespace kesta
