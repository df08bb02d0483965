// Type 2 (TEV-50): a 24C16 holding a plain list of 670 keys, 7 guard keys and a master key.
//   0x000 a four-digit word in the service password's place, 0x002 master key b0 b1 b2,
//   0x005 0x01, 0x006 0x00, 0x007 header CRC, 0x008 670 keys, 0x7E2 7 guard keys, 0x7F7 3 x 0xFF.
// The header CRC takes the master key in the order b2 b1 b0 although it is stored b0 b1 b2.

#include <algorithm>

#include "keydb/crc8.h"
#include "keydb/encodings.h"
#include "layouts/image_io.h"
#include "layouts/layout_evidence.h"
#include "layouts/layouts.h"
#include "layouts/page_fill.h"

namespace kesta {
namespace {

constexpr std::size_t kKeys = 670;

std::uint8_t HeaderCrcOf(std::array<std::uint8_t, 2> password, KeyBytes master, std::uint8_t b5, std::uint8_t b6) {
  std::uint8_t crc = 0;
  for (std::uint8_t b : {password[0], password[1], master.b2, master.b1, master.b0, b5, b6}) crc = Crc8Update(crc, b);
  return crc;
}

}  // namespace

LoadResult LoadType2Image(KeyDatabase& db, std::span<const std::uint8_t> image, const IntegrityQuestion& ask) {
  KeyDatabase work = db;
  ImageReader in(image);
  const std::uint8_t first = in.Next();
  const LoadedCodeWord password = LoadCodeWord(first, in.Next());
  work.ServicePassword = password.word;
  KeyBytes master;
  master.b0 = in.Next();
  master.b1 = in.Next();
  master.b2 = in.Next();
  work.MasterKey = WithKeyBytes(work.MasterKey, master);
  const std::uint8_t b5 = in.Next();
  const std::uint8_t b6 = in.Next();
  const std::uint8_t stored = in.Next();
  work.HeaderCrc = HeaderCrcOf(password.crcBytes, master, b5, b6);

  if (work.HeaderCrc != stored && !ask()) return LoadResult::Rejected;

  ReadKeySlots(in, std::span(work.KeyTable).first(kKeys));
  ReadKeySlots(in, work.SpecialKeys);
  std::fill(work.KeyTable.begin() + kKeys, work.KeyTable.end(), kEmptySlot);
  db = work;
  return LoadResult::Accepted;
}

LayoutEvidence ExamineType2Image(std::span<const std::uint8_t> image) {
  LayoutEvidence evidence;
  EvidenceReader in(image, evidence);
  if (in.Holds(8)) {
    const LoadedCodeWord password = LoadCodeWord(image[0], image[1]);
    const KeyBytes master{image[2], image[3], image[4]};
    evidence.headerCrc = HeaderCrcOf(password.crcBytes, master, image[5], image[6]) == image[7];
    CountCodeWord(evidence.words, image[0], image[1]);
  }
  in.Skip(2);
  in.Keys(1);
  in.Constant(0x01);
  in.Constant(0x00);
  in.Skip(1);
  in.Keys(kKeys);
  in.Keys(7);
  // The stored image ends with three bytes 0xFF; a chip written from it has 0xFF up to its end.
  in.Filler(3 + 6);
  return evidence;
}

Image StoreType2Image(KeyDatabase& db) {
  const auto password = StoreCodeWord(db.ServicePassword);
  const KeyBytes master = KeyOfSlot(db.MasterKey);
  db.HeaderCrc = HeaderCrcOf(password, master, 0x01, 0x00);
  ImageWriter out(2042);
  out.Put(password[0]);
  out.Put(password[1]);
  out.PutKeySlot(db.MasterKey);
  out.Put(0x01);
  out.Put(0x00);
  out.Put(db.HeaderCrc);
  WriteKeySlots(out, std::span(db.KeyTable).first(kKeys));
  WriteKeySlots(out, db.SpecialKeys);
  out.Fill(3);
  return out.Take();
}

ShowOutcome ShowType2Page(KeyDatabase& db, IntercomType, FormModel& form) {
  FillKeyTable(kSGrid2, db, form);
  FillSpecialKeyTable(kSGrid3, db, form);
  form.Edit2.text = KeyText(db.MasterKey);
  form.focus = "Edit2";
  return {};
}

}  // namespace kesta
