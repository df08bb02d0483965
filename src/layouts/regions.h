#pragma once
// A chip layout's body as a list of regions: runs of key slots, code words or special keys, and
// filler. The same list reads an image (filler skipped) and writes it (filler as 0xFF).

#include <cstddef>
#include <span>

#include "keydb/key_database.h"
#include "layouts/image_io.h"
#include "layouts/layout_evidence.h"

namespace kesta {

struct Region {
  enum class Kind { Keys, Codes, SpecialKeys, Filler };
  Kind kind;
  std::size_t first;  // the first slot or word (unused for filler)
  std::size_t count;  // slots, words or filler bytes
};

constexpr Region KeysAt(std::size_t first, std::size_t count) {
  return {Region::Kind::Keys, first, count};
}
constexpr Region CodesAt(std::size_t first, std::size_t count) {
  return {Region::Kind::Codes, first, count};
}
constexpr Region SpecialKeysAt(std::size_t first, std::size_t count) {
  return {Region::Kind::SpecialKeys, first, count};
}
constexpr Region Filler(std::size_t bytes) {
  return {Region::Kind::Filler, 0, bytes};
}

inline void ReadRegions(ImageReader& in, KeyDatabase& db, std::span<const Region> regions) {
  for (const Region& r : regions) {
    switch (r.kind) {
      case Region::Kind::Keys:
        ReadKeySlots(in, std::span(db.KeyTable).subspan(r.first, r.count));
        break;
      case Region::Kind::Codes:
        ReadCodeWords(in, std::span(db.CodeTable).subspan(r.first, r.count));
        break;
      case Region::Kind::SpecialKeys:
        ReadKeySlots(in, std::span(db.SpecialKeys).subspan(r.first, r.count));
        break;
      case Region::Kind::Filler:
        in.Skip(r.count);
        break;
    }
  }
}

inline void WriteRegions(ImageWriter& out, const KeyDatabase& db, std::span<const Region> regions) {
  for (const Region& r : regions) {
    switch (r.kind) {
      case Region::Kind::Keys:
        WriteKeySlots(out, std::span(db.KeyTable).subspan(r.first, r.count));
        break;
      case Region::Kind::Codes:
        WriteCodeWords(out, std::span(db.CodeTable).subspan(r.first, r.count));
        break;
      case Region::Kind::SpecialKeys:
        WriteKeySlots(out, std::span(db.SpecialKeys).subspan(r.first, r.count));
        break;
      case Region::Kind::Filler:
        out.Fill(r.count);
        break;
    }
  }
}

// What the regions of an image hold, as evidence for the layout they belong to.
inline void ExamineRegions(EvidenceReader& in, std::span<const Region> regions) {
  for (const Region& r : regions) {
    switch (r.kind) {
      case Region::Kind::Keys:
      case Region::Kind::SpecialKeys:
        in.Keys(r.count);
        break;
      case Region::Kind::Codes:
        in.Codes(r.count);
        break;
      case Region::Kind::Filler:
        in.Filler(r.count);
        break;
    }
  }
}

}  // namespace kesta
