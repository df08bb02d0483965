/*
 * Builds the history browser: filter widgets over a table whose rows come from a HistoryBrowser,
 * buttons that act on the selected entries, and a small read-only window for comparison text. A
 * filter change copies the widgets into the browser's fields and asks for a new listing in the
 * background through reading_.calls under one topic. The answer reaches Listed, which resets the
 * model, selects the same entries again by id, and asks once more if the object filter no longer
 * matches its box. SelectionChanged is the one place that enables the buttons and fills the
 * details line. Actions load the chosen entry afresh by id before opening, comparing or exporting
 * it.
 */
#include "ui/history_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QSignalBlocker>
#include <QAbstractTableModel>
#include <QItemSelectionModel>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include "document/utf8_path.h"
#include "history/entry_identity.h"
#include "ui/qt_text.h"
#include "text/plural.h"

namespace kesta::ui {
namespace {

constexpr const char* kProblemCaption = "Информация";
constexpr const char* kLoadingText = "Чтение истории...";

// Sets the object name and returns the widget, so a widget can be created and named in one
// expression.
template <typename Widget>
Widget* Named(Widget* widget, const char* name) {
  widget->setObjectName(QString::fromLatin1(name));
  return widget;
}

// Both types count months and days from 1, so the fields pass across unchanged.
LocalDate DateOf(const QDate& date) { return {date.year(), date.month(), date.day()}; }

}  // namespace

// The browser's rows as the table shows them; a cell's text is made when the view draws it, so
// that a hundred thousand entries list as fast as one screenful.
class HistoryTableModel final : public QAbstractTableModel {
 public:
  // Holds a reference to the browser and reads its current rows on every call; it keeps no rows of
  // its own.
  HistoryTableModel(const HistoryBrowser& browser, QObject* parent) : QAbstractTableModel(parent), browser_(browser) {}

  int rowCount(const QModelIndex& parent = {}) const override {
    // The table is flat: only the invisible root has rows.
    return parent.isValid() ? 0 : static_cast<int>(browser_.Rows().size());
  }
  int columnCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : static_cast<int>(HistoryColumn::Count);
  }
  QVariant data(const QModelIndex& index, int role) const override {
    // A row past the browser's current rows gives an empty value instead of reading beyond the
    // vector.
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const history::Entry& entry = browser_.Rows()[static_cast<std::size_t>(index.row())];
    if (role == Qt::DisplayRole) return Q(HistoryCell(entry, static_cast<HistoryColumn>(index.column())));
    // UserRole carries the entry's id; SelectedIds reads it from column 0 to find entries by id
    // rather than by row.
    if (role == Qt::UserRole) return Q(entry.id);
    return {};
  }
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    // The vertical header is hidden, so only the column titles are given.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    return Q(HistoryColumnTitle(static_cast<HistoryColumn>(section)));
  }
  // The rows changed wholesale (a new listing).
  void Reset(const std::function<void()>& relist) {
    // Changing the rows between beginResetModel and endResetModel keeps attached views from
    // reading rows that changed without notice. `relist` must do all of its changing inside this
    // call.
    beginResetModel();
    relist();
    endResetModel();
  }

 private:
  const HistoryBrowser& browser_;
};

ComparisonWindow::ComparisonWindow(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("ComparisonWindow"));
  auto* layout = new QVBoxLayout(this);
  text_ = Named(new QPlainTextEdit(this), "ComparisonText");
  text_->setReadOnly(true);
  // A fixed-width font keeps the report's aligned columns aligned.
  text_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  layout->addWidget(text_);
  auto* close = new QPushButton(Q("Закрыть"), this);
  connect(close, &QPushButton::clicked, this, &QDialog::close);
  layout->addWidget(close, 0, Qt::AlignRight);
  resize(640, 420);
}

void ComparisonWindow::Show(const std::string& title, const std::string& text) {
  setWindowTitle(Q(title));
  text_->setPlainText(Q(text));
  show();
  // Raising and activating brings a window that is already open to the front.
  raise();
  activateWindow();
}

QString ComparisonWindow::Text() const { return text_->toPlainText(); }

