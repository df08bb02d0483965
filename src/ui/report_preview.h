#pragma once
// "Печать" on paper: a print preview of "report.txt" as the program wrote it, from which the
// user prints, or saves the report as a PDF file.

#include <QString>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

class QPrintPreviewDialog;
class QTextDocument;
class QWidget;

namespace kesta::ui {

// The report's text laid out for paper: a fixed-pitch font of `pointSize` and tab stops every
// eight characters, so that the columns stand as in a text editor. On paper the size is the
// largest (5 to 9 points) at which the widest line fits a line of the page.
std::unique_ptr<QTextDocument> ReportDocument(const QString& text, qreal pointSize);

// Lines wider than this many characters are printed across the page (landscape).
inline constexpr int kPortraitColumns = 110;

// The text of a report file (Windows-1251, CR LF); nothing when it cannot be read.
std::optional<QString> ReadReportText(const std::filesystem::path& file);

// Prints `text` as ReportDocument lays it out into the PDF file `pdf`; true when it was written.
bool PrintReportToPdf(const QString& text, const QString& pdf);

// Asks for the name of a PDF file to save the report in; empty: cancelled.
using PdfNameQuestion = std::function<QString(QWidget* parent)>;

// The preview of `text`, with a "Сохранить в PDF..." button beside the dialog's own print
// button.
std::unique_ptr<QPrintPreviewDialog> BuildReportPreview(QWidget* parent, const QString& text, PdfNameQuestion askPdf);

}  // namespace kesta::ui
