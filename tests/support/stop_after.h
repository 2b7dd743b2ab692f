#pragma once
// The program tvi-stop-after (stop_after.cpp), for the tests of a process
// that stops at once: the command line ended, as by a power cut or End
// task, right after a given change to the disk.

#include <filesystem>
#include <string>
#include <vector>

namespace tvitest {

// The exit status of a process tvi-stop-after ended (as a shell reports a
// process killed by SIGKILL).
inline constexpr int kStopped = 137;

// Runs `tvi-stop-after stopAt log arguments...` beside the test program and
// waits for it: its exit status, kStopped when it was ended.
int runStoppingAfter(unsigned long stopAt, const std::filesystem::path& log,
                     const std::vector<std::string>& arguments);

}  // namespace tvitest