HistoryWindow::HistoryWindow(QWidget* parent, history::HistoryStore& store, HistoryReading reading, WindowUi& ui,
                             Commands commands)
    : QDialog(parent), browser_(store), reading_(std::move(reading)), ui_(ui), commands_(std::move(commands)) {
  setObjectName(QStringLiteral("HistoryWindow"));
  setWindowTitle(Q(kHistoryTitle));
  auto* layout = new QVBoxLayout(this);
  // Must run before the grid below, which places the widgets it creates.
  BuildFilters();
  auto* filters = new QGridLayout;
  filters->addWidget(new QLabel(Q("Объект:"), this), 0, 0);
  filters->addWidget(labelFilter, 0, 1);
  filters->addWidget(new QLabel(Q("Тип:"), this), 0, 2);
  filters->addWidget(typeFilter, 0, 3);
  filters->addWidget(new QLabel(Q("Операция:"), this), 0, 4);
  filters->addWidget(operationFilter, 0, 5);
  auto* dates = new QHBoxLayout;
  dates->addWidget(fromOn);
  dates->addWidget(from);
  dates->addWidget(toOn);
  dates->addWidget(to);
  dates->addStretch(1);
  // The date row fills columns 0 to 3 of the second row, which leaves columns 4 and 5 for the
  // search under "Операция:".
  filters->addLayout(dates, 1, 0, 1, 4);
  filters->addWidget(new QLabel(Q("Поиск:"), this), 1, 4);
  filters->addWidget(search, 1, 5);
  filters->setColumnStretch(1, 2);
  filters->setColumnStretch(5, 2);
  layout->addLayout(filters);

  table = Named(new QTableView(this), "HistoryTable");
  model_ = new HistoryTableModel(browser_, this);
  // The view creates its selection model only once the model is set, so the connect to
  // selectionChanged must come after this line.
  table->setModel(model_);
  table->setSelectionBehavior(QAbstractItemView::SelectRows);
  table->setSelectionMode(QAbstractItemView::ExtendedSelection);
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table->setWordWrap(false);
  table->verticalHeader()->hide();
  // The row height is fixed from the font, six pixels above its height, so rows are not measured
  // one by one.
  table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 6);
  table->horizontalHeader()->setStretchLastSection(true);
  layout->addWidget(table, 1);
  connect(table->selectionModel(), &QItemSelectionModel::selectionChanged, this, &HistoryWindow::SelectionChanged);
  connect(table, &QTableView::doubleClicked, this, [this] { OpenSelected(); });

  details = Named(new QLabel(this), "HistoryDetails");
  details->setWordWrap(true);
  details->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(details);

  auto* labelRow = new QHBoxLayout;
  labelRow->addWidget(new QLabel(Q("Объект записи:"), this));
  entryLabel = Named(new QLineEdit(this), "EntryLabel");
  entryLabel->setPlaceholderText(Q("например, ул. Ленина 5, подъезд 2"));
  labelRow->addWidget(entryLabel, 1);
  setLabelButton = Named(new QPushButton(Q("Задать объект"), this), "SetEntryLabel");
  labelRow->addWidget(setLabelButton);
  layout->addLayout(labelRow);

  auto* buttons = new QHBoxLayout;
  openButton = Named(new QPushButton(Q("Открыть"), this), "OpenEntry");
  openButton->setToolTip(Q("Открыть запись как текущие данные"));
  compareShownButton = Named(new QPushButton(Q("Сравнить с данными в окне"), this), "CompareWithShown");
  compareEntriesButton = Named(new QPushButton(Q("Сравнить две записи"), this), "CompareEntries");
  compareEntriesButton->setToolTip(Q("Выберите две записи (Ctrl + щелчок)"));
  exportButton = Named(new QPushButton(Q("Экспорт..."), this), "ExportEntry");
  exportButton->setToolTip(Q("Сохранить запись как файл данных (.kst) или бинарный файл (.bin)"));
  auto* close = new QPushButton(Q("Закрыть"), this);
  for (QPushButton* button : {openButton, compareShownButton, compareEntriesButton, exportButton})
    buttons->addWidget(button);
  buttons->addStretch(1);
  buttons->addWidget(close);
  layout->addLayout(buttons);
  // No button becomes the default, so Return in the object field triggers only its returnPressed
  // connection.
  for (QPushButton* button : {openButton, compareShownButton, compareEntriesButton, exportButton, setLabelButton, close})
    button->setAutoDefault(false);

  connect(openButton, &QPushButton::clicked, this, &HistoryWindow::OpenSelected);
  connect(compareShownButton, &QPushButton::clicked, this, &HistoryWindow::CompareWithShown);
  connect(compareEntriesButton, &QPushButton::clicked, this, &HistoryWindow::CompareSelected);
  connect(exportButton, &QPushButton::clicked, this, &HistoryWindow::ExportSelected);
  connect(setLabelButton, &QPushButton::clicked, this, &HistoryWindow::SetSelectedLabel);
  connect(entryLabel, &QLineEdit::returnPressed, this, &HistoryWindow::SetSelectedLabel);
  connect(close, &QPushButton::clicked, this, &QDialog::close);
  resize(900, 520);
  // Nothing is selected yet: this disables the entry buttons and fills the details line.
  SelectionChanged();
}

