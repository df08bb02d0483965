/*
 * Keeps one row per layout (page, chip, image file, stored length, table and operations) and maps
 * intercom types onto layouts. InfoOf indexes kLayouts by the Layout value, so the rows must stay
 * in the enum's declaration order. A new enumerator needs a row in the same place.
 */
#include "layouts/type_table.h"

namespace kesta {
namespace {

constexpr LayoutInfo kLayouts[] = {
    {Layout::Type01, Page::TabSheet1, ChipKind::Chip24C16, "~dev24c16.tmp", 2048, true, &kSGrid1, LoadType01Image,
     StoreType01Image, ShowType01Page},
    {Layout::Type2, Page::TabSheet2, ChipKind::Chip24C16, "~dev24c16.tmp", 2042, true, &kSGrid2, LoadType2Image,
     StoreType2Image, ShowType2Page},
    {Layout::Type3, Page::TabSheet3, ChipKind::Chip24C16, "~dev24c16.tmp", 2048, false, &kSGrid5, LoadType3Image,
     StoreType3Image, ShowType3Page},
    {Layout::Type4, Page::TabSheet4, ChipKind::Chip24C64, "~dev24c64.tmp", 4896, false, &kSGrid4, LoadType4Image,
     StoreType4Image, ShowType4Page},
    {Layout::Type5, Page::TabSheet5, ChipKind::DS1996, "~dev1996.tmp", 8192, true, &kSGrid6, LoadType5Image,
     StoreType5Image, ShowType5Page},
    {Layout::Type5Ds1995, Page::TabSheet6, ChipKind::DS1995, "~dev1995.tmp", 0, true, &kStringGrid2,
     LoadType5Ds1995Image, nullptr, ShowType5Ds1995Page},
    {Layout::Type6, Page::TabSheet7, ChipKind::Chip24C64, "~dev24c64.tmp", 8194, true, &kSGrid9, LoadType6Image,
     StoreType6Image, ShowType6Page},
};

}  // namespace

const LayoutInfo& InfoOf(Layout layout) {
  return kLayouts[static_cast<int>(layout)];
}

Layout LayoutOf(IntercomType type, bool ds1995) {
  switch (type) {
    case IntercomType::Fim72:
    case IntercomType::Fim71:
      // Types 0 and 1 share one layout, so the layout alone cannot tell them apart.
      return Layout::Type01;
    case IntercomType::Tev50:
      return Layout::Type2;
    case IntercomType::Fim84:
      return Layout::Type3;
    case IntercomType::Fim86:
      return Layout::Type4;
    case IntercomType::S20:
      // Only S20 depends on the flag; every other type ignores it.
      return ds1995 ? Layout::Type5Ds1995 : Layout::Type5;
    case IntercomType::Fim72M:
      return Layout::Type6;
  }
  // A type value outside the enumerators falls back to Type01.
  return Layout::Type01;
}

const LayoutInfo& LayoutInfoOf(IntercomType type, bool ds1995) {
  return InfoOf(LayoutOf(type, ds1995));
}

Page PageOf(IntercomType type) {
  // The flag is left at false, so S20 opens its DS1996 page, TabSheet5.
  return LayoutInfoOf(type).page;
}

}  // namespace kesta
