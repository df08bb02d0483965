/*
 * Builds the virtual adapter's panel as a window of its own and turns each button into one of its
 * public commands. Every command acts on the adapter, then goes through Report, which writes one
 * sentence to the status line and redraws the labels. A one-second timer and the show event also
 * redraw them, because the program's own commands change the adapter behind the panel. File
 * buttons ask through AskFile and do nothing when it returns an empty path.
 */
#include "ui/virtual_adapter_panel.h"

#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "sim/chip_file.h"
#include "ui/app_icons.h"
#include "ui/qt_text.h"
#include "document/utf8_path.h"
#include "text/plural.h"

namespace kesta::ui {
namespace {

// Empty slot: "нет". Otherwise the kind's name and byte count, plus ", из файла <name>" with only
// the file's last part when the chip came from a file.
QString ChipDescription(const std::optional<sim::Chip>& chip) {
  if (!chip) return Q("нет");
  QString text = Q(ChipName(chip->kind)) + Q(", " + CountText(static_cast<std::int64_t>(chip->bytes.size()), kBytesWord));
  if (!chip->file.empty()) text += Q(", из файла ") + Q(Utf8OfPath(chip->file.filename()));
  return text;
}

QPushButton* AddButton(QGridLayout* grid, int row, int column, const char* name, const char* caption) {
  auto* button = new QPushButton(Q(caption));
  button->setObjectName(QString::fromLatin1(name));
  grid->addWidget(button, row, column);
  return button;
}

QLineEdit* KeyEdit(const char* name) {
  auto* edit = new QLineEdit;
  edit->setObjectName(QString::fromLatin1(name));
  // '>' upper-cases letters, each H takes one hex digit and '_' marks empty places, so at most six
  // hex digits like "0A0B0C" can be typed.
  edit->setInputMask(QStringLiteral(">HHHHHH;_"));
  // Wide enough for six broad characters plus 12 pixels for margins and frame.
  edit->setFixedWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("WWWWWW")) + 12);
  return edit;
}

}  // namespace

