#pragma once
// The seam through which the window core and the tool record what they did. Recording never
// stops or fails a command: a history that cannot be written gives a warning instead.

#include <functional>
#include <memory>
#include <string>

#include "history/history_store.h"

namespace kesta::history {

class Recorder {
 public:
  using Warn = std::function<void(const std::string& message)>;

  // `store` may be null (no history could be opened): every Record is then a warning once.
  Recorder(std::shared_ptr<HistoryStore> store, Warn warn, std::string unavailableReason = {});

  // Records `entry`; an empty label takes `label()`. Returns the id, or "" when it could not be
  // recorded (the warning has been given).
  std::string Record(Entry entry);

  // The object label applied to the entries recorded from now on.
  const std::string& label() const { return label_; }
  void setLabel(std::string label) { label_ = std::move(label); }

  HistoryStore* store() const { return store_.get(); }

 private:
  std::shared_ptr<HistoryStore> store_;
  Warn warn_;
  std::string unavailableReason_;
  std::string label_;
};

// The warning shown when an entry could not be recorded.
std::string NotRecordedMessage(const std::string& reason);

}  // namespace kesta::history
