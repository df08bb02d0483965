/*
 * Builds the file dialogs for the data files and the report and reads the user's choice back. Each
 * dialog gets a proxy model that formats sizes and dates with the default QLocale and widens the
 * detail columns. The two data-file dialogs share their two name filters, and ChoiceOf relies on
 * their order to tell the chosen format.
 */
#include "ui/file_dialogs.h"

#include <QFileSystemModel>
#include <QHeaderView>
#include <QTreeView>
#include <QIdentityProxyModel>
#include <QLocale>

#include "ui/qt_text.h"
#include "document/utf8_path.h"

namespace kesta::ui {
namespace {

// The file list shows sizes and dates in the program's locale (Russian), whatever the system's.
class LocalisedFileDetails final : public QIdentityProxyModel {
 public:
  using QIdentityProxyModel::QIdentityProxyModel;

  // Only the display text of the size and date columns is replaced; a folder's size and every
  // other column or role come from the file system model.
  QVariant data(const QModelIndex& index, int role) const override {
    constexpr int kSizeColumn = 1;
    constexpr int kDateColumn = 3;
    auto* files = qobject_cast<QFileSystemModel*>(sourceModel());
    if (files && role == Qt::DisplayRole && (index.column() == kSizeColumn || index.column() == kDateColumn)) {
      const QModelIndex source = mapToSource(index);
      if (index.column() == kDateColumn) return QLocale().toString(files->lastModified(source), QLocale::ShortFormat);
      if (!files->isDir(source)) return QLocale().formattedDataSize(files->size(source));
    }
    return QIdentityProxyModel::data(index, role);
  }
};

std::unique_ptr<QFileDialog> NewDialog(QWidget* parent, const QString& title = {}) {
  auto dialog = std::make_unique<QFileDialog>(parent, title);
  // The dialog is the proxy's parent and deletes it. The column loop starts at 1, so the name
  // column keeps its own mode; when the dialog has no child named treeView, the widths stay as
  // they are.
  dialog->setProxyModel(new LocalisedFileDetails(dialog.get()));
  // Size, type and date as wide as they need ("10,2 KiB", not "10,...").
  if (auto* details = dialog->findChild<QTreeView*>(QStringLiteral("treeView")))
    for (int column = 1; column < details->header()->count(); ++column)
      details->header()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
  return dialog;
}

QStringList Filters() {
  return {Q(kDataFileFilter), Q(kRawImageFilter)};
}

void SetCommon(QFileDialog& dialog) {
  // The data-file filter is first (index 0) and the raw-image filter second (index 1).
  dialog.setNameFilters(Filters());
  dialog.selectNameFilter(Q(kDataFileFilter));
  // The suffix is added to a name typed without one.
  dialog.setDefaultSuffix(QStringLiteral("kst"));
}

}  // namespace

std::unique_ptr<QFileDialog> BuildOpenDialog(QWidget* parent) {
  auto dialog = NewDialog(parent, Q(kOpenDialogTitle));
  dialog->setAcceptMode(QFileDialog::AcceptOpen);
  dialog->setFileMode(QFileDialog::ExistingFile);
  SetCommon(*dialog);
  // The preset name is a pattern, not an existing file.
  dialog->selectFile(QStringLiteral("*.kst"));
  return dialog;
}

std::unique_ptr<QFileDialog> BuildSaveDialog(QWidget* parent, const std::string& proposedName) {
  auto dialog = NewDialog(parent);
  dialog->setAcceptMode(QFileDialog::AcceptSave);
  dialog->setFileMode(QFileDialog::AnyFile);
  dialog->setOption(QFileDialog::DontConfirmOverwrite, true);
  SetCommon(*dialog);
  dialog->selectFile(Q(proposedName));
  return dialog;
}

std::unique_ptr<QFileDialog> BuildPdfSaveDialog(QWidget* parent) {
  auto dialog = NewDialog(parent, Q("Сохранить отчёт в PDF"));
  dialog->setAcceptMode(QFileDialog::AcceptSave);
  dialog->setFileMode(QFileDialog::AnyFile);
  dialog->setNameFilters({Q("документ PDF(*.pdf)")});
  dialog->setDefaultSuffix(QStringLiteral("pdf"));
  dialog->selectFile(QStringLiteral("report.pdf"));
  return dialog;
}

std::optional<FileChoice> ChoiceOf(const QFileDialog& dialog) {
  const QStringList files = dialog.selectedFiles();
  // No file, or an empty first path, gives nothing; only the first selected file is used.
  if (files.isEmpty() || files.front().isEmpty()) return std::nullopt;
  // indexOf gives 0 for the data-file filter, 1 for the raw-image one and -1 when the selected
  // filter is not in the list.
  const qsizetype filter = dialog.nameFilters().indexOf(dialog.selectedNameFilter());
  FileChoice choice;
  choice.path = PathFromUtf8(U8(files.front()));
  // Index 1 becomes filter 2 and anything else, -1 included, becomes filter 1: the .bin filter
  // gives 2, and the .kst filter or an unknown one gives 1.
  choice.filterIndex = filter == 1 ? 2 : 1;
  return choice;
}

bool ExecFileDialog(QFileDialog& dialog) {
  // A dialog rejected or closed without accepting gives false.
  return dialog.exec() == QDialog::Accepted;
}

}  // namespace kesta::ui
