#pragma once
// "Печать" on paper: a print preview of "report.txt" as the program wrote it, from which the
// user prints, or saves the report as a PDF file.

#include <QString>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QFontMetricsF;
class QPrintPreviewDialog;
class QWidget;

namespace kesta::ui {

// The report's tab stops: every eight characters, as a text editor shows "report.txt".
inline constexpr int kReportTabColumns = 8;

// One piece of a report line between tabs, at its place: `column` is where the file's tab stops put
// it (in characters), `x` that column measured with the font used (the width of a digit in the
// fixed-pitch font), so that every piece of a column starts at the same x whatever glyphs the
// pieces before it have.
struct PlacedText {
  int column = 0;
  qreal x = 0;
  QString text;
};
std::vector<PlacedText> PlaceReportLine(const QString& line, const QFontMetricsF& metrics);

// The report's lines cut into pages of at most `linesPerPage` lines; after the apartments'
// heading ("№ кв.  код  ключ1 ...") every further page starts with that heading again.
std::vector<std::vector<QString>> ReportPages(const QString& text, int linesPerPage);

// Lines wider than this many characters are printed across the page (landscape).
inline constexpr int kPortraitColumns = 110;

// The text of a report file (Windows-1251, CR LF); nothing when it cannot be read.
std::optional<QString> ReadReportText(const std::filesystem::path& file);

// Prints `text` as the preview lays it out into the PDF file `pdf`; true when it was written.
bool PrintReportToPdf(const QString& text, const QString& pdf);

// Asks for the name of a PDF file to save the report in; empty: cancelled.
using PdfNameQuestion = std::function<QString(QWidget* parent)>;

// The preview of `text`, with a "Сохранить в PDF..." button beside the dialog's own print
// button.
std::unique_ptr<QPrintPreviewDialog> BuildReportPreview(QWidget* parent, const QString& text, PdfNameQuestion askPdf);

}  // namespace kesta::ui
