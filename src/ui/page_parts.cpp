/*
 * Provides PageBuilder, the factory the pages are built with, plus layout helpers. A PageBuilder
 * creates one page widget and registers it with the FormBinding. Each of its factory methods
 * creates a control parented to that page, seeds it from the FormModel member named by a
 * pointer-to-member, and registers it under its name. LayOutTableFieldsAndGroup arranges a table,
 * a column of fields and a group of switches, then attaches a GroupPlacer that moves the group
 * whenever the page's width changes.
 */
#include "ui/page_parts.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

#include "ui/grid_view.h"
#include "ui/masked_edit.h"
#include "ui/qt_text.h"

namespace kesta::ui {

void SetHint(QWidget* widget, const char* hint) {
  if (!hint) return;
  widget->setToolTip(Q(hint));
  widget->setStatusTip(Q(hint));
}

void AddLabelled(QBoxLayout* column, QLabel* label, QWidget* field) {
  column->addWidget(label);
  // The field keeps its own width at the left instead of stretching, and 6 pixels separate one
  // label-and-field pair from the next.
  column->addWidget(field, 0, Qt::AlignLeft);
  column->addSpacing(6);
}

namespace {

// Moves the group between its two places as the page's width changes.
class GroupPlacer final : public QObject {
 public:
  GroupPlacer(QWidget* page, QWidget* grid, QVBoxLayout* fields, QVBoxLayout* pageLayout, QWidget* group)
      : QObject(page), page_(page), grid_(grid), fields_(fields), pageLayout_(pageLayout), group_(group) {
    // Both the page and the group are watched: the page for resizes, and either one for layout
    // requests, for example when the group's size hint changes.
    page->installEventFilter(this);
    group->installEventFilter(this);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    // The page's width changed, or what the group needs did (its switches got their captions).
    const bool resized = watched == page_ && event->type() == QEvent::Resize;
    if (resized || event->type() == QEvent::LayoutRequest) Place();
    // Returning false lets every event reach its widget as usual.
    return false;
  }

 private:
  void Place() {
    const QMargins margins = pageLayout_->contentsMargins();
    // The table's own width, which it has before its first layout too.
    const int gridWidth = grid_->minimumWidth() > 0 ? grid_->minimumWidth() : grid_->sizeHint().width();
    // Example: with margins of 9 and 9, a grid 400 wide and a group 250 wide, the total is
    // 9+400+24+250+9 = 692, so a page 692 or more wide puts the group in the field column.
    const int besideWidth = margins.left() + gridWidth + 2 * kGap + group_->sizeHint().width() + margins.right();
    const bool wide = page_->width() >= besideWidth;
    // The group moves only when the side changes. wide_ starts false, which matches the first
    // layout with the group below the table, so a narrow first check moves nothing.
    if (wide == wide_) return;
    wide_ = wide;
    if (wide) {
      pageLayout_->removeWidget(group_);
      fields_->insertWidget(fields_->count() - 1, group_);  // before the column's stretch
    } else {
      fields_->removeWidget(group_);
      pageLayout_->addWidget(group_);
    }
  }

  static constexpr int kGap = 12;
  QWidget* page_;
  QWidget* grid_;
  QVBoxLayout* fields_;
  QVBoxLayout* pageLayout_;
  QWidget* group_;
  bool wide_ = false;
};

}  // namespace

void LayOutTableFieldsAndGroup(QWidget* page, QWidget* grid, QVBoxLayout* fields, QWidget* group) {
  auto* top = new QHBoxLayout;
  top->addWidget(grid);
  top->addLayout(fields);
  top->addStretch();
  auto* layout = new QVBoxLayout(page);
  layout->addLayout(top, 1);
  layout->addWidget(group);
  // The placer is parented to the page, so it is destroyed along with the page.
  new GroupPlacer(page, grid, fields, layout, group);
}

PageBuilder::PageBuilder(FormBinding& binding, FormModel& form, const std::string& pageName)
    : binding_(binding), form_(form), page_(new QWidget) {
  binding_.AddControl(pageName, page_);
}

GridView* PageBuilder::Grid(const std::string& name, GridModel FormModel::*grid, int fixedWidth, int columnWidth) {
  // form_.*grid selects the member of this FormModel that the pointer names, and the view is built
  // from that model.
  auto* view = new GridView(form_.*grid, fixedWidth, columnWidth, page_);
  binding_.AddGrid(name, view);
  return view;
}

MaskedEdit* PageBuilder::Masked(const std::string& name, MaskedEditModel FormModel::*field, const char* hint) {
  // The number of positions comes from the model, so a two-position model gets a two-digit field.
  auto* edit = new MaskedEdit((form_.*field).positions, page_);
  SetHint(edit, hint);
  binding_.AddMasked(name, edit, field);
  return edit;
}

QLineEdit* PageBuilder::ReadOnlyText(const std::string& name, TextModel FormModel::*field) {
  auto* edit = new QLineEdit(Q((form_.*field).text), page_);
  edit->setReadOnly(true);
  // The field is wide enough for the sample text "FF FF FF" plus 20 pixels.
  edit->setFixedWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("FF FF FF")) + 20);
  binding_.AddText(name, edit, field);
  return edit;
}

QCheckBox* PageBuilder::Switch(const std::string& name, SwitchModel FormModel::*field, const char* hint) {
  const SwitchModel& model = form_.*field;
  auto* box = new QCheckBox(Q(model.caption), page_);
  box->setChecked(model.checked);
  box->setEnabled(model.enabled);
  SetHint(box, hint);
  binding_.AddSwitch(name, box, field);
  return box;
}

QSpinBox* PageBuilder::Spin(const std::string& name, SpinModel FormModel::*field) {
  const SpinModel& model = form_.*field;
  auto* box = new QSpinBox(page_);
  box->setRange(model.minimum, model.maximum);
  box->setValue(model.value);
  box->setFixedWidth(56);
  binding_.AddSpin(name, box, field);
  return box;
}

QLabel* PageBuilder::Label(const std::string& name, const char* text, bool bold) {
  auto* label = new QLabel(Q(text), page_);
  if (bold) {
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
  }
  // An unnamed label is not registered with the binding.
  if (!name.empty()) binding_.AddControl(name, label);
  return label;
}

QGroupBox* PageBuilder::Group(const std::string& name, const char* title) {
  auto* group = new QGroupBox(Q(title), page_);
  binding_.AddControl(name, group);
  return group;
}

}  // namespace kesta::ui
