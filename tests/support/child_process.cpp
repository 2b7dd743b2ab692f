/*
 * Runs a function in a forked child and hands back the text it returned together with its exit
 * status. limitChild is meant to be called inside that child, where resource limits stay with it.
 */
#include "support/child_process.h"
#ifndef _WIN32

#include <csignal>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tvitest {

// True only for a normal exit with status 0; a signal or _exit(3) does not count.
bool ChildResult::returned() const { return WIFEXITED(status) && WEXITSTATUS(status) == 0; }

ChildResult runInChild(const std::function<std::string()>& work) {
  int pipeFd[2];
  if (pipe(pipeFd) != 0) throw std::runtime_error("pipe");
  const pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork");
  if (child == 0) {
    close(pipeFd[0]);
    std::string said;
    try {
      said = work();
    } catch (const std::exception& e) {
      said = std::string("excepción: ") + e.what();
    }
    for (std::size_t done = 0; done < said.size();) {
      const ssize_t put = write(pipeFd[1], said.data() + done, said.size() - done);
      if (put <= 0) _exit(3);
      done += static_cast<std::size_t>(put);
    }
    // _exit skips the destructors and atexit handlers copied from the parent.
    _exit(0);
  }
  // Closing the write end here lets read see end of file once the child exits.
  close(pipeFd[1]);
  ChildResult result;
  char buffer[4096];
  for (ssize_t n; (n = read(pipeFd[0], buffer, sizeof buffer)) > 0;)
    result.said.append(buffer, static_cast<std::size_t>(n));
  close(pipeFd[0]);
  // Reaped only after the pipe is drained, so a child with large output never blocks on a full
  // pipe.
  waitpid(child, &result.status, 0);
  return result;
}

void limitChild(int resource, std::uint64_t bytes) {
  // Ignoring SIGXFSZ makes an oversized write fail instead of killing the child.
  if (resource == RLIMIT_FSIZE) signal(SIGXFSZ, SIG_IGN);
  const rlimit limit{static_cast<rlim_t>(bytes), static_cast<rlim_t>(bytes)};
  setrlimit(resource, &limit);
}

}  // namespace tvitest

#endif
