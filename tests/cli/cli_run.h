#pragma once
// What the command-line tests share: the program run in-process, with its
// exit status and what it printed.

#include <sstream>
#include <string>
#include <vector>

#include "cli/cli.h"

namespace clitest {

struct Result {
  int status;
  std::string out, err;
};

inline Result cli(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  int status = tvi::cli::run(args, out, err);
  return {status, out.str(), err.str()};
}

}  // namespace clitest
