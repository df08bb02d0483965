// "О программе": the About box, modal, with the version of the build and its two links.

#include "ui/about_box.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

#include "form_fixture.h"
#include "kesta_version.h"
#include "ui/guide.h"

namespace kesta::ui::testing {
namespace {

// Sends a left-button press and release straight to the widget at a point inside it. sendEvent
// delivers both synchronously, so the click has been handled on return.
void Click(QWidget* widget) {
  const QPointF at(2, 2);
  QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QCoreApplication::sendEvent(widget, &press);
  QCoreApplication::sendEvent(widget, &release);
}

using AboutBox = FormTest;

TEST_F(AboutBox, ShowsTheVersionOfTheBuildCutAfterItsSixthCharacter) {
  TForm1& form = Form();
  int shownCount = 0;
  QString before, after, caption;
  QSize size;
  // The hook runs while the box is modal, so it reads the label before and after show and then
  // closes the box itself.
  dialogs.onModalDialog = [&](QDialog& dialog) {
    ++shownCount;
    auto* version = dialog.findChild<QLabel*>(QStringLiteral("Label5"));
    // A failing ASSERT here returns only from the hook, not from the test.
    ASSERT_NE(version, nullptr);
    before = version->text();
    dialog.show();
    after = version->text();
    caption = dialog.windowTitle();
    size = dialog.size();
    EXPECT_TRUE(dialog.isModal());
    EXPECT_EQ(dialog.parentWidget(), &form);
    dialog.findChild<QPushButton*>(QStringLiteral("OKButton"))->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
  };
  form.Menu().N6->trigger();
  EXPECT_EQ(shownCount, 1);
  EXPECT_EQ(before, QStringLiteral("2.10"));
  EXPECT_EQ(after, QStringLiteral("2.10.9"));
  EXPECT_EQ(after, QStringLiteral(KESTA_VERSION));  // the version of the packages and of --version
  EXPECT_EQ(caption, QString::fromUtf8("О программе..."));
  EXPECT_EQ(size, QSize(298, 218));
  EXPECT_EQ(QString::fromLatin1(FileVersion()), QStringLiteral("2.10.9.0"));
  // A second trigger opens the box again.
  form.Menu().N6->trigger();
  EXPECT_EQ(shownCount, 2);
}

TEST_F(AboutBox, CarriesTheProgramsTextsAndOpensTheLinks) {
  std::vector<QUrl> opened;
  // A null parent and a link opener that only records URLs, so clicking a link opens nothing
  // outside the test.
  TAboutBox box(nullptr, [&](const QUrl& url) { opened.push_back(url); });
  box.show();
  EXPECT_EQ(box.findChild<QLabel*>(QStringLiteral("StaticText1"))->text(),
            QString::fromUtf8("Программа программатора KESTA-PX09 для микросхем памяти домофонов \"KESTA\"."));
  EXPECT_EQ(box.findChild<QLabel*>(QStringLiteral("Label4"))->text(), QString::fromUtf8("Версия"));
  auto* site = box.findChild<QLabel*>(QStringLiteral("Label1"));
  auto* mail = box.findChild<QLabel*>(QStringLiteral("Label3"));
  EXPECT_EQ(site->statusTip(), QString::fromUtf8("сайт с информацией о домофонах"));
  EXPECT_EQ(mail->statusTip(), QString::fromUtf8("оправить письмо"));
  EXPECT_TRUE(mail->text().startsWith(QStringLiteral("mail: ")));
  Click(site);
  Click(mail);
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[0], QUrl(QString::fromLatin1(kMakerSite)));
  EXPECT_EQ(opened[1], QUrl(QStringLiteral("mailto:") + QString::fromLatin1(kMakerMail)));
}

// The guide is found installed on Linux, installed on Windows, or else in the source tree.
TEST(Guide, IsFoundBesideTheProgramWhereEachSystemInstallsIt) {
  const struct {
    const char* page;  // under the install folder; empty: none there
  } cases[] = {{"share/doc/kesta-px/ru/index.html"}, {"doc/ru/index.html"}, {""}};
  for (const auto& c : cases) {
    // Each case gets a new root, removed at the end of its iteration, so a page from one case
    // cannot be found in the next.
    QTemporaryDir root;
    ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("bin")));
    const QString page = root.filePath(QString::fromLatin1(c.page));
    // An empty page means nothing is installed, which must send the search on to the source tree.
    if (*c.page) {
      ASSERT_TRUE(QDir().mkpath(QFileInfo(page).path()));
      QFile file(page);
      // Opening for writing creates an empty page, which is enough for it to be found.
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // GuideFile is given the bin folder and searches relative to it.
    const QString found = GuideFile(root.filePath(QStringLiteral("bin")));
    if (*c.page) {
      EXPECT_EQ(found, QDir::cleanPath(page)) << c.page;
    } else {
      // The fallback is checked by its ending because the source tree lies outside the temporary
      // root.
      EXPECT_TRUE(found.endsWith(QStringLiteral("docs/ru/README.md"))) << found.toStdString();
      EXPECT_TRUE(QFileInfo(found).isFile());
    }
  }
}

}  // namespace
}  // namespace kesta::ui::testing
