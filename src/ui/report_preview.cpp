/*
 * Turns a report's text into printed pages. ReadReportText decodes the file, ReportPages cuts the
 * lines into pages and repeats the apartments' heading, and PlaceReportLine puts each
 * tab-separated piece at its column's x. PrintReport draws everything in a fixed-pitch font whose
 * size FittingPointSize picks so the widest line fits. The preview's paintRequested and
 * PrintReportToPdf both draw through PrintReport, switching to landscape first when a line is
 * wider than kPortraitColumns.
 */
#include "ui/report_preview.h"

#include <QAction>
#include <QPageLayout>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QStringList>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPainter>
#include <QToolBar>
#include <algorithm>
#include <fstream>
#include <iterator>

#include "keydb/cp1251.h"
#include "ui/qt_text.h"

namespace kesta::ui {

namespace {

// Bounds of the font size FittingPointSize may pick, in points.
constexpr qreal kLargestPointSize = 9;
constexpr qreal kSmallestPointSize = 5;
// The margin left on each side of the paper: 2 cm.
constexpr qreal kPrintMarginInches = 2 / 2.54;
// The line that heads the apartments' columns.
const QString kHeadingStart = QStringLiteral("№ кв.");

QFont ReportFont(qreal pointSize) {
  // The system's fixed-pitch font, so every character takes the width of a digit and columns line
  // up.
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  font.setPointSizeF(pointSize);
  return font;
}

// The column after a tab at `column`: the next stop, even from a stop itself.
int NextTabStop(int column) { return (column / kReportTabColumns + 1) * kReportTabColumns; }

// The width of the report's widest line in character columns, its tabs expanded.
int WidestLine(const QString& text) {
  int widest = 0;
  int column = 0;
  for (const QChar c : text) {
    if (c == QLatin1Char('\n')) {
      column = 0;
      continue;
    }
    // A tab jumps to the next stop. In "ab\tc", a and b bring the column to 2, the tab brings it
    // to 8 and c to 9, so the widest is 9.
    column = c == QLatin1Char('\t') ? NextTabStop(column) : column + 1;
    widest = std::max(widest, column);
  }
  return widest;
}

// Margins are in device pixels; at 1200 dpi, 2 / 2.54 inch is about 945 pixels.
qreal MarginOf(const QPrinter& printer) { return kPrintMarginInches * printer.resolution(); }

// Where the lines go on a page, in the painter's coordinates (the printable area's).
QRectF TextArea(QPrinter& printer) {
  const QRectF page = printer.pageRect(QPrinter::DevicePixel);
  const qreal margin = MarginOf(printer);
  // The max with 1.0 keeps the area's width and height positive when the paper is smaller than its
  // two margins.
  return QRectF(margin, margin, std::max(1.0, page.width() - 2 * margin), std::max(1.0, page.height() - 2 * margin));
}

// The largest size, within bounds, at which the widest line fits the printer's line width.
qreal FittingPointSize(const QString& text, QPrinter& printer) {
  const QFontMetricsF metrics(ReportFont(10), &printer);
  const int columns = std::max(1, WidestLine(text));
  // Size scales linearly from a 10-point measurement. With an 8000-pixel line width, 100 columns
  // and a 100-pixel digit at 10 points, the size is 10 × 8000 / (100 × 100) = 8 points; the result
  // is then clamped to 5 to 9.
  const qreal size = 10 * TextArea(printer).width() / (columns * metrics.horizontalAdvance(QLatin1Char('0')));
  return std::clamp(size, kSmallestPointSize, kLargestPointSize);
}

void PrintReport(const QString& text, QPrinter& printer) {
  const QFont font = ReportFont(FittingPointSize(text, printer));
  QPainter painter(&printer);
  painter.setFont(font);
  const QFontMetricsF metrics(font, &printer);
  const QRectF area = TextArea(printer);
  const qreal lineHeight = metrics.lineSpacing();
  // Lines that fit below each other; at least 2, the same floor ReportPages applies, so a page
  // holds a repeated heading and one line.
  const int linesPerPage = std::max(2, static_cast<int>(area.height() / lineHeight));
  const std::vector<std::vector<QString>> pages = ReportPages(text, linesPerPage);
  for (std::size_t p = 0; p < pages.size(); ++p) {
    // The first page is already open, so a new page is started only between pages.
    if (p > 0) printer.newPage();
    // Text is drawn at its baseline, so the first line starts one ascent below the area's top.
    qreal baseline = area.top() + metrics.ascent();
    for (const QString& line : pages[p]) {
      for (const PlacedText& piece : PlaceReportLine(line, metrics))
        painter.drawText(QPointF(area.left() + piece.x, baseline), piece.text);
      baseline += lineHeight;
    }
  }
}

}  // namespace

std::vector<PlacedText> PlaceReportLine(const QString& line, const QFontMetricsF& metrics) {
  // One character column is the width of a digit in the fixed-pitch font.
  const qreal columnWidth = metrics.horizontalAdvance(QLatin1Char('0'));
  std::vector<PlacedText> placed;
  int column = 0;
  const QStringList pieces = line.split(QLatin1Char('\t'));
  for (qsizetype i = 0; i < pieces.size(); ++i) {
    // Each tab advances from where the previous piece ended. In "12\tab", "12" is at column 0 and
    // ends at 2, so "ab" starts at the next stop, 8.
    if (i > 0) column = NextTabStop(column);
    // An empty piece, between two tabs, draws nothing but still moves the column on to the next
    // stop.
    if (!pieces[i].isEmpty()) placed.push_back({column, column * columnWidth, pieces[i]});
    column += static_cast<int>(pieces[i].size());
  }
  return placed;
}

std::vector<std::vector<QString>> ReportPages(const QString& text, int linesPerPage) {
  QStringList lines = text.split(QLatin1Char('\n'));
  // A final newline would leave one empty line, which would otherwise add a blank line or start a
  // page of its own.
  if (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();
  linesPerPage = std::max(2, linesPerPage);  // room for the heading and one line under it
  std::vector<std::vector<QString>> pages(1);
  std::optional<QString> heading;
  for (const QString& line : lines) {
    // A page is opened only when the next line arrives, so no empty trailing page is made; the
    // repeated heading counts toward linesPerPage.
    if (static_cast<int>(pages.back().size()) == linesPerPage) {
      pages.emplace_back();
      if (heading) pages.back().push_back(*heading);
    }
    pages.back().push_back(line);
    // The heading is remembered only after it is placed, so the page it first appears on does not
    // get it twice; a later heading line replaces it.
    if (line.startsWith(kHeadingStart)) heading = line;
  }
  return pages;
}

std::optional<QString> ReadReportText(const std::filesystem::path& file) {
  // Read in binary so the bytes reach the Windows-1251 decoder unchanged; the CRs of CR LF are
  // removed after decoding. An unreadable file gives nothing.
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
  // Success is judged only by a non-empty output file, since PrintReport returns nothing.
  return QFile::exists(pdf) && QFile(pdf).size() > 0;
}

std::unique_ptr<QPrintPreviewDialog> BuildReportPreview(QWidget* parent, const QString& text, PdfNameQuestion askPdf) {
  auto dialog = std::make_unique<QPrintPreviewDialog>(parent);
  dialog->setObjectName(QStringLiteral("ReportPreview"));
  dialog->setWindowTitle(Q("Печать отчёта"));
  // A wide listing (twelve or thirty keys an apartment) goes across the page.
  if (WidestLine(text) > kPortraitColumns) dialog->printer()->setPageOrientation(QPageLayout::Landscape);
  // The text is captured by value, so the dialog draws its own copy whenever the preview asks to
  // repaint.
  QObject::connect(dialog.get(), &QPrintPreviewDialog::paintRequested, dialog.get(),
                   [text](QPrinter* printer) { PrintReport(text, *printer); });

  // The PDF button goes onto the dialog's own toolbar; if no toolbar is found, the dialog has no
  // PDF button.
  if (auto* tools = dialog->findChild<QToolBar*>()) {
    tools->addSeparator();
    QAction* pdf = tools->addAction(Q("Сохранить в PDF..."));
    pdf->setObjectName(QStringLiteral("SaveReportPdf"));
    pdf->setToolTip(Q("Сохранить отчёт в файл PDF"));
    QPrintPreviewDialog* owner = dialog.get();
    // The dialog is the connection's context, so the connection ends with it; an empty name from
    // askPdf, or no askPdf, means cancelled.
    QObject::connect(pdf, &QAction::triggered, owner, [owner, text, askPdf] {
      const QString name = askPdf ? askPdf(owner) : QString();
      if (!name.isEmpty()) PrintReportToPdf(text, name);
    });
  }
  return dialog;
}

}  // namespace kesta::ui
