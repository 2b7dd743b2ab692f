#pragma once
// The command line `transvelmar`: the same runs as the window, answered by
// options instead of dialogs.
//
// Exit status: 0 success, 1 a run failed (message on stderr), 2 a usage
// error, 3 the input is missing: the XML file (for the export, or SOLUC),
// or the table `show` is given. Any other table missing is a failed run.

#include <iosfwd>
#include <string>
#include <vector>

namespace tvi::cli {

int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace tvi::cli
