#pragma once
// The data the window works on: the key database, the type selector, the DS1995 flag and the
// pages' controls, with the steps that New, Open, a chip read and the conversions share.

#include <cstdint>
#include <span>

#include "convert/conversions.h"
#include "keydb/key_database.h"
#include "layouts/layouts.h"
#include "layouts/page_model.h"
#include "layouts/type_table.h"

namespace kesta {

struct Document {
  KeyDatabase db;  // all zero at start
  Selection selection;
  FormModel form;
};

// The show dispatch: fills the selected type's page (type 5: the DS1995 page while the data came
// from a DS1995) without changing which page is active.
ShowOutcome ShowSelectedPage(Document& doc);

// New for the selected type: the defaults, the type's page made active and shown.
ShowOutcome NewDocument(Document& doc);

// Hands a chip image to `layout`, as a chip read does, and makes the layout's page active. When
// the layout accepts the image the selected type's name is recorded and, for type 5, which form
// the data came from; a rejected image leaves all of that as it was. Nothing is shown.
LoadResult LoadImage(Document& doc, Layout layout, std::span<const std::uint8_t> image, const IntegrityQuestion& ask);

// LoadImage with the selected type's own layout, then the page shown when it was accepted.
struct ImageLoad {
  LoadResult result = LoadResult::Accepted;
  ShowOutcome shown;
};
ImageLoad LoadChipImage(Document& doc, bool ds1995, std::span<const std::uint8_t> image, const IntegrityQuestion& ask);

// The image the selected type's layout stores (type 5 always in its DS1996 form).
Image StoreSelectedImage(Document& doc);

// A conversion: the target's page is made active; when the data are re-labelled it is shown.
ConversionResult ConvertDocument(Document& doc, Conversion conversion);

}  // namespace kesta
