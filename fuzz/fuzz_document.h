#pragma once
// What every fuzz target does with a document once its data are in: the page shown, the report
// printed, the codes filled and the image stored, as the window's commands would.

#include <cstdlib>
#include <string>

#include "document/document.h"
#include "report/fill_codes.h"
#include "report/report.h"

namespace kesta::fuzz {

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
