// Types 0 and 1 (FIM-72 family, FIM-71): a 24C16 of 2048 bytes.
//   0x000 service password, 0x002 system password, 0x004 common code low, 0x005 switches,
//   0x006 common code high, 0x007 header CRC, 0x008 600 keys, 0x710 40 x 0xFF, 0x738 100 codes.

#include <algorithm>

#include "keydb/crc8.h"
#include "keydb/encodings.h"
#include "layouts/image_io.h"
#include "layouts/layouts.h"
#include "layouts/page_fill.h"
#include "layouts/regions.h"

namespace kesta {
namespace {

constexpr std::size_t kApartments = 100;
constexpr std::size_t kKeys = 600;
constexpr Region kBody[] = {KeysAt(0, kKeys), Filler(40), CodesAt(0, kApartments)};

}  // namespace

LoadResult LoadType01Image(KeyDatabase& db, std::span<const std::uint8_t> image, const IntegrityQuestion& ask) {
  KeyDatabase work = db;
  ImageReader in(image);
  // The common code's two bytes stand around the switch byte.
  const PasswordHeader header = ReadPasswordHeader(in, CommonCodeCrc::CodeWordRule);
  work.ServicePassword = header.service;
  work.SystemPassword = header.system;
  work.CommonCode = header.common;
  work.ConfigFlags = header.flags;
  work.HeaderCrc = header.crc;

  if (header.crc != header.stored && !ask()) return LoadResult::Rejected;

  ReadRegions(in, work, kBody);
  std::fill(work.KeyTable.begin() + kKeys, work.KeyTable.begin() + 1800, kEmptySlot);
  std::fill(work.CodeTable.begin() + kApartments, work.CodeTable.end(), kEmptyCode);
  db = work;
  return LoadResult::Accepted;
}

LayoutEvidence ExamineType01Image(std::span<const std::uint8_t> image) {
  LayoutEvidence evidence;
  ExaminePasswordHeader(image, CommonCodeCrc::CodeWordRule, evidence);
  EvidenceReader in(image, evidence);
  in.Skip(8);
  ExamineRegions(in, kBody);
  return evidence;
}

Image StoreType01Image(KeyDatabase& db) {
  const auto header = I2cHeaderBytes(StoreCodeWord(db.ServicePassword), db);
  db.HeaderCrc = Crc8(header);
  ImageWriter out(2048);
  for (std::uint8_t b : header) out.Put(b);
  out.Put(db.HeaderCrc);
  WriteRegions(out, db, kBody);
  return out.Take();
}

ShowOutcome ShowType01Page(KeyDatabase& db, IntercomType type, FormModel& form) {
  FillKeyTable(kSGrid1, db, form);
  form.MaskEdit1.SetText(CodeText(db.ServicePassword));
  form.MaskEdit2.SetText(CodeText(db.SystemPassword));
  form.MaskEdit3.SetText(CodeText(db.CommonCode));

  // Type 1 hides the switches; CB4 is never shown, so its bit only travels from load to store.
  const bool switchesShown = type != IntercomType::Fim71;
  form.GroupBox3Visible = switchesShown;
  ShowOutcome outcome;
  for (const SwitchSpec& switchRow : kType01Switches) {
    if (switchRow.box == &FormModel::CB4) continue;
    (form.*switchRow.box).visible = switchesShown;
    if (switchesShown) outcome.switchClicked |= ShowSwitch(switchRow, db.ConfigFlags, form);
  }
  form.focus = "MaskEdit1";
  return outcome;
}

}  // namespace kesta
