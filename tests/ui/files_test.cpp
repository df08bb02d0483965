// Open, Save As and Print from the menus: the dialogs as built, the files written, the caption.

#include <QLineEdit>
#include <QPageLayout>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QStackedWidget>

#include "form_fixture.h"
#include "ui/grid_view.h"

namespace kesta::ui::testing {
namespace {

using FileCommands = FormTest;

TEST_F(FileCommands, SaveAsProposesTheTypesTextAndLeavesTheOverwriteQuestionToTheCommand) {
  TForm1& form = Form();
  NewOfType(3);
  const std::filesystem::path file = dir / "fim84.kst";
  dialogs.files = {FileChoice{file, 1}};
  form.Menu().N3->trigger();
  ASSERT_EQ(dialogs.fileDialogs.size(), 1u);
  const ShownFileDialog& shown = dialogs.fileDialogs[0];
  EXPECT_EQ(shown.acceptMode, QFileDialog::AcceptSave);
  EXPECT_EQ(shown.initialName, QString::fromUtf8("ФИМ-84"));
  EXPECT_EQ(shown.nameFilters,
            QStringList({QString::fromUtf8("файл данных(*.kst)"), QString::fromUtf8("бинарный файл(*.bin)")}));
  EXPECT_EQ(shown.defaultSuffix, QStringLiteral("kst"));
  EXPECT_FALSE(shown.confirmsOverwrite);
  EXPECT_EQ(std::filesystem::file_size(file), 11120u);
  EXPECT_EQ(form.windowTitle().toStdString(), std::string("Программа \"KESTA_PX\"   ") + file.string());

  dialogs.files = {FileChoice{file, 1}};
  dialogs.answers = {Answer::Yes};
  form.Menu().N3->trigger();
  EXPECT_EQ(dialogs.BoxTexts(), QStringList({QString::fromUtf8("Файл с таким именем уже существует. Перезаписать?")}));
  EXPECT_EQ(dialogs.boxes[0].caption, QString());
}

TEST_F(FileCommands, OpenShowsItsDialogAndTheOpenedTypesPage) {
  TForm1& form = Form();
  form.show();
  NewOfType(6);
  const std::filesystem::path file = dir / "fim72m.kst";
  dialogs.files = {FileChoice{file, 1}};
  form.Menu().N3->trigger();
  ChooseType(0);

  dialogs.files = {FileChoice{file, 1}};
  form.Menu().AOpen->trigger();
  const ShownFileDialog& shown = dialogs.fileDialogs.back();
  EXPECT_EQ(shown.title, QString::fromUtf8("Открыть файл для записи в программатор"));
  EXPECT_EQ(shown.acceptMode, QFileDialog::AcceptOpen);
  EXPECT_EQ(shown.fileMode, QFileDialog::ExistingFile);
  EXPECT_EQ(shown.initialName, QStringLiteral("*.kst"));
  EXPECT_EQ(shown.selectedFilter, QString::fromUtf8("файл данных(*.kst)"));
  EXPECT_EQ(Control<QComboBox>("CBox2")->currentIndex(), 6);
  EXPECT_EQ(Control<QStackedWidget>("PageControl1")->currentWidget(), form.Control("TabSheet7"));
  EXPECT_TRUE(Control<QStackedWidget>("PageControl1")->isVisible());
  EXPECT_TRUE(form.Menu().MFile_Save->isEnabled());
  EXPECT_TRUE(form.windowTitle().endsWith(QString::fromStdString("   " + file.string())));
}

TEST_F(FileCommands, PrintWritesTheReportSaysWhereAndPreviewsItForPaperOrPdf) {
  TForm1& form = Form();
  NewOfType(0);
  const std::filesystem::path pdf = dir / "report.pdf";
  dialogs.files.push_back({pdf, 1});
  int previews = 0;
  dialogs.onModalDialog = [&](QDialog& dialog) {
    auto* preview = qobject_cast<QPrintPreviewDialog*>(&dialog);
    ASSERT_NE(preview, nullptr);
    ++previews;
    EXPECT_EQ(preview->windowTitle(), QString::fromUtf8("Печать отчёта"));
    EXPECT_EQ(preview->printer()->pageLayout().orientation(), QPageLayout::Portrait) << "type 0 fits across";
    auto* savePdf = preview->findChild<QAction*>(QStringLiteral("SaveReportPdf"));
    ASSERT_NE(savePdf, nullptr);
    savePdf->trigger();
  };
  form.Menu().N4->trigger();
  EXPECT_EQ(previews, 1);
  EXPECT_TRUE(dialogs.openedUrls.empty()) << "the preview is the viewer";
  const std::filesystem::path report = dir / "report.txt";
  EXPECT_TRUE(std::filesystem::exists(report));
  EXPECT_EQ(form.Note(), QString::fromUtf8("Отчёт записан в файл ") + QString::fromStdString(report.string()));
  ASSERT_EQ(dialogs.fileDialogs.size(), 1u);
  EXPECT_EQ(dialogs.fileDialogs[0].acceptMode, QFileDialog::AcceptSave);
  EXPECT_EQ(dialogs.fileDialogs[0].defaultSuffix, QStringLiteral("pdf"));
  const std::vector<std::uint8_t> bytes = kesta::testing::ReadBytes(pdf);
  ASSERT_GT(bytes.size(), 1000u);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 5), "%PDF-");
}

TEST_F(FileCommands, AWideReportIsPreviewedAcrossThePage) {
  TForm1& form = Form();
  NewOfType(6);  // twelve keys an apartment
  QPageLayout::Orientation orientation = QPageLayout::Portrait;
  dialogs.onModalDialog = [&](QDialog& dialog) {
    orientation = static_cast<QPrintPreviewDialog&>(dialog).printer()->pageLayout().orientation();
  };
  form.Menu().N4->trigger();
  EXPECT_EQ(orientation, QPageLayout::Landscape);
}

TEST_F(FileCommands, ACancelledOpenDialogChangesNothing) {
  TForm1& form = Form();
  NewOfType(2);
  const QString caption = form.windowTitle();
  form.Menu().AOpen->trigger();
  EXPECT_EQ(dialogs.fileDialogs.size(), 1u);
  EXPECT_EQ(form.windowTitle(), caption);
  EXPECT_EQ(Control<QComboBox>("CBox2")->currentIndex(), 2);
}

}  // namespace
}  // namespace kesta::ui::testing
