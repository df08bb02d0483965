/*
 * Gives every apartment of an intercom type a new random access code. MakeRandomDraw returns a
 * seeded generator, DrawIndividualCode turns its draws into one code, and FillIndividualCodes
 * writes each code both into the database's CodeTable and, as hexadecimal text, into the code
 * column of the type's apartment grid. FilledApartments decides which types take part and how many
 * apartments.
 */
#include "report/fill_codes.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <string>

#include "keydb/encodings.h"
#include "layouts/type_table.h"

namespace kesta {

std::uint16_t DrawIndividualCode(const RandomDraw& draw) {
  std::uint32_t v = 0;
  // Draws again while the last decimal digit is 0, so 0 itself never passes.
  do {
    v = draw() % 10000;
  } while (v % 10 == 0);
  // Values below 1000 move into the 6000s: 470 becomes 6470.
  if (v < 1000) v += 6000;
  return *ParseCodeText(std::to_string(v));
}

std::optional<int> FilledApartments(IntercomType type) {
  // These two types have no individual codes.
  if (type == IntercomType::Tev50 || type == IntercomType::Fim84) return std::nullopt;
  return LayoutInfoOf(type).grid->codeRows;
}

bool FillIndividualCodes(KeyDatabase& db, FormModel& form, IntercomType type, const RandomDraw& draw) {
  const std::optional<int> apartments = FilledApartments(type);
  if (!apartments) return false;
  const GridGeometry& geometry = *LayoutInfoOf(type).grid;
  // The geometry's pointer to member picks which grid of the form is filled.
  GridModel& grid = form.*geometry.grid;
  for (int i = 0; i < *apartments; ++i) {
    const std::uint16_t code = DrawIndividualCode(draw);
    // Apartment i goes to CodeTable[i] but to grid row i + 1, since data rows start at 1.
    db.CodeTable[static_cast<std::size_t>(i)] = code;
    char text[8];
    // The cell shows the code's value in hexadecimal, right-aligned to four places.
    std::snprintf(text, sizeof text, "%4X", static_cast<unsigned>(code));
    // CodeTable is written for every apartment; a grid with too few rows just misses those cells.
    if (grid.RowCount() > i + 1) grid.SetCell(geometry.codeColumn, i + 1, text);
  }
  return true;
}

RandomDraw MakeRandomDraw(std::optional<std::uint64_t> seed) {
  // Without a seed, runs started in the same second draw the same codes.
  const std::uint64_t value = seed ? *seed
                                   : static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(
                                                                    std::chrono::system_clock::now().time_since_epoch())
                                                                    .count());
  // Shared, so copies of the returned function advance one engine instead of each repeating the
  // same sequence.
  auto engine = std::make_shared<std::mt19937>(static_cast<std::mt19937::result_type>(value));
  // Masked to 31 bits, so every draw also fits a non-negative int.
  return [engine]() { return static_cast<std::uint32_t>((*engine)() & 0x7FFFFFFF); };
}

}  // namespace kesta