void HistoryWindow::BuildFilters() {
  labelFilter = Named(new QComboBox(this), "LabelFilter");
  typeFilter = Named(new QComboBox(this), "TypeFilter");
  // -1 is the data for every type; ApplyFilter passes it to IntercomTypeFromIndex.
  typeFilter->addItem(Q("Все типы"), -1);
  for (IntercomType type : kAllIntercomTypes) typeFilter->addItem(Q(SelectorText(type)), IndexOf(type));
  operationFilter = Named(new QComboBox(this), "OperationFilter");
  // An empty string means any operation. Each other item carries the operation's text, which
  // ApplyFilter parses back with OperationFromText.
  operationFilter->addItem(Q("Все операции"), QString());
  for (history::Operation op :
       {history::Operation::ChipRead, history::Operation::ChipWrite, history::Operation::ChipBackup,
        history::Operation::CopyRead, history::Operation::CopyWrite, history::Operation::FileOpen,
        history::Operation::FileSave})
    operationFilter->addItem(Q(OperationCaption(op)), Q(history::OperationText(op)));
  const QDate today = QDate::currentDate();
  fromOn = Named(new QCheckBox(Q("с"), this), "FromOn");
  // The range runs from a month ago to today, but it takes effect only while its check box is
  // ticked.
  from = Named(new QDateEdit(today.addMonths(-1), this), "FromDate");
  toOn = Named(new QCheckBox(Q("по"), this), "ToOn");
  to = Named(new QDateEdit(today, this), "ToDate");
  for (QDateEdit* date : {from, to}) {
    date->setCalendarPopup(true);
    date->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
  }
  search = Named(new QLineEdit(this), "HistorySearch");
  search->setPlaceholderText(Q("объект, файл, порт или сообщение"));
  search->setClearButtonEnabled(true);

  for (QComboBox* box : {labelFilter, typeFilter, operationFilter})
    connect(box, &QComboBox::currentIndexChanged, this, &HistoryWindow::ApplyFilter);
  for (QCheckBox* box : {fromOn, toOn}) connect(box, &QCheckBox::toggled, this, &HistoryWindow::ApplyFilter);
  for (QDateEdit* date : {from, to}) connect(date, &QDateEdit::dateChanged, this, &HistoryWindow::ApplyFilter);
  // Each keystroke would ask the history again: the search waits until typing pauses.
  searchPause_ = new QTimer(this);
  // Each keystroke restarts the single-shot timer, so ApplyFilter runs kSearchPauseMs after the
  // last key.
  searchPause_->setSingleShot(true);
  searchPause_->setInterval(kSearchPauseMs);
  connect(searchPause_, &QTimer::timeout, this, &HistoryWindow::ApplyFilter);
  connect(search, &QLineEdit::textChanged, this, [this] {
    searchPause_->start();
    // The running timer counts as loading, so the details line says the rows are on their way.
    SelectionChanged();
  });
}

