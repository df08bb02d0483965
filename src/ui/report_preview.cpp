#include "ui/report_preview.h"

#include <QAction>
#include <QPageLayout>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTextDocument>
#include <QTextOption>
#include <QToolBar>
#include <algorithm>
#include <fstream>
#include <iterator>

#include "keydb/cp1251.h"
#include "ui/qt_text.h"

namespace kesta::ui {

namespace {

constexpr int kTabColumns = 8;
constexpr qreal kLargestPointSize = 9;
constexpr qreal kSmallestPointSize = 5;
// The margins QTextDocument::print() leaves on each side: 2 cm.
constexpr qreal kPrintMarginInches = 2 / 2.54;

QFont ReportFont(qreal pointSize) {
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  font.setPointSizeF(pointSize);
  return font;
}

// The width of the report's widest line in character columns, its tabs expanded.
int WidestLine(const QString& text) {
  int widest = 0;
  int column = 0;
  for (const QChar c : text) {
    if (c == QLatin1Char('\n')) {
      column = 0;
      continue;
    }
    column = c == QLatin1Char('\t') ? (column / kTabColumns + 1) * kTabColumns : column + 1;
    widest = std::max(widest, column);
  }
  return widest;
}

// The largest size, within bounds, at which the widest line fits the printer's line width.
qreal FittingPointSize(const QString& text, QPrinter& printer) {
  const QFontMetricsF metrics(ReportFont(10), &printer);
  const qreal lineWidth =
      printer.pageRect(QPrinter::DevicePixel).width() - 2 * kPrintMarginInches * printer.logicalDpiX();
  const int columns = std::max(1, WidestLine(text));
  const qreal size = 10 * lineWidth / (columns * metrics.horizontalAdvance(QLatin1Char('0')));
  // The document lays its lines out with the screen's rounded font metrics: keep a tenth spare.
  return std::clamp(size * 0.9, kSmallestPointSize, kLargestPointSize);
}

void PrintReport(const QString& text, QPrinter& printer) {
  ReportDocument(text, FittingPointSize(text, printer))->print(&printer);
}

}  // namespace

std::unique_ptr<QTextDocument> ReportDocument(const QString& text, qreal pointSize) {
  auto document = std::make_unique<QTextDocument>();
  const QFont font = ReportFont(pointSize);
  document->setDefaultFont(font);
  QTextOption option = document->defaultTextOption();
  option.setTabStopDistance(kTabColumns * QFontMetricsF(font).horizontalAdvance(QLatin1Char('0')));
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
  if (WidestLine(text) > kPortraitColumns) printer.setPageOrientation(QPageLayout::Landscape);
  PrintReport(text, printer);
  return QFile::exists(pdf) && QFile(pdf).size() > 0;
}

std::unique_ptr<QPrintPreviewDialog> BuildReportPreview(QWidget* parent, const QString& text, PdfNameQuestion askPdf) {
  auto dialog = std::make_unique<QPrintPreviewDialog>(parent);
  dialog->setObjectName(QStringLiteral("ReportPreview"));
  dialog->setWindowTitle(Q("Печать отчёта"));
  // A wide listing (twelve or thirty keys an apartment) goes across the page.
  if (WidestLine(text) > kPortraitColumns) dialog->printer()->setPageOrientation(QPageLayout::Landscape);
  QObject::connect(dialog.get(), &QPrintPreviewDialog::paintRequested, dialog.get(),
                   [text](QPrinter* printer) { PrintReport(text, *printer); });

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
