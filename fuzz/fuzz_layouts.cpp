// The chip image loaders of every layout, the DS1995 form included, with the show, the report and
// the store that follow a read or an opened raw image. A stored image loads back to the same data:
// storing it again gives the same bytes.

#include <cstdlib>

#include "fuzz_document.h"
#include "fuzz_input.h"

using namespace kesta;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzInput in(data, size);
  Document doc;
  doc.selection.type = kAllIntercomTypes[in.Choice(kAllIntercomTypes.size())];
  const std::uint8_t options = in.Byte();
  const bool answerOk = (options & 1) != 0;
  // Type 5 has two forms: the DS1995 one when the bit says so.
  const Layout layout = LayoutOf(doc.selection.type, (options & 2) != 0);
  // The data shown before the read: the start state, or a new database of the type (on the
  // DS1996 page for type 5, so that the report prints what that page last showed).
  if ((options & 4) != 0) NewDocument(doc);

  const auto image = in.Rest();
  if (LoadImage(doc, layout, image, [answerOk] { return answerOk; }) == LoadResult::Rejected) {
    if (answerOk) std::abort();  // only a refused integrity question rejects an image
    return 0;
  }
  const Image stored = fuzz::ShowPrintStore(doc, (options & 8) != 0);

  // The stored image read back (type 5 always in its DS1996 form) and stored again.
  Document again = doc;
  bool asked = false;
  const Layout storedLayout = LayoutOf(doc.selection.type);
  if (LoadImage(again, storedLayout, stored, [&asked] { return asked = true; }) == LoadResult::Rejected) std::abort();
  if (asked) std::abort();  // a stored image passes its own integrity checks
  again.selection.s20OnDs1995 = false;
  const Image storedAgain = fuzz::ShowPrintStore(again, false, false);
  if (storedAgain != stored) std::abort();
  return 0;
}
