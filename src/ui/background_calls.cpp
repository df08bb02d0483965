#include "ui/background_calls.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

namespace kesta::ui {

// What the window's thread and the calls' thread share; the calls' thread keeps it alive for as
// long as it runs, so that the window can go without waiting for it.
struct BackgroundCalls::Shared {
  struct Job {
    int topic = 0;
    std::uint64_t ticket = 0;
    std::function<void()> call;
  };

  std::mutex mutex;
  std::condition_variable wake;
  std::deque<Job> queue;
  bool closing = false;
  // Told of each end while the window's side exists; cleared under the mutex before it goes.
  QObject* receiver = nullptr;
  BackgroundCalls* owner = nullptr;

  static void Run(const std::shared_ptr<Shared>& self) {
    std::unique_lock lock(self->mutex);
    for (;;) {
      self->wake.wait(lock, [&] { return self->closing || !self->queue.empty(); });
      if (self->closing) return;
      Job job = std::move(self->queue.front());
      self->queue.pop_front();
      lock.unlock();
      try {
        job.call();
      } catch (...) {
        // Answered with nothing: the window stops waiting for it all the same.
      }
      job.call = nullptr;  // what the call held is let go here, off the window's thread
      lock.lock();
      if (self->receiver)
        QMetaObject::invokeMethod(
            self->receiver, [owner = self->owner, topic = job.topic, ticket = job.ticket] { owner->Ended(topic, ticket); },
            Qt::QueuedConnection);
    }
  }
};

BackgroundCalls::BackgroundCalls(Mode mode) : mode_(mode) {
  if (mode_ == Mode::Inline) return;
  shared_ = std::make_shared<Shared>();
  receiver_ = std::make_unique<QObject>();
  shared_->receiver = receiver_.get();
  shared_->owner = this;
  std::thread([shared = shared_] { Shared::Run(shared); }).detach();
}

BackgroundCalls::~BackgroundCalls() {
  if (!shared_) return;
  std::deque<Shared::Job> dropped;
  {
    const std::lock_guard lock(shared_->mutex);
    shared_->closing = true;
    shared_->receiver = nullptr;
    shared_->owner = nullptr;
    dropped.swap(shared_->queue);
  }
  shared_->wake.notify_all();
  // The receiver's posted ends go with it, unanswered.
}

void BackgroundCalls::Start(int topic, std::function<void()> call, std::function<void()> done) {
  if (mode_ == Mode::Inline) {
    waiting_.erase(topic);
    try {
      call();
    } catch (...) {
    }
    if (done) done();
    return;
  }
  const std::uint64_t ticket = ++tickets_;
  waiting_[topic] = Waiting{ticket, std::move(done)};
  {
    const std::lock_guard lock(shared_->mutex);
    std::erase_if(shared_->queue, [topic](const Shared::Job& job) { return job.topic == topic; });
    shared_->queue.push_back(Shared::Job{topic, ticket, std::move(call)});
  }
  shared_->wake.notify_one();
}

void BackgroundCalls::Ended(int topic, std::uint64_t ticket) {
  const auto it = waiting_.find(topic);
  if (it == waiting_.end() || it->second.ticket != ticket) return;  // a later call took its place
  std::function<void()> done = std::move(it->second.done);
  waiting_.erase(it);
  if (done) done();
}

}  // namespace kesta::ui
