#include "link/realtime_priority.h"

#include <cstdlib>
#include <cstring>

#if defined(_WIN32)
#include <windows.h>
#else
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/syscall.h>
#endif
#endif

namespace kesta {

namespace {

bool OrdinaryWanted() {
  const char* text = std::getenv("KESTA_PX_ORDINARY_PRIORITY");
  return text && std::strcmp(text, "1") == 0;
}

}  // namespace

ThreadPriority RaiseThisThreadsPriority() {
  if (OrdinaryWanted()) return ThreadPriority::Ordinary;
#if defined(_WIN32)
  return SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL) ? ThreadPriority::RealTime
                                                                               : ThreadPriority::Ordinary;
#else
  // A low real-time priority is enough to come before every ordinary thread; the pauses sleep,
  // so the thread never holds a core.
  int priority = sched_get_priority_min(SCHED_FIFO) + 9;
  rlimit limit{};
  if (geteuid() != 0 && getrlimit(RLIMIT_RTPRIO, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
      static_cast<long>(limit.rlim_cur) < priority)
    priority = static_cast<int>(limit.rlim_cur);
  if (priority > 0) {
    sched_param param{};
    param.sched_priority = priority;
    if (pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0) return ThreadPriority::RealTime;
  }
#if defined(__linux__)
  // Linux gives each thread a nice value of its own.
  const auto thread = static_cast<id_t>(syscall(SYS_gettid));
  if (setpriority(PRIO_PROCESS, thread, -10) == 0) return ThreadPriority::Raised;
#endif
  return ThreadPriority::Ordinary;
#endif
}

}  // namespace kesta
