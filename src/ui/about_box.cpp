/*
 * Builds the modal About dialog: a white sunken panel, laid out on a grid with the icon, the
 * program's name, the version, two clickable address labels and a credit line, sits above an OK
 * button that accepts. The address labels do nothing themselves; each click calls the openUrl hook
 * given to the constructor. The version label starts with fixed text and is rewritten from
 * FileVersion() each time the dialog is shown.
 */
#include "ui/about_box.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "kesta_version.h"
#include "ui/app_icons.h"
#include "ui/page_parts.h"
#include "ui/qt_text.h"

namespace kesta::ui {
namespace {

// A label that acts on a click, as the About box's address labels do.
class LinkLabel final : public QLabel {
 public:
  LinkLabel(const QString& text, std::function<void()> onClick) : QLabel(text), onClick_(std::move(onClick)) {
    setCursor(Qt::PointingHandCursor);
  }

 protected:
  // Acts only when the left button is released inside the label, so pressing and then dragging off
  // cancels the click; the base handler runs either way.
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) onClick_();
    QLabel::mouseReleaseEvent(event);
  }

 private:
  std::function<void()> onClick_;
};

// Sets the object name and returns the same label, so a widget can be built and named in one
// expression.
QLabel* Named(QLabel* label, const char* name) {
  label->setObjectName(QString::fromLatin1(name));
  return label;
}

}  // namespace

const char* FileVersion() {
  return KESTA_FILE_VERSION;
}

TAboutBox::TAboutBox(QWidget* parent, std::function<void(const QUrl&)> openUrl)
    : QDialog(parent), openUrl_(std::move(openUrl)), version_(new QLabel(QStringLiteral("2.10"))) {
  setObjectName(QStringLiteral("AboutBox"));
  setWindowTitle(Q("О программе..."));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setModal(true);
  setFixedSize(298, 218);

  auto* panel = new QFrame;
  panel->setObjectName(QStringLiteral("Panel1"));
  panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  panel->setStyleSheet(QStringLiteral("QFrame#Panel1 { background: white; }"));

  auto* icon = Named(new QLabel, "ProgramIcon");
  icon->setPixmap(AppIcon().pixmap(48, 48));
  icon->setFixedSize(48, 48);
  auto* name = Named(new QLabel(Q("Программа программатора KESTA-PX09 для микросхем памяти домофонов \"KESTA\".")),
                     "StaticText1");
  name->setWordWrap(true);

  auto* site = Named(new LinkLabel(Q(kMakerSiteCaption), [this] { openUrl_(QUrl(Q(kMakerSite))); }), "Label1");
  site->setStyleSheet(QStringLiteral("color: green; text-decoration: underline;"));
  SetHint(site, "сайт с информацией о домофонах");
  auto* mail = Named(
      new LinkLabel(Q("mail: ") + Q(kMakerMail), [this] { openUrl_(QUrl(Q("mailto:") + Q(kMakerMail))); }), "Label3");
  mail->setStyleSheet(QStringLiteral("color: blue;"));
  SetHint(mail, "оправить письмо");
  auto* credit = Named(new QLabel(Q("© Разработчики KESTA_PX, 2025–2026")), "Label2");
  auto* versionCaption = Named(new QLabel(Q("Версия")), "Label4");
  Named(version_, "Label5");
  QFont bold = version_->font();
  bold.setBold(true);
  version_->setFont(bold);
  version_->setFixedWidth(64);

  // Column 0 holds the icon, and the name spans columns 1–2 beside it. The version caption and
  // value share row 1, and the last three rows span all three columns.
  auto* grid = new QGridLayout(panel);
  grid->addWidget(icon, 0, 0, Qt::AlignTop);
  grid->addWidget(name, 0, 1, 1, 2);
  grid->addWidget(versionCaption, 1, 1);
  grid->addWidget(version_, 1, 2);
  grid->addWidget(site, 2, 0, 1, 3);
  grid->addWidget(mail, 3, 0, 1, 3);
  grid->addWidget(credit, 4, 0, 1, 3);

  auto* ok = new QPushButton(QStringLiteral("OK"));
  ok->setObjectName(QStringLiteral("OKButton"));
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(panel, 1);
  layout->addWidget(ok, 0, Qt::AlignHCenter);
}

void TAboutBox::showEvent(QShowEvent* event) {
  const QString version = QString::fromLatin1(FileVersion());
  if (!version.isEmpty()) version_->setText(version.left(6));
  QDialog::showEvent(event);
}

}  // namespace kesta::ui
