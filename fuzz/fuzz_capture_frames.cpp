// The key readers' frames: the contact-key poll answers and the RFID stream as the input gives
// them, each frame that passes the sum test placed into the selected type's page wherever the
// cursor and the capture target stand.

#include "capture/key_capture.h"
#include "capture/place_key.h"
#include "fuzz_adapter.h"
#include "fuzz_document.h"

using namespace kesta;

namespace {

GridModel& TargetGrid(Document& doc) {
  return doc.form.*LayoutInfoOf(doc.selection.type, doc.selection.s20OnDs1995).grid->grid;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz::FuzzAdapter adapter;
  fuzz::FuzzInput in(data, size);
  adapter.port.Reset(&in);
  fuzz::FuzzUi ui(in);

  Document doc;
  doc.selection.type = kAllIntercomTypes[in.Choice(kAllIntercomTypes.size())];
  doc.selection.s20OnDs1995 = doc.selection.type == IntercomType::S20 && in.Bool();
  NewDocument(doc);
  EditorState editor;
  editor.CaptureTarget = static_cast<std::uint8_t>(in.Choice(4));
  editor.Type3CaptureTarget = static_cast<std::uint8_t>(in.Choice(2));
  bool modified = false;
  const EditContext edit{doc.db, doc.form, editor, doc.selection.type, doc.selection.s20OnDs1995, modified, false,
                         nullptr};

  CaptureState state;
  KeyCapture capture(state);
  CaptureLink link{adapter.port, adapter.exchange, "fuzz"};
  const bool rfid = in.Bool();
  if (!(rfid ? capture.ToolButton6Click(link, ui, true) : capture.ToolButton5Click(link, ui, true))) return 0;

  for (int tick = 0; tick < 64 && !in.Empty(); ++tick) {
    GridModel& grid = TargetGrid(doc);
    if (in.Choice(4) == 0 && grid.RowCount() > 0 && grid.ColumnCount() > 0) {
      grid.cursorColumn = static_cast<int>(in.Choice(static_cast<std::size_t>(grid.ColumnCount())));
      grid.cursorRow = static_cast<int>(in.Choice(static_cast<std::size_t>(grid.RowCount())));
    }
    capture.Timer1Timer(link, [&](KeyBytes key) {
      PlaceKey(edit, key);
      if (in.Choice(8) == 0) ShowSelectedPage(doc);
    });
  }
  if (rfid ? !capture.ToolButton6Click(link, ui, false) : !capture.ToolButton5Click(link, ui, false)) std::abort();
  if (adapter.port.IsOpen()) std::abort();  // releasing the button closes the port
  fuzz::ShowPrintStore(doc, false);
  return 0;
}
