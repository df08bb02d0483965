#pragma once
// What a command shows or asks: message boxes with their exact texts, captions, buttons and
// icons, the progress gauge and the events kept flowing during long waits. The window implements
// it; tests and the command-line tool use their own.

#include <string_view>

namespace kesta {

class CancelToken;

// OkCancelIdentify: a chip read's integrity question with "Определить тип" beside OK and Cancel.
enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel, OkCancelIdentify };
enum class Icon { None, Error, Information };
enum class Answer { Ok, Cancel, Yes, No, Identify };

class Ui {
 public:
  virtual ~Ui() = default;

  virtual Answer ShowMessage(std::string_view text, std::string_view caption, Buttons buttons, Icon icon) = 0;
  // A message with a second part under its text (a message box's informative text): what to
  // check, how far a transfer got. A Ui without room for it shows the text alone.
  virtual Answer ShowMessageWithDetails(std::string_view text, std::string_view details, std::string_view caption,
                                        Buttons buttons, Icon icon) {
    (void)details;
    return ShowMessage(text, caption, buttons, icon);
  }

  // The gauge of a chip transfer: shown with its maximum, advanced in bytes, hidden again.
  virtual void GaugeStart(int maximum) = 0;
  virtual void GaugeProgress(int position) = 0;
  virtual void GaugeHide() = 0;

  // Runs pending window events during a pumping wait.
  virtual void Pump() {}
  // Runs on every turn of a plain wait: keeps alive only what must be (the cancel button).
  virtual void PlainWaitTurn() {}
  // True once the user asked to stop the running transfer.
  virtual bool CancelRequested() { return false; }
  // The cancel handle of the chip command that runs (null once it has ended): the cancel button
  // and closing the window fire it.
  virtual void WatchTransfer(CancelToken* token) { (void)token; }
  // A note in the gauge's caption while a transfer waits for the adapter (empty: none).
  virtual void GaugeNote(std::string_view text) { (void)text; }
};

// A Ui in front of another: everything goes on to `inner` unless a wrapper overrides it, so a
// call added to Ui later reaches the window through every wrapper.
class ForwardingUi : public Ui {
 public:
  explicit ForwardingUi(Ui& inner) : inner_(inner) {}

  Answer ShowMessage(std::string_view text, std::string_view caption, Buttons buttons, Icon icon) override {
    return inner_.ShowMessage(text, caption, buttons, icon);
  }
  Answer ShowMessageWithDetails(std::string_view text, std::string_view details, std::string_view caption,
                                Buttons buttons, Icon icon) override {
    return inner_.ShowMessageWithDetails(text, details, caption, buttons, icon);
  }
  void GaugeStart(int maximum) override { inner_.GaugeStart(maximum); }
  void GaugeProgress(int position) override { inner_.GaugeProgress(position); }
  void GaugeHide() override { inner_.GaugeHide(); }
  void Pump() override { inner_.Pump(); }
  void PlainWaitTurn() override { inner_.PlainWaitTurn(); }
  bool CancelRequested() override { return inner_.CancelRequested(); }
  void WatchTransfer(CancelToken* token) override { inner_.WatchTransfer(token); }
  void GaugeNote(std::string_view text) override { inner_.GaugeNote(text); }

 protected:
  Ui& inner_;
};

}  // namespace kesta
