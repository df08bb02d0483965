// Type 4 (FIM-86): a 24C64; the layout fills its first 4896 bytes.
//   0 concierge apartment (plain BCD low byte, raw high byte), 2 system password, 4 common code
//   low, 5 switches, 6 common code high, 7 header CRC (written, never checked), 8 keys 0..599,
//   1808 40 x 0xFF, 1848 codes 0..99, 2048 8 x 0xFF, 2056 keys 600..1199, 3856 40 x 0xFF,
//   3896 codes 100..199, 4096 800 digit bytes of Type4Area.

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

constexpr std::size_t kImageSize = 4896;

constexpr Region kBody[] = {KeysAt(0, 600),   Filler(40), CodesAt(0, 100),  Filler(8),
                            KeysAt(600, 600), Filler(40), CodesAt(100, 100)};

}  // namespace

LoadResult LoadType4Image(KeyDatabase& db, std::span<const std::uint8_t> image, const IntegrityQuestion&) {
  ImageReader in(image);
  const std::uint8_t concierge = in.Next();
  const std::uint8_t conciergeHigh = in.Next();
  db.ServicePassword = IsPlainBcd(concierge) && IsPlainBcd(conciergeHigh)
                           ? static_cast<std::uint16_t>(concierge | (conciergeHigh << 8))
                           : kEmptyCode;
  std::uint8_t unchecked = 0;  // this layout's header CRC is written but never checked
  db.SystemPassword = ReadHeaderWord(in, unchecked);
  const std::uint8_t commonLow = in.Next();
  db.ConfigFlags = in.Next();
  db.CommonCode = LoadCodeWord(commonLow, in.Next()).word;
  in.Skip(1);  // the header CRC is not checked

  ReadRegions(in, db, kBody);
  for (std::uint8_t& b : db.Type4Area) {
    const DigitByte digit = DecodeDigitByte(in.Next());
    b = digit.valid ? digit.value : 0xFF;
  }
  std::fill(db.KeyTable.begin() + 1200, db.KeyTable.end(), kEmptySlot);
  return LoadResult::Accepted;
}

LayoutEvidence ExamineType4Image(std::span<const std::uint8_t> image) {
  LayoutEvidence evidence;
  EvidenceReader in(image, evidence);
  if (in.Holds(8)) {
    // The load leaves the CRC unchecked, but the store always writes it over the bytes as stored.
    evidence.headerCrc = Crc8(image.first(7)) == image[7];
    // The concierge apartment in plain BCD, or empty as a blank chip gives it.
    evidence.settings.Add((IsPlainBcd(image[0]) && IsPlainBcd(image[1])) || (image[0] == 0xFF && image[1] == 0xFF));
    CountCodeWord(evidence.words, image[2], image[3]);
    CountCodeWord(evidence.words, image[4], image[6]);
  }
  in.Skip(8);
  ExamineRegions(in, kBody);
  in.DigitBytes(kType4AreaSize);
  return evidence;
}

Image StoreType4Image(KeyDatabase& db) {
  const std::array<std::uint8_t, 2> concierge{static_cast<std::uint8_t>(db.ServicePassword & 0xFF),
                                              static_cast<std::uint8_t>(db.ServicePassword >> 8)};
  const auto header = I2cHeaderBytes(concierge, db);
  db.HeaderCrc = Crc8(header);
  ImageWriter out(kImageSize);
  for (std::uint8_t b : header) out.Put(b);
  out.Put(db.HeaderCrc);
  WriteRegions(out, db, kBody);
  for (std::uint8_t b : db.Type4Area) out.Put(EncodeDigitByte(b));
  return out.Take();
}

ShowOutcome ShowType4Page(KeyDatabase& db, IntercomType, FormModel& form) {
  FillKeyTable(kSGrid4, db, form);
  form.MaskEdit6.SetText(TwoDigitText(static_cast<std::uint8_t>(db.ServicePassword & 0xFF)));
  form.MaskEdit5.SetText(CodeText(db.SystemPassword));
  form.MaskEdit4.SetText(CodeText(db.CommonCode));
  ShowOutcome outcome;
  outcome.switchClicked = ShowSwitch(kType4Switch, db.ConfigFlags, form);
  form.focus = "MaskEdit6";
  return outcome;
}

}  // namespace kesta
