/*
 * Maps each Page value to its tab position in PageControl1, from TabSheet1 at 0 to TabSheet7 at 6,
 * and Page::None to -1.
 */
#include "ui/pages.h"

namespace kesta::ui {

int PageIndex(Page page) {
  switch (page) {
    case Page::None:
      return -1;
    case Page::TabSheet1:
      return 0;
    case Page::TabSheet2:
      return 1;
    case Page::TabSheet3:
      return 2;
    case Page::TabSheet4:
      return 3;
    case Page::TabSheet5:
      return 4;
    case Page::TabSheet6:
      return 5;
    case Page::TabSheet7:
      return 6;
  }
  // Reached only for a value outside the listed enumerators, which gets the same -1 as None.
  return -1;
}

}  // namespace kesta::ui
