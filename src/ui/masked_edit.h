#pragma once
// A masked edit of two or four digit positions ("!99;1;F", "!9999;1;F"): it takes digits only and
// shows every unfilled position as 'F'. The text comes from the core's MaskedEditModel, position
// by position, so an unfilled position in the middle shows where it is. The edit changes no text
// by itself: the window's key handling types into the model through TypeDigit and ClearAll.

#include <QLineEdit>

#include "layouts/page_model.h"

namespace kesta::ui {

class MaskedEdit final : public QLineEdit {
 public:
  explicit MaskedEdit(int positions, QWidget* parent = nullptr);

  // Shows the model's text; the caret stays where it is.
  void Show(const MaskedEditModel& model);

  // A typed digit overwrites the position at the caret (the first selected one), or the first
  // unfilled position when the caret is behind the last; the caret moves on by one.
  void TypeDigit(MaskedEditModel& model, char digit);
  // Delete: every position unfilled, the caret at the start.
  void ClearAll(MaskedEditModel& model);

  int Positions() const { return positions_; }
  // The form's edit mask, "!9999;1;F" or "!99;1;F".
  QString EditMask() const;

 protected:
  // A click that enters the field, or one behind its last position, puts the caret where typing
  // starts.
  void focusInEvent(QFocusEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  int positions_;
  int firstOpen_ = 0;            // the shown model's first position to type
  bool enteredByClick_ = false;  // focus came with the mouse press being handled now
};

}  // namespace kesta::ui
