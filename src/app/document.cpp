/*
 * Keeps a Document's record, type selection and form in step through the layout of the selected
 * type. Showing a page, starting new data, loading a chip image, storing an image and converting
 * all look the layout up by type and the S20-on-DS1995 flag. Every path that ends with visible
 * pages goes through ShowSelectedPage, which lets that layout fill the form from the record.
 */
#include "app/document.h"

namespace kesta {

ShowOutcome ShowSelectedPage(Document& doc) {
  const LayoutInfo& layout = LayoutInfoOf(doc.selection.type, doc.selection.s20OnDs1995);
  return layout.show(doc.db, doc.selection.type, doc.form);
}

ShowOutcome NewDocument(Document& doc) {
  ResetToDefaults(doc.db, doc.selection.type);
  doc.form.activePage = PageOf(doc.selection.type);
  doc.form.pagesVisible = true;
  return ShowSelectedPage(doc);
}

// The DS1995 flag is taken only for S20. Other types ignore `ds1995` both in the selection and in
// the layout lookup. The old flag is kept so that a rejected load can put it back.
ImageLoad LoadChipImage(Document& doc, bool ds1995, std::span<const std::uint8_t> image, const IntegrityQuestion& ask) {
  const bool s20 = doc.selection.type == IntercomType::S20;
  const bool previousDs1995 = doc.selection.s20OnDs1995;
  if (s20) doc.selection.s20OnDs1995 = ds1995;
  const LayoutInfo& layout = LayoutInfoOf(doc.selection.type, s20 && ds1995);
  ImageLoad load;
  load.result = layout.load(doc.db, image, ask);
  doc.form.activePage = layout.page;
  // A rejected image leaves the record as it was, its type name included.
  if (load.result == LoadResult::Rejected) {
    doc.selection.s20OnDs1995 = previousDs1995;
    return load;
  }
  SetTypeName(doc.db, SelectorText(doc.selection.type));
  doc.form.pagesVisible = true;
  load.shown = ShowSelectedPage(doc);
  return load;
}

Image StoreSelectedImage(Document& doc) { return LayoutInfoOf(doc.selection.type).store(doc.db); }

ConversionResult ConvertDocument(Document& doc, Conversion conversion) {
  doc.form.activePage = PageOf(InfoOf(conversion).target);
  const ConversionResult result = ApplyConversion(conversion, doc.db, doc.selection);
  if (result.relabelled) {
    doc.form.pagesVisible = true;
    ShowSelectedPage(doc);
  }
  return result;
}

}  // namespace kesta
