#pragma once
// The exchange's timing on a busy machine: the thread that paces the frames asks for real-time
// scheduling where the system grants it, as audio programs do, and goes on at its ordinary
// priority where it does not.

namespace kesta {

enum class ThreadPriority { RealTime, Raised, Ordinary };

// For the calling thread: Linux SCHED_FIFO (root, CAP_SYS_NICE or an RLIMIT_RTPRIO of the user),
// else a lower nice value where that is allowed; Windows THREAD_PRIORITY_TIME_CRITICAL. Never
// fails: what was granted is returned. KESTA_PX_ORDINARY_PRIORITY=1 keeps the ordinary priority
// (for measuring both ways).
ThreadPriority RaiseThisThreadsPriority();

}  // namespace kesta
