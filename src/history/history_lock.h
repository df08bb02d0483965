#pragma once
// Who has a history open. Every program holds a shared lock on "<history>.lock" beside the file
// for as long as it has the history open; a program may set a damaged history aside only while it
// holds that lock exclusively, that is while no other program has the file open: no program ever
// finds its open file renamed, or its -wal and -shm files replaced, under it.
//
// A separate file, locked with flock (LockFileEx on Windows), rather than SQLite's own locks: those
// are POSIX record locks on the history's own files, which a process loses as soon as any of its
// descriptors of the file closes, and which SQLite takes and drops between transactions. This
// lock lives exactly as long as the program's store.

#include <filesystem>

namespace kesta::history {

class HistoryLock {
 public:
  // Opens (creating, 0600) the lock file of `history` and takes the shared lock, waiting while
  // another program sets the history aside. A lock file that cannot be made (a folder not ours)
  // leaves the lock unheld: such a history is only read, never set aside.
  // `create` false: only an existing lock file is used (a file only read, never set aside).
  HistoryLock(const std::filesystem::path& history, bool create);
  ~HistoryLock();
  HistoryLock(const HistoryLock&) = delete;
  HistoryLock& operator=(const HistoryLock&) = delete;

  bool Held() const { return fd_ >= 0; }
  // Trades the shared lock for the exclusive one, trying for a short while; false when another
  // program keeps the history open (the shared lock is then held again).
  bool TryExclusive();
  // Back to the shared lock after TryExclusive() succeeded.
  void Shared();

 private:
  int fd_ = -1;
};

// The lock file's name for `history`.
std::filesystem::path LockFileOf(const std::filesystem::path& history);

}  // namespace kesta::history
