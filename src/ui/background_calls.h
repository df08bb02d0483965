#pragma once
// Calls that may wait for the network (the team's history server), made on a thread of their own
// so that the window never waits for them. The calls run one at a time, in the order asked, so
// that a store they share is only ever used by one thread at a time.
//
// Each call has a topic ("the listing", "the key search"): a call asked while an earlier one of
// its topic has not started yet takes its place, and only the latest call of a topic is answered
// (the rows of an older search never cover a newer one's). Answers come on the window's thread.
//
// The window's thread never waits for the calls' thread: when this object goes, a call under way
// ends on its own and its answer is dropped. A call keeps what it uses alive itself (it holds a
// shared_ptr to its store); it never touches a widget.

#include <QObject>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace kesta::ui {

class BackgroundCalls {
 public:
  enum class Mode {
    Background,  // on the calls' own thread
    Inline,      // at once, on the caller's thread (a history in a file on this computer)
  };

  explicit BackgroundCalls(Mode mode = Mode::Background);
  ~BackgroundCalls();
  BackgroundCalls(const BackgroundCalls&) = delete;
  BackgroundCalls& operator=(const BackgroundCalls&) = delete;

  // Runs `call` in turn; `answer` gets its result on this thread, unless a later call of `topic`
  // was asked meanwhile or this object is gone. A call that throws is answered with nothing.
  template <typename Result>
  void Ask(int topic, std::function<Result()> call, std::function<void(Result)> answer) {
    auto result = std::make_shared<std::optional<Result>>();
    Start(topic, [call = std::move(call), result] { result->emplace(call()); },
          [answer = std::move(answer), result] {
            if (answer && *result) answer(std::move(**result));
          });
  }
  // A call nobody waits for (its topic's later call still takes its place while it waits).
  void Post(int topic, std::function<void()> call) { Start(topic, std::move(call), nullptr); }

  // A call of `topic` (or of any topic) was asked and is not answered yet.
  bool Pending(int topic) const { return waiting_.contains(topic); }
  bool Pending() const { return !waiting_.empty(); }
  Mode mode() const { return mode_; }

 private:
  struct Shared;
  struct Waiting {
    std::uint64_t ticket = 0;
    std::function<void()> done;
  };

  void Start(int topic, std::function<void()> call, std::function<void()> done);
  // The calls' thread has ended call `ticket` of `topic`.
  void Ended(int topic, std::uint64_t ticket);

  Mode mode_;
  std::shared_ptr<Shared> shared_;
  std::unique_ptr<QObject> receiver_;  // where the calls' thread posts each end
  std::map<int, Waiting> waiting_;     // the latest call of each topic, until it is answered
  std::uint64_t tickets_ = 0;
};

}  // namespace kesta::ui
