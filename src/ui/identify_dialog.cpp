/*
 * Shows what was read from the chip and the recognition verdict, then lists the candidates in
 * their recognition order: the possible ones in bold, the others greyed. The load button is
 * enabled only while a row is current. Chosen maps that row back to its candidate by index.
 * AddIdentifyMenu puts a submenu of chips to read into the actions menu. OfferIdentifiedTypes runs
 * the dialog modally through the hooks and, once it is accepted, passes the chosen candidate to
 * the core.
 */
#include "ui/identify_dialog.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "ui/main_menu.h"
#include "ui/qt_text.h"

namespace kesta::ui {
namespace {

// Column indices; they follow the order of the header labels and of the cell values given to each
// row.
enum Column { kName, kScore, kNoise, kEvidence };

// The chip's name and the size of the image read from it, in bytes.
QString SourceText(const IdentifiedChip& identified) {
  return Q("Микросхема ") + Q(ChipName(identified.chip)) + Q(", прочитано байт: ") +
         QString::number(identified.image.size());
}

}  // namespace

IdentifyDialog::IdentifyDialog(QWidget* parent, const IdentifiedChip& identified)
    : QDialog(parent), identified_(identified) {
  setObjectName(QStringLiteral("IdentifyDialog"));
  setWindowTitle(Q(kIdentifyCommandText));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(SourceText(identified), this));
  verdict_ = new QLabel(Q(identified.recognition.VerdictText()), this);
  verdict_->setObjectName(QStringLiteral("IdentifyVerdict"));
  QFont bold = verdict_->font();
  bold.setBold(true);
  verdict_->setFont(bold);
  verdict_->setWordWrap(true);
  layout->addWidget(verdict_);

  list_ = new QTreeWidget(this);
  list_->setObjectName(QStringLiteral("IdentifyCandidates"));
  list_->setRootIsDecorated(false);
  list_->setAlternatingRowColors(true);
  list_->setUniformRowHeights(false);
  list_->setHeaderLabels({Q("Тип"), Q("Оценка, %"), Q("Нарушений"), Q("Признаки")});
  list_->header()->setStretchLastSection(true);
  // The palette's disabled text colour, used to grey out the candidates that are not possible.
  const QColor unlikely = palette().color(QPalette::Disabled, QPalette::Text);
  for (const TypeCandidate& candidate : identified.recognition.candidates) {
    // One finding a line.
    const QString evidence = Q(candidate.evidenceText).replace(QStringLiteral("; "), QStringLiteral("\n"));
    // Rows are appended in the order of candidates, so a row's index equals its candidate's index;
    // Chosen depends on this.
    auto* row = new QTreeWidgetItem(list_, {Q(candidate.name), QString::number(candidate.score),
                                            QString::number(candidate.noise), evidence});
    row->setTextAlignment(kName, Qt::AlignLeft | Qt::AlignTop);
    row->setTextAlignment(kEvidence, Qt::AlignLeft | Qt::AlignTop);
    row->setTextAlignment(kScore, Qt::AlignRight | Qt::AlignTop);
    row->setTextAlignment(kNoise, Qt::AlignRight | Qt::AlignTop);
    // The candidates the verdict counts stand out; the rest are there to show why not.
    for (int column = 0; column < list_->columnCount(); ++column) {
      if (candidate.possible)
        row->setFont(column, bold);
      else
        row->setForeground(column, unlikely);
    }
  }
  // The evidence column is left out here because it takes the remaining width
  // (stretchLastSection).
  list_->resizeColumnToContents(kName);
  list_->resizeColumnToContents(kScore);
  list_->resizeColumnToContents(kNoise);
  layout->addWidget(list_, 1);

  auto* buttons = new QDialogButtonBox(this);
  load_ = buttons->addButton(Q("Загрузить как выбранный тип"), QDialogButtonBox::AcceptRole);
  load_->setObjectName(QStringLiteral("IdentifyLoad"));
  buttons->addButton(Q("Закрыть"), QDialogButtonBox::RejectRole);
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // A double click accepts without checking Chosen; OfferIdentifiedTypes loads nothing if no row
  // is current.
  connect(list_, &QTreeWidget::itemDoubleClicked, this, [this] { accept(); });
  // Re-evaluated on each change of the current row, so the button follows the selection.
  connect(list_, &QTreeWidget::currentItemChanged, this, [this] { load_->setEnabled(Chosen() != nullptr); });

  const Verdict verdict = identified.recognition.verdict;
  // The top row is preselected only for these two verdicts; otherwise no row is current and the
  // user must pick one.
  if ((verdict == Verdict::OneType || verdict == Verdict::Several) && list_->topLevelItemCount() > 0)
    list_->setCurrentItem(list_->topLevelItem(0));
  // Sets the initial state: when nothing was preselected, no currentItemChanged fired, so the
  // button would otherwise keep its default enabled state.
  load_->setEnabled(Chosen() != nullptr);
  resize(1000, 560);
}

const TypeCandidate* IdentifyDialog::Chosen() const {
  const int row = list_->indexOfTopLevelItem(list_->currentItem());
  const auto& candidates = identified_.recognition.candidates;
  // A row of -1 (no current item) or one past the candidates gives null.
  if (row < 0 || static_cast<std::size_t>(row) >= candidates.size()) return nullptr;
  return &candidates[static_cast<std::size_t>(row)];
}

IdentifyMenu AddIdentifyMenu(const MainMenu& m) {
  IdentifyMenu identify;
  identify.menu = new QMenu(Q("&Определить тип микросхемы"), m.actions);
  identify.menu->setObjectName(QStringLiteral("MCmd_Identify"));
  identify.menu->menuAction()->setObjectName(QStringLiteral("MCmd_Identify"));
  identify.menu->menuAction()->setStatusTip(Q("Прочитать микросхему и определить, какой тип домофона она хранит"));
  // Inserted before the write menu's action, so the submenu appears ahead of it in the actions
  // menu.
  m.actions->insertMenu(m.write->menuAction(), identify.menu);
  for (ChipKind chip : {ChipKind::Chip24C16, ChipKind::Chip24C64, ChipKind::DS1995, ChipKind::DS1996}) {
    QAction* item = identify.menu->addAction(Q(ChipName(chip)));
    item->setObjectName(QStringLiteral("Identify") + Q(ChipName(chip)));
    identify.items.emplace_back(chip, item);
  }
  return identify;
}

void OfferIdentifiedTypes(QWidget* parent, MainWindowCore& core, const IdentifiedChip& identified,
                          const DialogHooks& hooks) {
  IdentifyDialog dialog(parent, identified);
  hooks.modalDialog(dialog);
  // Closing or rejecting the dialog loads nothing.
  if (dialog.result() != QDialog::Accepted) return;
  if (const TypeCandidate* chosen = dialog.Chosen()) core.LoadIdentified(identified, *chosen);
}

}  // namespace kesta::ui