void HistoryWindow::ApplyFilter() {
  // "Все объекты" has no data and so sets no object filter; the no-object item carries an empty
  // string and selects entries whose object is empty.
  const QVariant label = labelFilter->currentData();
  browser_.label = label.isValid() ? std::optional<std::string>(U8(label.toString())) : std::nullopt;
  browser_.type = IntercomTypeFromIndex(typeFilter->currentData().toInt());
  const QString op = operationFilter->currentData().toString();
  browser_.operation = op.isEmpty() ? std::nullopt : history::OperationFromText(U8(op));
  browser_.from = fromOn->isChecked() ? std::optional(DateOf(from->date())) : std::nullopt;
  browser_.to = toOn->isChecked() ? std::optional(DateOf(to->date())) : std::nullopt;
  browser_.search = U8(search->text().trimmed());
  searchPause_->stop();  // a filter changed meanwhile lists the search as typed so far
  // The object list is unchanged by a filter, so only the rows are listed.
  Reload(false);
}

void HistoryWindow::FillLabelChoices() {
  // Without the blocker, clear and each addItem would fire currentIndexChanged and start a
  // listing.
  const QSignalBlocker quiet(labelFilter);
  const QVariant chosen = labelFilter->currentData();
  labelFilter->clear();
  labelFilter->addItem(Q("Все объекты"));  // no data: every object
  labelFilter->addItem(Q(kNoLabelText), QString(""));
  for (const std::string& label : browser_.Labels()) labelFilter->addItem(Q(label), Q(label));
  // The earlier choice is found again by its data. A chosen object that is no longer listed
  // (findData gives -1) falls back to index 0, every object, and Listed then brings the filter in
  // line with it.
  const int again = chosen.isValid() ? labelFilter->findData(chosen) : 0;
  labelFilter->setCurrentIndex(again < 0 ? 0 : again);
}

void HistoryWindow::Reload(bool labelsToo) {
  // The answer comes after this call returns; if the window has been deleted by then, the QPointer
  // is null and the listing is dropped.
  const QPointer<HistoryWindow> self(this);
  reading_.calls->Ask<HistoryListing>(
      kListingTopic,
      [store = reading_.store, filter = browser_.Filter(), labelsToo] { return ListHistory(*store, filter, labelsToo); },
      [self, labelsToo](HistoryListing listing) {
        if (self) self->Listed(std::move(listing), labelsToo);
      });
  if (Loading()) SelectionChanged();  // says that the rows are on their way
}

// True while a listing is pending or a typed search has not yet run.
bool HistoryWindow::Loading() const { return reading_.calls->Pending(kListingTopic) || searchPause_->isActive(); }

void HistoryWindow::Listed(HistoryListing listing, bool labelsToo) {
  // Selections are kept as ids, not rows, because a new listing moves rows. An entry asked for by
  // ShowEntry replaces the current selection.
  const std::vector<std::string> selected =
      selectWhenListed_.empty() ? SelectedIds() : std::vector<std::string>{selectWhenListed_};
  const bool scroll = !selectWhenListed_.empty();
  selectWhenListed_.clear();
  {
    // Keeps the reset and the reselection from calling SelectionChanged row by row; it runs once
    // at the end.
    const QSignalBlocker quiet(table->selectionModel());
    model_->Reset([&] {
      browser_.Show(std::move(listing));
      if (labelsToo) FillLabelChoices();
    });
    if (model_->rowCount() > 0) {
      table->resizeColumnsToContents();  // Qt measures a sample of the rows
      FitResultColumn();
    }
    const std::vector<history::Entry>& rows = browser_.Rows();
    // The scan stops at once when nothing is to be selected; otherwise each row is checked against
    // every kept id.
    for (std::size_t r = 0; r < rows.size() && !selected.empty(); ++r) {
      if (std::find(selected.begin(), selected.end(), rows[r].id) == selected.end()) continue;
      const QModelIndex index = model_->index(static_cast<int>(r), 0);
      table->selectionModel()->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
      // Only the entry asked for by ShowEntry is scrolled into view, not a selection restored
      // after a filter change.
      if (scroll) table->scrollTo(index);
    }
  }
  // The object chosen may be gone (renamed): the filter follows what the box shows.
  const QVariant label = labelFilter->currentData();
  const std::optional<std::string> shownLabel =
      label.isValid() ? std::optional<std::string>(U8(label.toString())) : std::nullopt;
  // If object "A" was renamed, the refilled box falls back to every object while the browser still
  // filters on "A". The filter is set from the box and the rows are listed again, without reading
  // the labels a second time.
  if (labelsToo && shownLabel != browser_.label) {
    browser_.label = shownLabel;
    Reload(false);
  }
  SelectionChanged();
}

