#include "ui/window_ui.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPrintPreviewDialog>
#include <QProgressBar>
#include <QUrl>

#include "ui/file_dialogs.h"
#include "document/utf8_path.h"
#include "ui/message_box.h"
#include "ui/report_preview.h"
#include "ui/qt_text.h"

namespace kesta::ui {

WindowUiImpl::WindowUiImpl(QWidget& window, DialogHooks hooks) : window_(window), hooks_(std::move(hooks)) {}

void WindowUiImpl::SetGauge(QWidget* row, QProgressBar* gauge, std::function<void()> onTransferStart) {
  gaugeRow_ = row;
  gauge_ = gauge;
  onTransferStart_ = std::move(onTransferStart);
}

Answer WindowUiImpl::ShowMessage(std::string_view text, std::string_view caption, Buttons buttons, Icon icon) {
  const std::unique_ptr<QMessageBox> box = BuildMessageBox(&window_, text, caption, buttons, icon);
  return hooks_.message(*box);
}

Answer WindowUiImpl::ShowMessageWithDetails(std::string_view text, std::string_view details, std::string_view caption,
                                            Buttons buttons, Icon icon) {
  const std::unique_ptr<QMessageBox> box = BuildMessageBox(&window_, text, caption, buttons, icon);
  box->setInformativeText(QString::fromUtf8(details.data(), static_cast<qsizetype>(details.size())));
  return hooks_.message(*box);
}

void WindowUiImpl::GaugeStart(int maximum) {
  cancelRequested_ = false;
  focusBefore_ = QApplication::focusWidget();
  if (onTransferStart_) onTransferStart_();
  if (!gauge_) return;
  gauge_->setRange(0, maximum);
  gauge_->setValue(0);
  gaugeRow_->show();
}

void WindowUiImpl::GaugeProgress(int position) {
  if (gauge_) gauge_->setValue(position);
}

void WindowUiImpl::GaugeHide() {
  if (gaugeRow_) gaugeRow_->hide();
  // "Прервать" took the keyboard when clicked, and hiding it passed it on to the next field (the
  // object): it goes back where the user was.
  if (QWidget* before = std::exchange(focusBefore_, nullptr);
      before && before->isVisible() && before->isEnabled() && QApplication::focusWidget() != before)
    before->setFocus(Qt::OtherFocusReason);
  // A cancel belongs to the transfer it was given in: the next command starts without it, also
  // where it talks to the adapter before its gauge shows (the check before a write).
  cancelRequested_ = false;
}

void WindowUiImpl::Pump() {
  QCoreApplication::processEvents();
}

std::optional<FileChoice> WindowUiImpl::ChooseFileToOpen() {
  const std::unique_ptr<QFileDialog> dialog = BuildOpenDialog(&window_);
  if (!hooks_.fileDialog(*dialog)) return std::nullopt;
  return ChoiceOf(*dialog);
}

std::optional<FileChoice> WindowUiImpl::ChooseFileToSave(const std::string& proposedName) {
  const std::unique_ptr<QFileDialog> dialog = BuildSaveDialog(&window_, proposedName);
  if (!hooks_.fileDialog(*dialog)) return std::nullopt;
  return ChoiceOf(*dialog);
}

void WindowUiImpl::OpenTextViewer(const std::filesystem::path& file) {
  std::error_code error;
  // Shown clean: "/work/report.txt", not "/work/./report.txt".
  const std::filesystem::path absolute = std::filesystem::absolute(file, error).lexically_normal();
  const QString path = Q(Utf8OfPath(error ? file : absolute));
  // Whatever shows the report, the user learns where the file is.
  if (note_) note_(QString::fromUtf8("Отчёт записан в файл ") + path);
  const std::optional<QString> text = ReadReportText(error ? file : absolute);
  if (!text) {
    hooks_.openUrl(QUrl::fromLocalFile(path));
    return;
  }
  const std::unique_ptr<QPrintPreviewDialog> preview = BuildReportPreview(&window_, *text, [this](QWidget* parent) {
    const std::unique_ptr<QFileDialog> dialog = BuildPdfSaveDialog(parent);
    if (!hooks_.fileDialog(*dialog) || dialog->selectedFiles().isEmpty()) return QString();
    return dialog->selectedFiles().front();
  });
  hooks_.modalDialog(*preview);
}

}  // namespace kesta::ui
