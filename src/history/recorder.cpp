#include "history/recorder.h"

namespace kesta::history {

std::string NotRecordedMessage(const std::string& reason) { return "История не записана: " + reason; }

Recorder::Recorder(std::shared_ptr<HistoryStore> store, Warn warn, std::string unavailableReason)
    : store_(std::move(store)), warn_(std::move(warn)), unavailableReason_(std::move(unavailableReason)) {}

std::string Recorder::Record(Entry entry) {
  if (entry.label.empty()) entry.label = label_;
  if (!store_) {
    if (warn_) warn_(NotRecordedMessage(unavailableReason_.empty() ? "история недоступна" : unavailableReason_));
    return {};
  }
  try {
    return store_->Add(std::move(entry));
  } catch (const std::exception& error) {
    // Disk full, a locked or damaged file: the command goes on, the user is told.
    if (warn_) warn_(NotRecordedMessage(error.what()));
    return {};
  }
}

}  // namespace kesta::history
