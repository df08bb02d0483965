/*
 * Runs the key search dialog. A key submitted by the user, or handed over by KeyRead, goes through
 * Find. Find either asks the given Search at once and lists the places, or, with the
 * across-objects box checked, hands the key to the Everywhere search and lists its answer when
 * FoundEverywhere receives it. `searched_` remembers the key whose results are listed, so
 * FindOrNext can step through them, and `asked_` numbers the searches across objects so an answer
 * for a replaced search is dropped. GoTo marks a place and, for local results only, moves the
 * window's cursor there.
 */
#include "ui/find_key_dialog.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QScrollBar>
#include <QVBoxLayout>

#include "ui/qt_text.h"
#include "text/plural.h"

namespace kesta::ui {

FindKeyDialog::FindKeyDialog(QWidget* parent, Search search, Go go)
    : QDialog(parent), search_(std::move(search)), go_(std::move(go)) {
  setObjectName(QStringLiteral("FindKeyDialog"));
  setWindowTitle(Q("Найти ключ"));
  auto* layout = new QVBoxLayout(this);
  auto* row = new QHBoxLayout;
  auto* label = new QLabel(Q("Код ключа:"), this);
  key_ = new QLineEdit(this);
  key_->setObjectName(QStringLiteral("FindKeyText"));
  key_->setPlaceholderText(Q("0A 0B 0C"));
  // Up to eight characters of hex digits and spaces, exactly room for "0A 0B 0C"; ParseTypedKey
  // decides whether they form a key.
  key_->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9A-Fa-f ]{0,8}")), key_));
  label->setBuddy(key_);
  find_ = new QPushButton(Q("Найти / дальше"), this);
  find_->setObjectName(QStringLiteral("FindKeyNext"));
  find_->setDefault(true);
  row->addWidget(label);
  row->addWidget(key_, 1);
  row->addWidget(find_);
  layout->addLayout(row);
  everywhereBox_ = new QCheckBox(Q("во всех объектах"), this);
  everywhereBox_->setObjectName(QStringLiteral("FindKeyEverywhere"));
  everywhereBox_->setToolTip(Q("Искать ключ в последних записях истории каждого объекта, а не в показанных данных"));
  // Stays disabled until SetEverywhere supplies a search.
  everywhereBox_->setEnabled(false);
  layout->addWidget(everywhereBox_);
  result_ = new QLabel(Q("Наберите код или приложите ключ к считывателю (при включённом «Чтение ТМ» или «Чтение RFID»)."),
                       this);
  result_->setObjectName(QStringLiteral("FindKeyResult"));
  result_->setWordWrap(true);
  layout->addWidget(result_);
  list_ = new QListWidget(this);
  list_->setObjectName(QStringLiteral("FindKeyPlaces"));
  layout->addWidget(list_, 1);
  resize(440, 280);

  connect(find_, &QPushButton::clicked, this, &FindKeyDialog::FindOrNext);
  // Activating an item (double-click or Enter) opens a place; a single click only goes to it.
  connect(list_, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) { Open(list_->row(item)); });
  connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { GoTo(list_->row(item)); });
  // A changed key is searched afresh by the next Enter.
  connect(key_, &QLineEdit::textEdited, this, [this] { searched_.reset(); });
  // Where to look changed: the key already searched is looked up again there.
  connect(everywhereBox_, &QCheckBox::toggled, this, [this] {
    // The key is kept before ClearPlaces so it can be searched again in the other place; with no
    // key searched yet, only the list is cleared.
    const std::optional<KeyBytes> key = searched_;
    searched_.reset();
    ClearPlaces();
    if (key) Find(*key);
  });
}

void FindKeyDialog::SetEverywhere(Everywhere everywhere) {
  everywhere_ = std::move(everywhere);
  // An empty std::function counts as not offered.
  const bool offered = static_cast<bool>(everywhere_.search);
  everywhereBox_->setEnabled(offered);
  if (!offered) everywhereBox_->setChecked(false);
}

// Both checks are needed: a box left checked is not honoured once the search is gone.
bool FindKeyDialog::SearchingEverywhere() const { return everywhereBox_->isChecked() && everywhere_.search; }

int FindKeyDialog::Found() const {
  return static_cast<int>(SearchingEverywhere() ? objectPlaces_.size() : places_.size());
}

void FindKeyDialog::KeyRead(KeyBytes key) {
  key_->setText(Q(KeyBytesText(key)));
  Find(key);
}

