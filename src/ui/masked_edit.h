#pragma once
// A masked edit of two or four digit positions ("!99;1;F", "!9999;1;F"): it takes digits only and
// shows every unfilled position as 'F'. The text comes from the core's MaskedEditModel, position
// by position, so an unfilled position in the middle shows where it is.

#include <QLineEdit>

#include "layouts/page_model.h"

namespace kesta::ui {

class MaskedEdit final : public QLineEdit {
 public:
  explicit MaskedEdit(int positions, QWidget* parent = nullptr);

  void Show(const MaskedEditModel& model);

  int Positions() const { return positions_; }
  // The form's edit mask, "!9999;1;F" or "!99;1;F".
  QString EditMask() const;

 private:
  int positions_;
};

}  // namespace kesta::ui
