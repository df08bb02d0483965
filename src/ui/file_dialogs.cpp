#include "ui/file_dialogs.h"

#include "ui/qt_text.h"

namespace kesta::ui {
namespace {

QStringList Filters() {
  return {Q(kDataFileFilter), Q(kRawImageFilter)};
}

void SetCommon(QFileDialog& dialog) {
  dialog.setNameFilters(Filters());
  dialog.selectNameFilter(Q(kDataFileFilter));
  dialog.setDefaultSuffix(QStringLiteral("kst"));
}

}  // namespace

std::unique_ptr<QFileDialog> BuildOpenDialog(QWidget* parent) {
  auto dialog = std::make_unique<QFileDialog>(parent, Q(kOpenDialogTitle));
  dialog->setAcceptMode(QFileDialog::AcceptOpen);
  dialog->setFileMode(QFileDialog::ExistingFile);
  SetCommon(*dialog);
  dialog->selectFile(QStringLiteral("*.kst"));
  return dialog;
}

std::unique_ptr<QFileDialog> BuildSaveDialog(QWidget* parent, const std::string& proposedName) {
  auto dialog = std::make_unique<QFileDialog>(parent);
  dialog->setAcceptMode(QFileDialog::AcceptSave);
  dialog->setFileMode(QFileDialog::AnyFile);
  dialog->setOption(QFileDialog::DontConfirmOverwrite, true);
  SetCommon(*dialog);
  dialog->selectFile(Q(proposedName));
  return dialog;
}

std::unique_ptr<QFileDialog> BuildPdfSaveDialog(QWidget* parent) {
  auto dialog = std::make_unique<QFileDialog>(parent, Q("Сохранить отчёт в PDF"));
  dialog->setAcceptMode(QFileDialog::AcceptSave);
  dialog->setFileMode(QFileDialog::AnyFile);
  dialog->setNameFilters({Q("документ PDF(*.pdf)")});
  dialog->setDefaultSuffix(QStringLiteral("pdf"));
  dialog->selectFile(QStringLiteral("report.pdf"));
  return dialog;
}

std::optional<FileChoice> ChoiceOf(const QFileDialog& dialog) {
  const QStringList files = dialog.selectedFiles();
  if (files.isEmpty() || files.front().isEmpty()) return std::nullopt;
  const qsizetype filter = dialog.nameFilters().indexOf(dialog.selectedNameFilter());
  FileChoice choice;
  choice.path = std::filesystem::path(U8(files.front()));
  choice.filterIndex = filter == 1 ? 2 : 1;
  return choice;
}

bool ExecFileDialog(QFileDialog& dialog) {
  return dialog.exec() == QDialog::Accepted;
}

}  // namespace kesta::ui
