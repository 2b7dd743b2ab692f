#pragma once
// Work run in a child process of the test (fork), so that a limit it puts
// on itself (a file size, an address space) or the peak memory it reaches
// is its own and the test process stays as it was. POSIX only: Windows has
// no fork, and the tests that need one skip there.
#ifndef _WIN32

#include <cstdint>
#include <functional>
#include <string>

namespace tvitest {

struct ChildResult {
  int status = 0;     // as waitpid gives it
  std::string said;   // what the work returned
  // The child ended by returning from the work (not by a signal or a crash).
  bool returned() const;
};

// Runs `work` in a child process and gives back what it returned.
ChildResult runInChild(const std::function<std::string()>& work);

// In the child: at most `bytes` of `resource` (setrlimit). A file grown past
// RLIMIT_FSIZE fails its write (EFBIG) instead of ending the process.
void limitChild(int resource, std::uint64_t bytes);

}  // namespace tvitest

#endif
