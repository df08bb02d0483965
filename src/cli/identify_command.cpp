/*
 * Reads an image from a chip over a port or from a file, runs type recognition on it, and prints
 * the candidates and the verdict as text or as one JSON object. CommandIdentify parses the words
 * twice: first to learn whether --port is given, then again with the positional count that choice
 * implies. The verdict picks both the JSON key and the exit status.
 */
#include "cli/identify_command.h"

#include <ostream>

#include "cli/chip_commands.h"
#include "cli/cli_common.h"
#include "layouts/type_recognition.h"

namespace kesta::cli {
namespace {

std::string_view VerdictKey(Verdict verdict) {
  switch (verdict) {
    case Verdict::OneType:
      return "one-type";
    case Verdict::Several:
      return "several";
    case Verdict::Blank:
      return "blank";
    case Verdict::None:
      return "none";
  }
  // A value outside the four verdicts gets an empty key.
  return {};
}

// Blank is treated like OneType, so a blank chip exits with kDone rather than an error.
int StatusOf(Verdict verdict) {
  switch (verdict) {
    case Verdict::OneType:
    case Verdict::Blank:
      return kDone;
    case Verdict::Several:
      return kSeveralTypes;
    case Verdict::None:
      return kNoTypeFits;
  }
  return kNoTypeFits;
}

void PrintText(const TypeRecognition& r, std::ostream& out) {
  // A blank chip fits every layout alike: only the verdict says anything.
  if (r.verdict != Verdict::Blank)
    for (const TypeCandidate& c : r.candidates)
      out << (c.possible ? "+ " : "- ") << c.name << ": " << c.score << " %, нарушений " << c.noise << "; "
          << c.evidenceText << "\n";
  out << r.VerdictText() << "\n";
}

void PrintJson(const TypeRecognition& r, std::ostream& out) {
  out << "{\"verdict\": " << JsonText(std::string(VerdictKey(r.verdict)))
      << ", \"verdictText\": " << JsonText(r.VerdictText()) << ", \"imageSize\": " << r.imageSize
      << ", \"candidates\": [";
  for (std::size_t i = 0; i < r.candidates.size(); ++i) {
    const TypeCandidate& c = r.candidates[i];
    // The first candidate opens with a newline and later ones with a comma, which gives one
    // candidate per line.
    out << (i ? ",\n  " : "\n  ") << "{\"name\": " << JsonText(c.name) << ", \"type\": " << IndexOf(c.type)
        << ", \"possible\": " << (c.possible ? "true" : "false") << ", \"score\": " << c.score
        << ", \"noise\": " << c.noise << ", \"sizeFits\": " << (c.sizeFits ? "true" : "false")
        << ", \"evidence\": " << JsonText(c.evidenceText) << "}";
  }
  out << "]}\n";
}

}  // namespace

int CommandIdentify(const std::vector<std::string>& words, std::ostream& out, std::ostream& err) {
  const OptionSpec options{{"--chip", "--port"}, {"--json"}};
  std::string error;
  const std::optional<Arguments> parsed = ParseArguments(words, options, error);
  if (!parsed) Fail(kUsage, error);
  const bool fromChip = parsed->Has("--port");
  // With --port no positional argument is parsed; otherwise one is, and it is the image file read
  // below.
  const Arguments args = Parse(words, options, fromChip ? 0 : 1);

  std::optional<ChipKind> chip;
  if (const auto name = args.Value("--chip")) {
    chip = ChipFromName(*name);
    // An unknown name is a usage error even when reading a file, where the chip is optional and is
    // passed on to RecogniseImage.
    if (!chip) Fail(kUsage, "неизвестная микросхема: " + *name);
  }
  std::vector<std::uint8_t> image;
  if (fromChip) {
    // Reading from a port needs the chip kind to know how much to read.
    if (!chip) Fail(kUsage, "не указана микросхема (--chip)");
    image = ReadWholeChip(*args.Value("--port"), *chip, err);
  } else {
    RawImageRead read = ReadRawImage(FileArg(args.positional[0]), LongestImage());
    if (read.problem) Fail(kFileProblem, read.problem->Message());
    image = std::move(read.bytes);
  }
  const TypeRecognition recognition = RecogniseImage(image, chip);
  if (args.Has("--json"))
    PrintJson(recognition, out);
  else
    PrintText(recognition, out);
  return StatusOf(recognition.verdict);
}

}  // namespace kesta::cli
