// The window's tests run on Qt's offscreen platform: real widgets, no display.

#include <gtest/gtest.h>

#include <QApplication>

namespace {

// The offscreen platform says for every window that it cannot raise it or pass size hints on.
void QuietOffscreenNotes(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (message.startsWith(QStringLiteral("This plugin does not support"))) return;
  if (message.startsWith(QStringLiteral("QStandardPaths: XDG_RUNTIME_DIR not set"))) return;
  qt_message_output(type, context, message);
}

}  // namespace

int main(int argc, char** argv) {
  qInstallMessageHandler(QuietOffscreenNotes);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
#ifdef _WIN32
  // The offscreen platform on Windows reads fonts from a folder only: the system's, or the one
  // the test run names (Wine hands no QT_* variable to a Windows program).
  if (qEnvironmentVariableIsEmpty("QT_QPA_FONTDIR")) {
    QString fonts = qEnvironmentVariable("KESTA_TEST_FONT_DIR");
    if (fonts.isEmpty()) fonts = qEnvironmentVariable("WINDIR") + QStringLiteral("\\Fonts");
    qputenv("QT_QPA_FONTDIR", fonts.toLocal8Bit());
  }
#endif
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