VirtualAdapterPanel::VirtualAdapterPanel(sim::VirtualAdapter& adapter, FileDialogRunner runFileDialog)
    : QWidget(nullptr, Qt::Window),
      adapter_(adapter),
      runFileDialog_(std::move(runFileDialog)),
      kind_(new QComboBox),
      inserted_(new QLabel),
      aside_(new QLabel),
      readers_(new QLabel),
      key_(KeyEdit("KeyEdit")),
      card_(KeyEdit("CardEdit")),
      status_(new QLabel) {
  setObjectName(QStringLiteral("VirtualAdapterPanel"));
  setWindowTitle(Q("Виртуальный адаптер KESTA-PX09"));
  setWindowIcon(AppIcon());
  // A window without a parent. Clearing WA_QuitOnClose keeps it out of the quit-on-last-window
  // count, so leaving it open does not keep the program running.
  setAttribute(Qt::WA_QuitOnClose, false);
  kind_->setObjectName(QStringLiteral("ChipKind"));
  // Each item carries its ChipKind as an int, read back by SelectedKind, so the list order need
  // not match the enum.
  for (ChipKind kind : kAllChipKinds) kind_->addItem(Q(ChipName(kind)), static_cast<int>(kind));
  inserted_->setObjectName(QStringLiteral("InsertedChip"));
  aside_->setObjectName(QStringLiteral("AsideChip"));
  status_->setObjectName(QStringLiteral("Status"));
  status_->setWordWrap(true);

  auto* chips = new QGroupBox(Q("Микросхемы"));
  auto* grid = new QGridLayout(chips);
  grid->addWidget(new QLabel(Q("Тип микросхемы:")), 0, 0);
  grid->addWidget(kind_, 0, 1);
  grid->addWidget(new QLabel(Q("В адаптере:")), 1, 0);
  grid->addWidget(inserted_, 1, 1, 1, 2);
  QPushButton* insertBlank = AddButton(grid, 2, 0, "InsertBlank", "Вставить чистую");
  QPushButton* insertFile = AddButton(grid, 2, 1, "InsertFile", "Вставить из файла...");
  QPushButton* save = AddButton(grid, 3, 0, "SaveChip", "Сохранить в файл...");
  QPushButton* remove = AddButton(grid, 3, 1, "RemoveChip", "Извлечь");
  grid->addWidget(new QLabel(Q("Вторая (для копирования):")), 4, 0);
  grid->addWidget(aside_, 4, 1, 1, 2);
  QPushButton* asideBlank = AddButton(grid, 5, 0, "AsideBlank", "Отложить чистую");
  QPushButton* asideFile = AddButton(grid, 5, 1, "AsideFile", "Отложить из файла...");
  QPushButton* swap = AddButton(grid, 6, 0, "SwapChips", "Поменять местами");

  auto* readerBox = new QGroupBox(Q("Считыватели"));
  auto* readerGrid = new QGridLayout(readerBox);
  readerGrid->addWidget(new QLabel(Q("Ключ KESTA-ТМ:")), 0, 0);
  readerGrid->addWidget(key_, 0, 1);
  QPushButton* touch = AddButton(readerGrid, 0, 2, "TouchKey", "Приложить ключ");
  readerGrid->addWidget(new QLabel(Q("Карта KESTA-RF7:")), 1, 0);
  readerGrid->addWidget(card_, 1, 1);
  QPushButton* present = AddButton(readerGrid, 1, 2, "PresentCard", "Поднести карту");
  readerGrid->addWidget(readers_, 2, 0, 1, 3);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(chips);
  layout->addWidget(readerBox);
  layout->addWidget(status_);

  // Each connection uses `this` as context, so it is dropped with the panel. The selected kind is
  // read at click time.
  connect(insertBlank, &QPushButton::clicked, this, [this] { InsertBlank(SelectedKind()); });
  connect(insertFile, &QPushButton::clicked, this, [this] {
    // An empty path means the dialog was cancelled or chose nothing. The command is then skipped
    // and the status line stays as it was.
    if (const auto file = AskFile(false); !file.empty()) InsertFromFile(SelectedKind(), file);
  });
  connect(save, &QPushButton::clicked, this, [this] {
    if (const auto file = AskFile(true); !file.empty()) SaveInsertedTo(file);
  });
  connect(remove, &QPushButton::clicked, this, [this] { RemoveChip(); });
  connect(asideBlank, &QPushButton::clicked, this, [this] { SetAsideBlank(SelectedKind()); });
  connect(asideFile, &QPushButton::clicked, this, [this] {
    if (const auto file = AskFile(false); !file.empty()) SetAsideFromFile(SelectedKind(), file);
  });
  connect(swap, &QPushButton::clicked, this, [this] { SwapChips(); });
  connect(touch, &QPushButton::clicked, this, [this] { TouchKey(key_->text()); });
  connect(present, &QPushButton::clicked, this, [this] { PresentCard(card_->text()); });

  // The program's commands change the chips behind the panel's back: look again now and then.
  auto* timer = new QTimer(this);
  // Skipped while hidden; showEvent catches up when the panel appears again.
  connect(timer, &QTimer::timeout, this, [this] {
    if (isVisible()) Refresh();
  });
  timer->start(1000);
  Refresh();
}

ChipKind VirtualAdapterPanel::SelectedKind() const {
  return static_cast<ChipKind>(kind_->currentData().toInt());
}