void HistoryWindow::ShowEntry(const std::string& id, const std::string& label, const std::string& filePath) {
  {
    // With its signals blocked, setting six widgets does not start six listings; ApplyFilter below
    // asks for just one.
    const QSignalBlocker quietLabel(labelFilter), quietType(typeFilter), quietOperation(operationFilter),
        quietFrom(fromOn), quietTo(toOn), quietSearch(search);
    typeFilter->setCurrentIndex(0);
    operationFilter->setCurrentIndex(0);
    fromOn->setChecked(false);
    toOn->setChecked(false);
    // An entry without an object is found by its file path; one with an object is found by its
    // object, with the search cleared.
    search->setText(label.empty() ? Q(filePath) : QString());
    // The object may be new since the objects were listed.
    if (labelFilter->findData(Q(label)) < 0) labelFilter->addItem(Q(label), Q(label));
    labelFilter->setCurrentIndex(labelFilter->findData(Q(label)));
  }
  // Listed selects this id and scrolls to it once the rows arrive.
  selectWhenListed_ = id;
  ApplyFilter();  // one listing, with the filter as set; the entry is selected when it comes
}

void HistoryWindow::FitResultColumn() {
  // Every row's result counts: a cancelled or failed transfer further down says more ("прервано
  // (блок 1)") than the rows Qt measured, and it must not be cut.
  const int column = static_cast<int>(HistoryColumn::Result);
  const QFontMetrics metrics(table->font());
  // The header's own width is the least width. Each row's text then adds two average characters
  // and 2 px for the cell's margins. Every cell's text is made here, so the cost grows with the
  // number of rows.
  int widest = table->horizontalHeader()->sectionSizeHint(column);
  for (int row = 0; row < model_->rowCount(); ++row)
    widest = std::max(widest, metrics.horizontalAdvance(model_->index(row, column).data().toString()) +
                                  2 * metrics.averageCharWidth() + 2);
  // Only widens; a column that is already wide enough keeps its width.
  if (widest > table->columnWidth(column)) table->setColumnWidth(column, widest);
}

int HistoryWindow::RowCount() const { return model_->rowCount(); }

QString HistoryWindow::CellText(int row, HistoryColumn column) const {
  // Gives the text as the view draws it, made through the model.
  return model_->index(row, static_cast<int>(column)).data().toString();
}

std::vector<std::string> HistoryWindow::SelectedIds() const {
  std::vector<std::string> ids;
  // Gives no ids while the table or its selection model does not exist yet.
  if (!table || !table->selectionModel()) return ids;
  QList<int> rows;
  for (const QModelIndex& index : table->selectionModel()->selectedRows()) rows << index.row();
  // Sorted by row, so ids follow the table's order and CompareSelected gets the upper row first.
  std::sort(rows.begin(), rows.end());
  for (int row : rows) ids.push_back(U8(model_->index(row, 0).data(Qt::UserRole).toString()));
  return ids;
}

void HistoryWindow::SelectRow(int row, bool add) {
  // With `add` the row joins the selection; otherwise it replaces the selection.
  const auto flags = (add ? QItemSelectionModel::Select : QItemSelectionModel::ClearAndSelect) |
                     QItemSelectionModel::Rows;
  table->selectionModel()->select(model_->index(row, 0), flags);
}

void HistoryWindow::SelectionChanged() {
  const std::vector<std::string> ids = SelectedIds();
  // One entry enables the single-entry actions; exactly two enable the comparison of entries.
  const bool one = ids.size() == 1;
  openButton->setEnabled(one);
  compareShownButton->setEnabled(one);
  exportButton->setEnabled(one);
  setLabelButton->setEnabled(one);
  entryLabel->setEnabled(one);
  compareEntriesButton->setEnabled(ids.size() == 2);
  if (!one) {
    // With no entry or several: the loading text first, then the browser's problem if there is
    // one, otherwise the row count.
    details->setText(Loading()                   ? Q(kLoadingText)
                     : browser_.Problem().empty() ? Q("Записей: " + std::to_string(browser_.Rows().size()))
                                                  : Q("История не прочитана: " + browser_.Problem()));
    entryLabel->clear();
    return;
  }
  // The details come from the listed row, with no reading from the store, and the object field
  // shows the entry's object so it can be edited.
  for (const history::Entry& e : browser_.Rows()) {
    if (e.id != ids.front()) continue;
    std::string text = "Запись " + e.id + ", " + e.computer + " (" + e.user + ")";
    if (!e.message.empty()) text += ". " + e.message;
    text += ". Образ: " + CountText(static_cast<std::int64_t>(e.imageSize), kBytesWord) + ", данные: " + (e.hasRecord ? "есть" : "нет");
    details->setText(Q(text));
    entryLabel->setText(Q(e.label));
  }
}