void FindKeyDialog::FindOrNext() {
  const auto key = ParseTypedKey(U8(key_->text()));
  if (!key) {
    result_->setText(Q("Код ключа - шесть шестнадцатеричных цифр, например 0A0B0C"));
    return;
  }
  // The same key with places found moves on and wraps: with 3 places and the mark on the last (2),
  // (2 + 1) % 3 gives 0. While an answer across objects is still awaited, Found() is 0 and the key
  // is searched again.
  if (searched_ == key && Found() > 0) {
    GoTo((current_ + 1) % Found());
    return;
  }
  Find(*key);
}

void FindKeyDialog::ClearPlaces() {
  ++asked_;  // an answer still on its way is for a search no longer shown
  searching_ = false;
  places_.clear();
  objectPlaces_.clear();
  // -1 means no place is marked.
  current_ = -1;
  list_->clear();
}

void FindKeyDialog::Find(KeyBytes key) {
  // Across objects the search answers later, through FindEverywhere.
  if (SearchingEverywhere()) return FindEverywhere(key);
  searched_ = key;
  ClearPlaces();
  // The local search runs at once; its places are listed in the order returned.
  places_ = search_(key);
  for (const KeyPlace& place : places_) list_->addItem(Q(KeyPlaceText(place)));
  const std::string shown = KeyBytesText(key);
  if (places_.empty()) {
    result_->setText(Q("Ключ " + shown + " нигде не записан"));
    return;
  }
  result_->setText(Q("Ключ " + shown + ": " + CountText(static_cast<std::int64_t>(places_.size()), kPlacesWord) + " (Enter - следующее)"));
  // Marking the first place also moves the window's cursor to it through `go_`.
  GoTo(0);
}

void FindKeyDialog::FindEverywhere(KeyBytes key) {
  searched_ = key;
  ClearPlaces();
  // Taken after ClearPlaces has counted this search, so it identifies this request.
  const unsigned asked = asked_;
  searching_ = true;
  result_->setText(Q("Ключ " + KeyBytesText(key) + ": поиск в истории..."));
  // The QPointer becomes null if the dialog is destroyed before the answer comes.
  everywhere_.search(key, [self = QPointer<FindKeyDialog>(this), asked, key](ObjectKeySearch found) {
    // A search replaced since (another key, "во всех объектах" unchecked) is not shown.
    if (self && self->asked_ == asked && self->SearchingEverywhere()) self->FoundEverywhere(key, found);
  });
}

void FindKeyDialog::FoundEverywhere(KeyBytes key, const ObjectKeySearch& found) {
  searching_ = false;
  objectPlaces_ = found.places;
  for (const history::KeyPlace& place : objectPlaces_) {
    auto* item = new QListWidgetItem(Q(ObjectKeyPlaceText(place)), list_);
    // The tool tip carries the full text for lines the list's width cuts off.
    item->setToolTip(item->text());
  }
  WidenToPlaces();
  std::string said = ObjectKeySearchSummary(key, found);
  if (!objectPlaces_.empty()) said += " (двойной щелчок - запись в истории)";
  result_->setText(Q(said));
  // The shown data stay as they are: the first place is only marked.
  if (!objectPlaces_.empty()) GoTo(0);
}

void FindKeyDialog::WidenToPlaces() {
  // Pixels the list lacks for its longest line plus scroll bar and frame. For example, a 500-pixel
  // line, a 16-pixel scroll bar and 1-pixel frames against a 420-pixel list give 98.
  const int missing = list_->sizeHintForColumn(0) + list_->verticalScrollBar()->sizeHint().width() + 2 * list_->frameWidth() -
                      list_->width();
  if (missing <= 0) return;
  const QScreen* screen = this->screen();
  if (!screen) return;
  const QRect free = screen->availableGeometry();
  const int frame = frameGeometry().width() - width();
  // Growth is capped at the screen's free width minus the window frame.
  resize(std::min(width() + missing, free.width() - frame), height());
  // Grown to the left where the right edge would leave the screen.
  if (const int over = frameGeometry().right() - free.right(); over > 0) move(std::max(free.left(), x() - over), y());
}

void FindKeyDialog::GoTo(int index) {
  // Out-of-range indexes are ignored, including every index when nothing is listed.
  if (index < 0 || index >= Found()) return;
  current_ = index;
  list_->setCurrentRow(index);
  // Places across objects are only marked here; Open shows them.
  if (!SearchingEverywhere()) go_(places_[static_cast<std::size_t>(index)]);
}

void FindKeyDialog::Open(int index) {
  // For local results, opening a place is the same as going to it.
  if (!SearchingEverywhere()) return GoTo(index);
  if (index < 0 || index >= Found()) return;
  current_ = index;
  if (everywhere_.show) everywhere_.show(objectPlaces_[static_cast<std::size_t>(index)]);
}

}  // namespace kesta::ui
