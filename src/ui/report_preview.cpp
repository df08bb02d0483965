#include "ui/report_preview.h"

#include <QAction>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTextDocument>
#include <QTextOption>
#include <QToolBar>
#include <fstream>
#include <iterator>

#include "keydb/cp1251.h"
#include "ui/qt_text.h"

namespace kesta::ui {

std::unique_ptr<QTextDocument> ReportDocument(const QString& text) {
  auto document = std::make_unique<QTextDocument>();
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  font.setPointSizeF(8);
  document->setDefaultFont(font);
  QTextOption option = document->defaultTextOption();
  option.setTabStopDistance(8 * QFontMetricsF(font).horizontalAdvance(QLatin1Char('0')));
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  document->setDefaultTextOption(option);
  document->setPlainText(text);
  return document;
}

std::optional<QString> ReadReportText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  QString text = Q(Cp1251ToUtf8(bytes));
  text.remove(QLatin1Char('\r'));
  return text;
}

bool PrintReportToPdf(const QString& text, const QString& pdf) {
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(pdf);
  ReportDocument(text)->print(&printer);
  return QFile::exists(pdf) && QFile(pdf).size() > 0;
}

std::unique_ptr<QPrintPreviewDialog> BuildReportPreview(QWidget* parent, const QString& text, PdfNameQuestion askPdf) {
  auto dialog = std::make_unique<QPrintPreviewDialog>(parent);
  dialog->setObjectName(QStringLiteral("ReportPreview"));
  dialog->setWindowTitle(Q("Печать отчёта"));
  QTextDocument* document = ReportDocument(text).release();
  document->setParent(dialog.get());
  QObject::connect(dialog.get(), &QPrintPreviewDialog::paintRequested, document,
                   [document](QPrinter* printer) { document->print(printer); });

  if (auto* tools = dialog->findChild<QToolBar*>()) {
    tools->addSeparator();
    QAction* pdf = tools->addAction(Q("Сохранить в PDF..."));
    pdf->setObjectName(QStringLiteral("SaveReportPdf"));
    pdf->setToolTip(Q("Сохранить отчёт в файл PDF"));
    QPrintPreviewDialog* owner = dialog.get();
    QObject::connect(pdf, &QAction::triggered, owner, [owner, text, askPdf] {
      const QString name = askPdf ? askPdf(owner) : QString();
      if (!name.isEmpty()) PrintReportToPdf(text, name);
    });
  }
  return dialog;
}

}  // namespace kesta::ui
