/*
 * Stands in for the window's user interface in tests. Every message is recorded in order and
 * answered from a script, and gauge calls only update public fields. File choices are taken from
 * queues. A test fills answers, openChoices and saveChoices before a command runs, then inspects
 * messages, proposedNames and viewed. Cancel can be set directly, or armed to trip once the gauge
 * reaches cancelAtPosition.
 */
#pragma once
// A Ui for tests: it records every message and gauge call and answers questions from a script.

#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/main_window_core.h"

namespace kesta::testing {

struct ShownMessage {
  std::string text;
  std::string caption;
  Buttons buttons;
  Icon icon;
  std::string details = {};  // the second part under the text, when the message has one
};

class ScriptedUi : public WindowUi {
 public:
  Answer ShowMessage(std::string_view text, std::string_view caption, Buttons buttons, Icon icon) override {
    // The record is pushed before the hook runs, so a hook can already look at messages.back().
    messages.push_back({std::string(text), std::string(caption), buttons, icon});
    if (onMessage) onMessage(text);
    // Once the script is used up, an Ok-only box gets Ok and any other set of buttons gets Cancel.
    if (answers.empty()) return buttons == Buttons::Ok ? Answer::Ok : Answer::Cancel;
    const Answer answer = answers.front();
    answers.pop_front();
    return answer;
  }
  Answer ShowMessageWithDetails(std::string_view text, std::string_view details, std::string_view caption,
                                Buttons buttons, Icon icon) override {
    const Answer answer = ShowMessage(text, caption, buttons, icon);
    // Relies on ShowMessage having just pushed this message, so onMessage ran before the details
    // were attached.
    messages.back().details = std::string(details);
    return answer;
  }
  void GaugeStart(int maximum) override {
    gaugeMaximum = maximum;
    gaugeVisible = true;
    gaugePosition = 0;
  }
  void GaugeProgress(int position) override {
    gaugePosition = position;
    // Once tripped, cancel stays true, because GaugeStart does not clear it.
    if (cancelAtPosition && position >= *cancelAtPosition) cancel = true;
  }
  void GaugeHide() override {
    gaugeVisible = false;
    if (onGaugeHide) onGaugeHide();
  }
  bool CancelRequested() override { return cancel; }
  std::optional<FileChoice> ChooseFileToOpen() override { return Next(openChoices); }
  std::optional<FileChoice> ChooseFileToSave(const std::string& proposedName) override {
    proposedNames.push_back(proposedName);
    return Next(saveChoices);
  }
  void OpenTextViewer(const std::filesystem::path& file) override { viewed.push_back(file); }

  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const ShownMessage& m : messages) texts.push_back(m.text);
    return texts;
  }

  std::deque<Answer> answers;
  std::deque<std::optional<FileChoice>> openChoices;
  std::deque<std::optional<FileChoice>> saveChoices;
  std::vector<ShownMessage> messages;
  std::vector<std::string> proposedNames;
  std::vector<std::filesystem::path> viewed;
  int gaugeMaximum = 0;
  int gaugePosition = 0;
  bool gaugeVisible = false;
  bool cancel = false;
  std::optional<int> cancelAtPosition;
  std::function<void()> onGaugeHide;  // runs between the phases of a command, for tests
  std::function<void(std::string_view)> onMessage;  // runs before a message is answered

 private:
  // An empty queue answers nullopt, the same as a nullopt entry in the script.
  static std::optional<FileChoice> Next(std::deque<std::optional<FileChoice>>& queue) {
    if (queue.empty()) return std::nullopt;
    auto choice = queue.front();
    queue.pop_front();
    return choice;
  }
};

}  // namespace kesta::testing
