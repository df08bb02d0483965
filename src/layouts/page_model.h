#pragma once
// A toolkit-free model of the controls on the seven pages: what each show routine puts there and
// what the report reads back. The window binds its widgets to these, control by control.

#include <string>
#include <string_view>
#include <vector>

namespace kesta {

enum class Page { None, TabSheet1, TabSheet2, TabSheet3, TabSheet4, TabSheet5, TabSheet6, TabSheet7 };

class GridModel {
 public:
  void Resize(int columns, int rows);
  int ColumnCount() const { return columns_; }
  int RowCount() const { return rows_; }
  const std::string& Cell(int column, int row) const { return cells_[Index(column, row)]; }
  void SetCell(int column, int row, std::string text) { cells_[Index(column, row)] = std::move(text); }
  // The cell's text for an editor that types into it.
  std::string& MutableCell(int column, int row) { return cells_[Index(column, row)]; }

  // The current cell (the table's cursor).
  int cursorColumn = 1;
  int cursorRow = 1;

 private:
  std::size_t Index(int column, int row) const;
  int columns_ = 0;
  int rows_ = 0;
  std::vector<std::string> cells_;
};

// A masked edit of two or four digit positions ("!99;1;F", "!9999;1;F"). Its text, as the
// handlers read it, has a space in every unfilled position; on screen those show as 'F'.
struct MaskedEditModel {
  explicit MaskedEditModel(int digitPositions = 4) : positions(digitPositions), text(digitPositions, ' ') {}
  // Puts `shown` through the mask: digits stay, any other character leaves its position unfilled.
  void SetText(std::string_view shown);
  std::string DisplayText() const;
  bool Complete() const { return text.find(' ') == std::string::npos; }
  // Where typing starts when the user clicks into the field: the first unfilled position, or the
  // first position of a filled field.
  int FirstOpenPosition() const {
    const std::size_t open = text.find(' ');
    return open == std::string::npos ? 0 : static_cast<int>(open);
  }

  int positions;
  std::string text;
};

struct TextModel {
  std::string text;
};

struct SwitchModel {
  bool visible = true;
  bool enabled = true;
  bool checked = false;
  std::string caption;
};

struct SpinModel {
  int minimum = 0;
  int maximum = 0;
  int value = 0;
};

struct FormModel {
  FormModel();

  Page activePage = Page::None;
  bool pagesVisible = false;  // PageControl1
  std::string focus;          // name of the control that has the keyboard focus

  // TabSheet1: types 0 and 1.
  GridModel SGrid1;
  MaskedEditModel MaskEdit1, MaskEdit2, MaskEdit3;
  bool GroupBox3Visible = true;
  SwitchModel CB2, CB3, CB4, CB5, CB6, CB7, CB8;

  // TabSheet2: type 2.
  GridModel SGrid2, SGrid3;
  TextModel Edit2;

  // TabSheet3: type 3.
  GridModel SGrid5;
  MaskedEditModel MaskEdit7{2};
  TextModel Edit3;
  SwitchModel CheckBox6, CheckBox7, CheckBox8;
  SpinModel CSpinEdit1{1, 12, 1};

  // TabSheet4: type 4.
  GridModel SGrid4;
  MaskedEditModel MaskEdit4, MaskEdit5, MaskEdit6{2};
  SwitchModel CB12;

  // TabSheet5: type 5 from a DS1996.
  GridModel SGrid6;
  MaskedEditModel MaskEdit8, MaskEdit9, MaskEdit10;
  SwitchModel CheckBox9, CheckBox11, CheckBox13, CheckBox15, CheckBox16;

  // TabSheet6: type 5 from a DS1995.
  GridModel StringGrid2;
  MaskedEditModel MaskEdit11, MaskEdit12, MaskEdit13;
  SwitchModel CheckBox1, CheckBox2, CheckBox3, CheckBox4, CheckBox5;

  // TabSheet7: type 6.
  GridModel SGrid9, SGrid10;
  MaskedEditModel MaskEdit14, MaskEdit15, MaskEdit16;
  SwitchModel CB70, CB72, CB74, CB77, CB79;
  SpinModel CSpinEdit2{1, 20, 1}, CSpinEdit3{0, 199, 0}, CSpinEdit4{1, 9, 7};
};

}  // namespace kesta
