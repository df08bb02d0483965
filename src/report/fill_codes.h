#pragma once
// "Заполнить инд.коды": every apartment of the shown type gets a new random access code.

#include <cstdint>
#include <functional>
#include <optional>

#include "keydb/intercom_type.h"
#include "keydb/key_database.h"
#include "layouts/page_model.h"

namespace kesta {

// Draws non-negative pseudo-random integers.
using RandomDraw = std::function<std::uint32_t()>;

// A code from the draws: four digits, 1001..9999, the last digit not 0 (1..999 become 6001..6999).
std::uint16_t DrawIndividualCode(const RandomDraw& draw);

// The number of apartments whose codes the fill replaces; none for types 2 and 3.
std::optional<int> FilledApartments(IntercomType type);

// Replaces CodeTable[0 .. n - 1] and the code cells of the type's apartment table (type 5: its
// DS1996 table). Returns false for a type without individual codes, which changes nothing.
bool FillIndividualCodes(KeyDatabase& db, FormModel& form, IntercomType type, const RandomDraw& draw);

// A draw seeded from the clock in seconds, or from `seed` when given.
RandomDraw MakeRandomDraw(std::optional<std::uint64_t> seed);

}  // namespace kesta
