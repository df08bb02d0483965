/*
 * Moves data between the document's record, its selector and its form: layout functions chosen by
 * the selected type load, store and show the record, and each entry point sets the active page
 * around that work. Loading and converting show the page only when the record was accepted or
 * re-labelled.
 */
#include "document/document.h"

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

LoadResult LoadImage(Document& doc, Layout layout, std::span<const std::uint8_t> image, const IntegrityQuestion& ask) {
  const LayoutInfo& info = InfoOf(layout);
  const LoadResult result = info.load(doc.db, image, ask);
  // Set before the rejection check, so a rejected image still switches the active page.
  doc.form.activePage = info.page;
  // A rejected image leaves the record as it was, its type name included.
  if (result == LoadResult::Rejected) return result;
  SetTypeName(doc.db, SelectorText(doc.selection.type));
  // Accepting through the DS1995 layout sets the flag and any other layout clears it;
  // ShowSelectedPage later picks its page by this flag.
  if (doc.selection.type == IntercomType::S20) doc.selection.s20OnDs1995 = layout == Layout::Type5Ds1995;
  return result;
}

ImageLoad LoadChipImage(Document& doc, bool ds1995, std::span<const std::uint8_t> image, const IntegrityQuestion& ask) {
  ImageLoad load;
  load.result = LoadImage(doc, LayoutOf(doc.selection.type, ds1995), image, ask);
  if (load.result == LoadResult::Rejected) return load;
  doc.form.pagesVisible = true;
  load.shown = ShowSelectedPage(doc);
  return load;
}

Image StoreSelectedImage(Document& doc) {
  return LayoutInfoOf(doc.selection.type).store(doc.db);
}

ConversionResult ConvertDocument(Document& doc, Conversion conversion) {
  // The target's page becomes active before the conversion, whether or not anything is
  // re-labelled.
  doc.form.activePage = PageOf(InfoOf(conversion).target);
  const ConversionResult result = ApplyConversion(conversion, doc.db, doc.selection);
  if (result.relabelled) {
    doc.form.pagesVisible = true;
    ShowSelectedPage(doc);
  }
  return result;
}

}  // namespace kesta
