// The desktop's secret store through QtKeychain (the Secret Service, KWallet, the macOS keychain).

#include <qt6keychain/keychain.h>

#include <QEventLoop>

#include "ui/secret_store.h"

namespace kesta::ui {
namespace {

constexpr const char* kService = "kesta-px";

// Runs a QtKeychain job to its end; true when the store did it.
bool RunJob(QKeychain::Job& job, const std::string& name) {
  job.setAutoDelete(false);
  job.setKey(QString::fromStdString(name));
  QEventLoop loop;
  QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
  job.start();
  loop.exec();
  return job.error() == QKeychain::NoError;
}

}  // namespace

bool StoreSecret(const std::string& name, const std::string& secret) {
  QKeychain::WritePasswordJob job(QString::fromLatin1(kService));
  job.setTextData(QString::fromStdString(secret));
  return RunJob(job, name);
}

std::optional<std::string> LoadSecret(const std::string& name) {
  QKeychain::ReadPasswordJob job(QString::fromLatin1(kService));
  if (!RunJob(job, name)) return std::nullopt;
  return job.textData().toStdString();
}

void ForgetSecret(const std::string& name) {
  QKeychain::DeletePasswordJob job(QString::fromLatin1(kService));
  RunJob(job, name);
}

}  // namespace kesta::ui