std::optional<history::Entry> HistoryWindow::SelectedEntry() {
  const std::vector<std::string> ids = SelectedIds();
  if (ids.size() != 1) return std::nullopt;
  // Reloads the entry by id through the browser. On failure the browser's problem is shown and
  // nothing is returned.
  std::optional<history::Entry> entry = browser_.Load(ids.front());
  if (!entry) Problem("Запись не прочитана: " + browser_.Problem());
  return entry;
}

void HistoryWindow::Problem(const std::string& text) {
  // Shows a single OK box with the caption "Информация".
  ui_.ShowMessage(text, kProblemCaption, Buttons::Ok, Icon::None);
}

void HistoryWindow::OpenSelected() {
  // Does nothing when no open command was given.
  if (const auto entry = SelectedEntry(); entry && commands_.open) commands_.open(*entry);
}

void HistoryWindow::CompareWithShown() {
  const auto entry = SelectedEntry();
  if (!entry) return;
  // Without a `shown` command there is nothing in the window to compare with.
  const std::optional<EntryRecord> shown = commands_.shown ? commands_.shown() : std::nullopt;
  if (!shown) return Problem("В окне нет данных для сравнения");
  const std::optional<EntryRecord> before = RecordOfEntry(*entry);
  if (!before) return Problem("В этой записи нет данных для сравнения");
  commands_.showComparison("Сравнение с данными в окне", "Было: " + EntryTitle(*entry) + "\nСтало: данные в окне\n\n" +
                                                             ComparisonReport(*before, *shown));
}

void HistoryWindow::CompareSelected() {
  const std::vector<std::string> ids = SelectedIds();
  if (ids.size() != 2) return;
  // ids[0] is the upper of the two selected rows.
  const std::optional<std::string> text = browser_.CompareEntries(ids[0], ids[1]);
  if (!text) return Problem(browser_.Problem());
  commands_.showComparison("Сравнение записей", *text);
}

void HistoryWindow::ExportSelected() {
  const auto entry = SelectedEntry();
  if (!entry) return;
  // Without an object, the name is "история " followed by the first ten characters of the entry's
  // local time text.
  const std::string proposed = entry->label.empty() ? "история " + history::LocalTimeText(entry->timeUtcMs).substr(0, 10)
                                                    : entry->label;
  std::optional<FileChoice> choice;
  // Declining to overwrite asks for a file again; cancelling the file dialog ends the export.
  for (;;) {
    choice = commands_.chooseExportFile(proposed);
    if (!choice) return;
    // The format is the dialog's filter; a name without an extension gets the filter's own.
    if (!FormatOfName(choice->path)) choice->path += choice->filterIndex == 2 ? ".bin" : ".kst";
    if (!std::filesystem::exists(choice->path)) break;
    if (ui_.ShowMessage(kOverwriteQuestion, "", Buttons::YesNo, Icon::None) == Answer::Yes) break;
  }
  // The format follows the filter index alone, as the added extension does.
  const FileFormat format = choice->filterIndex == 2 ? FileFormat::RawImage : FileFormat::DataFile;
  if (const auto problem = ExportEntry(*entry, choice->path, format)) return Problem(*problem);
  details->setText(Q("Записано в файл: " + Utf8OfPath(choice->path)));
}

void HistoryWindow::SetSelectedLabel() {
  const std::vector<std::string> ids = SelectedIds();
  if (ids.size() != 1) return;
  if (!browser_.SetLabel(ids.front(), U8(entryLabel->text().trimmed())))
    return Problem("Объект не записан: " + browser_.Problem());
  // Lists the rows again so that they show the entry's new object.
  Reload();
}

}  // namespace kesta::ui
