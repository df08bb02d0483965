#pragma once
// Which intercom type a chip image holds: every layout that fits the chip examines the image by its
// own checks (header and record CRCs, digit codes, free marks, fillers, settings), and the layouts
// are ranked by how many of their checks the image breaks. Types 0 and 1 share one layout, so an
// image cannot tell them apart: they are one candidate.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "chips/chip_kind.h"
#include "keydb/intercom_type.h"
#include "layouts/layout_evidence.h"
#include "layouts/type_table.h"

namespace kesta {

enum class Verdict {
  OneType,  // one candidate fits clearly better than every other
  Several,  // more than one fits about as well
  Blank,    // every byte 0xFF or every byte 0x00: a chip never written
  None,     // no layout fits
};

struct TypeCandidate {
  Layout layout = Layout::Type01;
  IntercomType type = IntercomType::Fim72;     // the type a load as this candidate selects (types 0 and 1: type 0)
  std::string name;      // "ФИМ-72_R10_PL10_KESTA-G10 или ФИМ-71", "S20 (DS1996)", "ФИМ-84"
  bool sizeFits = false;  // the image is as long as the layout's chip or its stored image
  LayoutEvidence evidence;
  std::size_t noise = 0;  // checks broken: bytes that cannot be as a sound image holds them
  int score = 0;          // the share of the layout's checks that hold, 0..100
  bool possible = false;  // counted in the verdict
  std::string evidenceText;  // the findings in words, "CRC заголовка верна; 12 ключей"
};

struct TypeRecognition {
  Verdict verdict = Verdict::None;
  std::size_t imageSize = 0;
  std::uint8_t blankByte = 0xFF;          // what a blank chip holds throughout
  std::vector<TypeCandidate> candidates;  // best first

  // The candidates counted in the verdict, best first.
  std::vector<const TypeCandidate*> Possible() const;
  // "Тип: ФИМ-84", "Возможные типы: ...", "Микросхема чистая ...", "Тип не определён ...".
  std::string VerdictText() const;
};

// Recognises the type of `image`, read from `chip` (nothing: any chip whose layouts accept the
// image's length).
TypeRecognition RecogniseImage(std::span<const std::uint8_t> image, std::optional<ChipKind> chip = std::nullopt);

// The longest image any layout reads or stores: a longer file is no chip image of the program's.
std::size_t LongestImage();

// One layout's examination of an image.
LayoutEvidence ExamineImage(Layout layout, std::span<const std::uint8_t> image);

// The candidate's name: the selector texts of the types the layout serves, joined by "или"; a
// type with two forms adds its chip ("S20 (DS1995)").
std::string CandidateName(Layout layout);

// "Тип", "Возможен", "Чистая микросхема", "Не определён": the verdict as one word for a list.
std::string_view VerdictWord(Verdict verdict);

}  // namespace kesta
