#pragma once
// A blocking system call that has no time limit of its own (tcdrain, FlushFileBuffers), run on a
// helper thread so that its caller waits for it against a deadline and the cancel handle. A call
// that outlives its wait finishes on its own; until it has, the next Run ends at once as timed
// out. On Windows the call's I/O is cancelled when its wait ends early.

#include <chrono>
#include <functional>
#include <memory>

#include "link/cancel_token.h"

namespace kesta {

class BoundedCall {
 public:
  BoundedCall();
  ~BoundedCall();
  BoundedCall(const BoundedCall&) = delete;
  BoundedCall& operator=(const BoundedCall&) = delete;

  enum class Ended { Done, TimedOut, Cancelled };
  // Runs `call` on the helper thread; Done with its result in `result`.
  Ended Run(std::function<int()> call, std::chrono::steady_clock::time_point deadline, const CancelToken* cancel,
            int& result);

  struct Shared;

 private:
  std::shared_ptr<Shared> shared_;
};

}  // namespace kesta
