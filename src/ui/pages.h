#pragma once
// The seven pages of PageControl1, TabSheet1 to TabSheet7, in that order. Each builder creates its
// page's controls, registers them with the binding and lays them out.

#include <QWidget>

#include "layouts/page_model.h"
#include "ui/form_binding.h"

namespace kesta::ui {

QWidget* BuildTabSheet1(FormBinding& binding, FormModel& form);  // types 0 and 1
QWidget* BuildTabSheet2(FormBinding& binding, FormModel& form);  // type 2
QWidget* BuildTabSheet3(FormBinding& binding, FormModel& form);  // type 3
QWidget* BuildTabSheet4(FormBinding& binding, FormModel& form);  // type 4
QWidget* BuildTabSheet5(FormBinding& binding, FormModel& form);  // type 5, DS1996
QWidget* BuildTabSheet6(FormBinding& binding, FormModel& form);  // type 5, DS1995
QWidget* BuildTabSheet7(FormBinding& binding, FormModel& form);  // type 6

// The position of a page in the page control (TabSheet1 is 0); -1 for none.
int PageIndex(Page page);

}  // namespace kesta::ui
