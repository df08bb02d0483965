#pragma once
// TAboutBox, "О программе...": the program's name, its version from the build, and links to the
// maker's web site and mail address.

#include <QDialog>
#include <functional>

class QLabel;
class QUrl;

namespace kesta::ui {

// The maker's addresses.
inline constexpr const char* kMakerSite = "https://kesta-px.example.org";
inline constexpr const char* kMakerSiteCaption = "kesta-px.example.org";
inline constexpr const char* kMakerMail = "support@kesta-px.example.org";

// The program's file version, "2.10.9.0" for this release (from the build).
const char* FileVersion();

class TAboutBox final : public QDialog {
 public:
  // `openUrl` hands the links to the desktop.
  TAboutBox(QWidget* parent, std::function<void(const QUrl&)> openUrl);

 protected:
  // FormShow: the version text, cut after its sixth character.
  void showEvent(QShowEvent* event) override;

 private:
  std::function<void(const QUrl&)> openUrl_;
  QLabel* version_;
};

}  // namespace kesta::ui
