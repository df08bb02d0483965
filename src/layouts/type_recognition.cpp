/*
 * Ranks every chip layout against one image. RecogniseImage builds a candidate per layout (only
 * that chip's layouts when a chip is given) and examines it with ExamineImage. It scores the
 * candidate by the share of checks that hold, then stably sorts all candidates by findings and
 * score. An image of all 0x00 or all 0xFF bytes is blank. Otherwise the best candidate must fit
 * the size and stay within Tolerance before Rivals marks which candidates count. EvidenceText and
 * VerdictText put the outcome into Russian words for display.
 */
#include "layouts/type_recognition.h"

#include <algorithm>

namespace kesta {
namespace {

constexpr Layout kAllLayouts[] = {Layout::Type01, Layout::Type2, Layout::Type3,      Layout::Type4,
                                  Layout::Type5,  Layout::Type5Ds1995, Layout::Type6};

// A damaged image of the right type still breaks a few checks: one, one more per hundred checks
// besides the key places, and one more per 500 key places (about one key in 20,000 has two bytes
// 0xFF; a changed byte of a key that is set goes unseen).
std::size_t Tolerance(const LayoutEvidence& evidence) {
  // Integer division throughout. For example, 1200 checks of which 1000 are key places give 1 +
  // 200/100 + 1000/500 = 5 broken checks allowed.
  return 1 + (evidence.Checks() - evidence.keys.places) / 100 + evidence.keys.places / 500;
}

// Another candidate counts beside the best unless it breaks more than twice as many checks: a
// sound image against any broken check, one broken check against three.
bool Rivals(std::size_t noise, std::size_t bestNoise) {
  // With a best of 0, only other sound candidates rival it; with a best of 3, anything up to 6
  // broken checks does.
  return noise <= 2 * bestNoise;
}

// Past any number of broken checks.
constexpr std::size_t kTooLong = std::size_t{1} << 30;

// The findings against a candidate: its broken checks, and a length that is not its own as one more
// (an image cut short). No chip of the layout gives an image longer than its own.
std::size_t Findings(const TypeCandidate& candidate, std::size_t imageSize) {
  // A fitting size adds nothing. A wrong size adds one finding when the image is no longer than
  // the larger of the chip size and the stored size. Beyond that it adds kTooLong, which sorts the
  // candidate behind every candidate whose size fits or is merely short.
  if (candidate.sizeFits) return candidate.noise;
  const LayoutInfo& info = InfoOf(candidate.layout);
  const bool tooLong = imageSize > std::max(ChipSize(info.chip), info.storedSize);
  return candidate.noise + (tooLong ? kTooLong : 1);
}

bool SizeFits(const LayoutInfo& info, std::size_t size) {
  // A storedSize of 0 (the DS1995 form) leaves only the chip size as a fitting length.
  return size == ChipSize(info.chip) || (info.storedSize != 0 && size == info.storedSize);
}

std::string SizeText(const LayoutInfo& info) {
  std::string text = std::to_string(ChipSize(info.chip));
  // The stored size is named only when it exists and differs from the chip size, so no length is
  // listed twice.
  if (info.storedSize != 0 && info.storedSize != ChipSize(info.chip)) text += " или " + std::to_string(info.storedSize);
  return text;
}

// Russian counting forms: 1 ключ, 2 ключа, 5 ключей.
std::string Counted(std::size_t n, const char* one, const char* few, const char* many) {
  const std::size_t tens = n % 100;
  const std::size_t units = n % 10;
  // The teens take the many form whatever the last digit: 11 gives many, 21 gives one, 22 gives
  // few, 25 gives many, 112 gives many.
  const char* word = (tens >= 11 && tens <= 14) ? many : units == 1 ? one : (units >= 2 && units <= 4) ? few : many;
  return std::to_string(n) + " " + word;
}

std::string OfText(std::size_t part, std::size_t whole) {
  return std::to_string(part) + " из " + std::to_string(whole);
}

std::string EvidenceText(const TypeCandidate& candidate, std::size_t imageSize) {
  const LayoutEvidence& e = candidate.evidence;
  std::vector<std::string> parts;
  // Each check group is reported only when the layout has places or checks of that kind, so
  // layouts without keys or CRCs say nothing about them.
  if (!candidate.sizeFits)
    parts.push_back("размер образа " + std::to_string(imageSize) + " байт не подходит (нужно " +
                    SizeText(InfoOf(candidate.layout)) + ")");
  if (e.headerCrc) parts.push_back(*e.headerCrc ? "CRC заголовка верна" : "CRC заголовка неверна");
  if (e.recordCrcs.count) parts.push_back("CRC записей верна в " + OfText(e.recordCrcs.right, e.recordCrcs.count));
  if (e.words.places)
    parts.push_back("пароли и общий код: " + OfText(e.words.places - e.words.Noise(), e.words.places) + " допустимы");
  if (e.codes.places)
    parts.push_back(OfText(e.codes.places - e.codes.Noise(), e.codes.places) + " кодов квартир допустимы, " +
                    Counted(e.codes.set, "задан", "задано", "задано"));
  if (e.keys.places) parts.push_back(Counted(e.keys.set, "ключ", "ключа", "ключей"));
  if (e.keys.Noise())
    parts.push_back("мест ключей с двумя байтами FF: " + std::to_string(e.keys.Noise()));
  if (e.digitBytes.places)
    parts.push_back("служебная область: " + OfText(e.digitBytes.places - e.digitBytes.Noise(), e.digitBytes.places) +
                    " байт допустимы");
  if (e.constants.count) parts.push_back("постоянные байты: " + OfText(e.constants.right, e.constants.count) + " верны");
  if (e.settings.count)
    parts.push_back("настройки: " + OfText(e.settings.right, e.settings.count) + " в допустимых пределах");
  if (e.filler.count) parts.push_back("заполнитель: " + OfText(e.filler.right, e.filler.count) + " байт FF");
  std::string text;
  // Parts are joined by "; " with no leading separator; an image with no findings gives an empty
  // text.
  for (const std::string& part : parts) text += (text.empty() ? "" : "; ") + part;
  return text;
}

std::optional<std::uint8_t> UniformByte(std::span<const std::uint8_t> image) {
  if (image.empty()) return std::nullopt;
  const std::uint8_t first = image.front();
  // An empty image yields nothing, so it is never taken as blank.
  if (std::all_of(image.begin(), image.end(), [first](std::uint8_t b) { return b == first; })) return first;
  return std::nullopt;
}

// The type a load as this layout selects: the first the selector lists.
IntercomType LayoutTypeOf(Layout layout) {
  // The first type in kAllIntercomTypes whose plain or DS1995 form maps to the layout wins; Fim72
  // is returned when none does.
  for (IntercomType type : kAllIntercomTypes)
    if (LayoutOf(type, false) == layout || LayoutOf(type, true) == layout) return type;
  return IntercomType::Fim72;
}

}  // namespace

LayoutEvidence ExamineImage(Layout layout, std::span<const std::uint8_t> image) {
  switch (layout) {
    case Layout::Type01:
      return ExamineType01Image(image);
    case Layout::Type2:
      return ExamineType2Image(image);
    case Layout::Type3:
      return ExamineType3Image(image);
    case Layout::Type4:
      return ExamineType4Image(image);
    case Layout::Type5:
      return ExamineType5Image(image);
    case Layout::Type5Ds1995:
      return ExamineType5Ds1995Image(image);
    case Layout::Type6:
      return ExamineType6Image(image);
  }
  // A Layout value outside the enumerators gets empty evidence.
  return {};
}

std::size_t LongestImage() {
  std::size_t longest = 0;
  for (Layout layout : kAllLayouts)
    longest = std::max({longest, ChipSize(InfoOf(layout).chip), InfoOf(layout).storedSize});
  return longest;
}

std::string CandidateName(Layout layout) {
  std::string name;
  for (IntercomType type : kAllIntercomTypes) {
    const bool twoForms = LayoutOf(type, false) != LayoutOf(type, true);
    for (bool ds1995 : {false, true}) {
      // A type with one form maps to the same layout for both flags, so its second pass is skipped
      // to keep it from being named twice.
      if (LayoutOf(type, ds1995) != layout || (ds1995 && !twoForms)) continue;
      name += (name.empty() ? "" : " или ") + std::string(SelectorText(type));
      // Only types whose two forms differ (S20) get the chip in brackets, which tells Type5 and
      // Type5Ds1995 apart.
      if (twoForms) name += " (" + std::string(ChipName(InfoOf(layout).chip)) + ")";
    }
  }
  return name;
}

std::string_view VerdictWord(Verdict verdict) {
  switch (verdict) {
    case Verdict::OneType:
      return "Тип определён";
    case Verdict::Several:
      return "Возможны несколько типов";
    case Verdict::Blank:
      return "Чистая микросхема";
    case Verdict::None:
      return "Тип не определён";
  }
  return {};
}

std::vector<const TypeCandidate*> TypeRecognition::Possible() const {
  std::vector<const TypeCandidate*> possible;
  for (const TypeCandidate& candidate : candidates)
    if (candidate.possible) possible.push_back(&candidate);
  return possible;
}

std::string TypeRecognition::VerdictText() const {
  switch (verdict) {
    case Verdict::OneType:
      // OneType is set only when exactly one candidate is possible, so front() exists.
      return "Тип: " + Possible().front()->name;
    case Verdict::Several: {
      std::string text = "Возможны несколько типов: ";
      bool first = true;
      for (const TypeCandidate* candidate : Possible()) {
        text += (first ? "" : "; ") + candidate->name;
        first = false;
      }
      return text;
    }
    case Verdict::Blank:
      return std::string("Микросхема чистая: все байты ") + (blankByte == 0x00 ? "00" : "FF");
    case Verdict::None:
      return "Тип не определён: образ не подходит ни к одной разметке";
  }
  return {};
}

TypeRecognition RecogniseImage(std::span<const std::uint8_t> image, std::optional<ChipKind> chip) {
  TypeRecognition result;
  result.imageSize = image.size();
  for (Layout layout : kAllLayouts) {
    const LayoutInfo& info = InfoOf(layout);
    // Without a chip, all seven layouts are examined.
    if (chip ? info.chip != *chip : false) continue;
    TypeCandidate candidate;
    candidate.layout = layout;
    candidate.type = LayoutTypeOf(layout);
    candidate.name = CandidateName(layout);
    candidate.sizeFits = SizeFits(info, image.size());
    candidate.evidence = ExamineImage(layout, image);
    candidate.noise = candidate.evidence.Noise();
    const std::size_t checks = candidate.evidence.Checks();
    // Integer percentage, floored. For example, 200 checks with 10 broken give 95. A layout with
    // no checks scores 0 rather than dividing by zero.
    candidate.score = checks ? static_cast<int>(100 * (checks - candidate.noise) / checks) : 0;
    result.candidates.push_back(std::move(candidate));
  }
  // The stable sort keeps kAllLayouts order among candidates with equal findings and score.
  std::stable_sort(result.candidates.begin(), result.candidates.end(),
                   [size = image.size()](const TypeCandidate& a, const TypeCandidate& b) {
                     if (Findings(a, size) != Findings(b, size)) return Findings(a, size) < Findings(b, size);
                     return a.score > b.score;
                   });
  // Texts are built for every candidate, possible or not, so the full ranking can be shown.
  for (TypeCandidate& candidate : result.candidates) candidate.evidenceText = EvidenceText(candidate, image.size());

  // The blank test comes after the candidates are built so the list is still filled, but none is
  // marked possible.
  if (const auto uniform = UniformByte(image); uniform == 0xFF || uniform == 0x00) {
    result.verdict = Verdict::Blank;
    result.blankByte = *uniform;
    return result;
  }
  // No candidates, or a best candidate whose size does not fit, leaves the verdict None. A
  // wrong-size candidate can lead only when every fitting one breaks more checks.
  if (result.candidates.empty() || !result.candidates.front().sizeFits) return result;
  const TypeCandidate& best = result.candidates.front();
  // A best candidate past its own tolerance also leaves None, with no candidate possible.
  if (best.noise > Tolerance(best.evidence)) return result;
  // A layout the image is too short or too long for still rivals: the image may be cut short.
  std::size_t possible = 0;
  for (TypeCandidate& candidate : result.candidates) {
    // The best candidate always rivals itself, so at least one is possible here.
    candidate.possible = Rivals(Findings(candidate, image.size()), Findings(best, image.size()));
    possible += candidate.possible;
  }
  result.verdict = possible == 1 ? Verdict::OneType : Verdict::Several;
  return result;
}

}  // namespace kesta