// Opening demands an existing file, saving accepts any name. The injected runner runs the dialog;
// a false result or no selection gives an empty path. The chosen name goes through UTF-8 into a
// path.
std::filesystem::path VirtualAdapterPanel::AskFile(bool forSaving) {
  QFileDialog dialog(this, forSaving ? Q("Сохранить микросхему в файл") : Q("Открыть файл микросхемы"));
  dialog.setAcceptMode(forSaving ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(forSaving ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  dialog.setNameFilters({Q("образ микросхемы(*.bin)"), Q("все файлы(*)")});
  if (!runFileDialog_(dialog) || dialog.selectedFiles().isEmpty()) return {};
  return PathFromUtf8(U8(dialog.selectedFiles().front()));
}

// Shared tail of every command: the sentence goes to the status line, the labels are redrawn from
// the adapter, and `ok` passes through as the command's result.
bool VirtualAdapterPanel::Report(bool ok, const QString& text) {
  status_->setText(text);
  Refresh();
  return ok;
}

bool VirtualAdapterPanel::InsertBlank(ChipKind kind) {
  adapter_.Insert(sim::BlankChip(kind));
  return Report(true, Q("Вставлена чистая микросхема ") + Q(ChipName(kind)) + '.');
}

// The file is checked against the selected kind. When LoadChipFile yields no chip, its error is
// shown and the adapter keeps what it had.
bool VirtualAdapterPanel::InsertFromFile(ChipKind kind, const std::filesystem::path& file) {
  sim::ChipLoad load = sim::LoadChipFile(kind, file);
  if (!load.chip) return Report(false, Q("Файл не подходит: ") + Q(load.error));
  adapter_.Insert(std::move(*load.chip));
  return Report(true, Q("Вставлена микросхема ") + Q(ChipName(kind)) + Q(" из файла."));
}

bool VirtualAdapterPanel::SaveInsertedTo(const std::filesystem::path& file) {
  // Saves what the adapter holds now, not what the label last showed.
  const std::optional<sim::Chip> chip = adapter_.InsertedChip();
  if (!chip) return Report(false, Q("В адаптере нет микросхемы."));
  std::string error;
  if (!sim::SaveChipFile(*chip, file, &error)) return Report(false, Q("Файл не записан: ") + Q(error));
  return Report(true, Q("Микросхема сохранена в файл."));
}

bool VirtualAdapterPanel::RemoveChip() {
  // Succeeds only when the adapter held a chip; the removed chip is dropped.
  const bool had = adapter_.Remove().has_value();
  return Report(had, had ? Q("Микросхема извлечена.") : Q("В адаптере нет микросхемы."));
}

bool VirtualAdapterPanel::SetAsideBlank(ChipKind kind) {
  adapter_.SetAside(sim::BlankChip(kind));
  return Report(true, Q("Отложена чистая микросхема ") + Q(ChipName(kind)) + '.');
}

bool VirtualAdapterPanel::SetAsideFromFile(ChipKind kind, const std::filesystem::path& file) {
  sim::ChipLoad load = sim::LoadChipFile(kind, file);
  if (!load.chip) return Report(false, Q("Файл не подходит: ") + Q(load.error));
  adapter_.SetAside(std::move(*load.chip));
  return Report(true, Q("Отложена микросхема ") + Q(ChipName(kind)) + Q(" из файла."));
}

bool VirtualAdapterPanel::SwapChips() {
  // The adapter decides whether a swap was possible; false is reported as nothing to swap.
  const bool swapped = adapter_.Swap();
  return Report(swapped, swapped ? Q("Микросхемы поменялись местами.") : Q("Нет микросхем для обмена."));
}

bool VirtualAdapterPanel::TouchKey(const QString& key) {
  // Text the parser rejects leaves the adapter untouched. An accepted key is echoed in
  // ReaderKeyText's spelling.
  const std::optional<sim::ReaderKey> parsed = sim::ParseReaderKey(U8(key));
  if (!parsed) return Report(false, Q("Код ключа: шесть шестнадцатеричных цифр."));
  adapter_.TouchKey(*parsed);
  return Report(true, Q("Ключ ") + Q(sim::ReaderKeyText(*parsed)) + Q(" приложен к считывателю."));
}

bool VirtualAdapterPanel::PresentCard(const QString& key) {
  const std::optional<sim::ReaderKey> parsed = sim::ParseReaderKey(U8(key));
  if (!parsed) return Report(false, Q("Код карты: шесть шестнадцатеричных цифр."));
  // The adapter refuses the card while its RFID reader is off. The failure message still names the
  // card.
  if (!adapter_.PresentCard(*parsed))
    return Report(false, Q("Считыватель RFID выключен: карта ") + Q(sim::ReaderKeyText(*parsed)) + Q(" не прочитана."));
  return Report(true, Q("Карта ") + Q(sim::ReaderKeyText(*parsed)) + Q(" поднесена к считывателю."));
}

void VirtualAdapterPanel::Refresh() {
  inserted_->setText(ChipDescription(adapter_.InsertedChip()));
  aside_->setText(ChipDescription(adapter_.AsideChip()));
  // E.g. two keys waiting and the reader off give "Ключей ждёт считывателя: 2; считыватель RFID
  // выключен."
  readers_->setText(Q("Ключей ждёт считывателя: %1; считыватель RFID %2.")
                        .arg(adapter_.WaitingKeys())
                        .arg(adapter_.RfidOn() ? Q("включён") : Q("выключен")));
}

QString VirtualAdapterPanel::StatusText() const {
  return status_->text();
}

void VirtualAdapterPanel::showEvent(QShowEvent* event) {
  // Refreshing before the base handler lets the panel appear current instead of waiting up to a
  // second for the timer.
  Refresh();
  QWidget::showEvent(event);
}

}  // namespace kesta::ui
