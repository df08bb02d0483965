// The conversions between intercom types on any record: a chain of them, each followed by the
// target's page shown, printed and stored, as the "Действия" menu runs them one after another.

#include "convert/conversions.h"
#include "fuzz_document.h"
#include "fuzz_input.h"

using namespace kesta;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzInput in(data, size);
  Document doc;
  doc.selection.type = kAllIntercomTypes[in.Choice(kAllIntercomTypes.size())];
  doc.selection.s20OnDs1995 = doc.selection.type == IntercomType::S20 && in.Bool();
  const std::size_t steps = 1 + in.Choice(4);
  std::vector<Conversion> chain;
  for (std::size_t i = 0; i < steps; ++i) chain.push_back(kConversions[in.Choice(kConversions.size())].conversion);
  OverlayRecordBytes(doc.db, in.Take(kRecordSize));
  fuzz::ShowPrintStore(doc, false, false);
  // Printed after the last conversion only: the report is the slowest step and the same code.
  for (std::size_t i = 0; i < chain.size(); ++i) {
    ConvertDocument(doc, chain[i]);
    fuzz::ShowPrintStore(doc, in.Bool(), i + 1 == chain.size());
  }
  return 0;
}
