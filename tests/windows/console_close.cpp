// console_close PID: tells the process PID that its console window is being closed, the way
// Windows does it: a new thread in that process runs the system's console control routine
// (kernelbase's CtrlRoutine) with CTRL_CLOSE_EVENT, which calls the process's console handlers
// in turn; once they have returned (or after 5 s), the system ends the process, whatever they
// answered. The process's own threads are held first and stay held, so that what happens is the
// handlers' work alone: a thread woken by them (the cancelled transfer) cannot end the command
// the ordinary way. The caller then ends the process, as the system would. Exit status 0 when
// the handlers ran and returned.
#include <windows.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Suspends every thread of process `pid`; the handles are kept for the end.
std::vector<HANDLE> HoldThreads(DWORD pid) {
  std::vector<HANDLE> held;
  const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return held;
  THREADENTRY32 entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
    if (entry.th32OwnerProcessID != pid) continue;
    const HANDLE thread = OpenThread(THREAD_SUSPEND_RESUME, FALSE, entry.th32ThreadID);
    if (thread && SuspendThread(thread) != static_cast<DWORD>(-1)) held.push_back(thread);
    else if (thread) CloseHandle(thread);
  }
  CloseHandle(snapshot);
  return held;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: console_close PID\n");
    return 2;
  }
  const auto pid = static_cast<DWORD>(std::strtoul(argv[1], nullptr, 10));
  const HANDLE process = OpenProcess(PROCESS_CREATE_THREAD | PROCESS_QUERY_INFORMATION | PROCESS_VM_OPERATION |
                                         PROCESS_VM_WRITE | PROCESS_VM_READ | SYNCHRONIZE,
                                     FALSE, pid);
  if (!process) {
    std::fprintf(stderr, "console_close: no process %lu (%lu)\n", pid, GetLastError());
    return 1;
  }
  // The system's libraries lie at the same address in every process.
  const HMODULE kernelbase = GetModuleHandleW(L"kernelbase.dll");
  const FARPROC routine = kernelbase ? GetProcAddress(kernelbase, "CtrlRoutine") : nullptr;
  if (!routine) {
    std::fprintf(stderr, "console_close: no CtrlRoutine in kernelbase.dll\n");
    return 1;
  }
  const std::vector<HANDLE> held = HoldThreads(pid);
  if (held.empty()) {
    std::fprintf(stderr, "console_close: no thread of process %lu could be held\n", pid);
    return 1;
  }
  const HANDLE thread =
      CreateRemoteThread(process, nullptr, 0, reinterpret_cast<LPTHREAD_START_ROUTINE>(reinterpret_cast<void*>(routine)),
                         reinterpret_cast<void*>(static_cast<ULONG_PTR>(CTRL_CLOSE_EVENT)), 0, nullptr);
  if (!thread) {
    std::fprintf(stderr, "console_close: no thread in process %lu (%lu)\n", pid, GetLastError());
    return 1;
  }
  const bool handled = WaitForSingleObject(thread, 5000) == WAIT_OBJECT_0;
  CloseHandle(thread);
  CloseHandle(process);
  if (!handled) std::fprintf(stderr, "console_close: the handlers of process %lu ran over 5 s\n", pid);
  // The process stays held: the caller ends it, as the system would (Wine ends no suspended
  // thread, so TerminateProcess cannot do it here).
  for (const HANDLE heldThread : held) CloseHandle(heldThread);
  return handled ? 0 : 1;
}
