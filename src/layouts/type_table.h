#pragma once
// One row per chip layout and per intercom type: which page shows it, which chip and image file
// carry it, which table and which load, store and show operations serve it.

#include <cstddef>
#include <string_view>

#include "chips/chip_kind.h"
#include "keydb/intercom_type.h"
#include "layouts/grid_geometry.h"
#include "layouts/layouts.h"

namespace kesta {

enum class Layout { Type01, Type2, Type3, Type4, Type5, Type5Ds1995, Type6 };

using LoadFunction = LoadResult (*)(KeyDatabase&, std::span<const std::uint8_t>, const IntegrityQuestion&);
using StoreFunction = Image (*)(KeyDatabase&);
using ShowFunction = ShowOutcome (*)(KeyDatabase&, IntercomType, FormModel&);

struct LayoutInfo {
  Layout layout;
  Page page;  // the page its show routine fills
  ChipKind chip;
  std::string_view imageFile;  // the chip image file in the working directory
  std::size_t storedSize;      // bytes a store writes (0: no store in this form)
  bool checksIntegrity;        // the load can ask the integrity question
  const GridGeometry* grid;    // the apartment or key-list table
  LoadFunction load;
  StoreFunction store;  // null for the DS1995 form, which is stored as a DS1996
  ShowFunction show;
};

const LayoutInfo& InfoOf(Layout layout);

// The layout that serves a type; type 5 has two forms and `ds1995` chooses the reduced one.
Layout LayoutOf(IntercomType type, bool ds1995 = false);
const LayoutInfo& LayoutInfoOf(IntercomType type, bool ds1995 = false);

// The page that New, Open and a conversion make active for a type (type 5: its DS1996 page).
Page PageOf(IntercomType type);

}  // namespace kesta
