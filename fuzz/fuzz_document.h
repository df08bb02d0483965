#pragma once
// What every fuzz target does with a document once its data are in: the page shown, the report
// printed, the codes filled and the image stored, as the window's commands would.

#include <cstdlib>

#include "document/document.h"
#include "report/fill_codes.h"
#include "report/report.h"

namespace kesta::fuzz {

inline constexpr Layout kLayouts[] = {Layout::Type01, Layout::Type2,       Layout::Type3, Layout::Type4,
                                      Layout::Type5,  Layout::Type5Ds1995, Layout::Type6};

// The type a layout serves; the type 0/1 layout serves two.
inline IntercomType TypeOfLayout(Layout layout, bool fim71) {
  switch (layout) {
    case Layout::Type01:
      return fim71 ? IntercomType::Fim71 : IntercomType::Fim72;
    case Layout::Type2:
      return IntercomType::Tev50;
    case Layout::Type3:
      return IntercomType::Fim84;
    case Layout::Type4:
      return IntercomType::Fim86;
    case Layout::Type5:
    case Layout::Type5Ds1995:
      return IntercomType::S20;
    case Layout::Type6:
      return IntercomType::Fim72M;
  }
  std::abort();
}

// Shows the selected page, prints it (unless `print` is false) and stores the image; `fill` also
// fills the codes.
inline Image ShowPrintStore(Document& doc, bool fill, bool print = true) {
  doc.form.pagesVisible = true;
  ShowSelectedPage(doc);
  if (print && ReportFileBytes(doc.form, doc.selection.type, doc.db).empty()) std::abort();
  if (fill) FillIndividualCodes(doc.db, doc.form, doc.selection.type, MakeRandomDraw(7));
  return StoreSelectedImage(doc);
}

}  // namespace kesta::fuzz
