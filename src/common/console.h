#pragma once
// What a program's entry point needs to talk to a person: its arguments as
// UTF-8 and output streams that show accented text right.
//
// On Windows the arguments are read as UTF-16 from the system (the ANSI
// code page cannot hold every name a folder may have), and text for a
// console goes through WriteConsoleW, which shows it whatever the console's
// code page; output redirected to a file or a pipe is UTF-8 as it stands.
// Elsewhere these are argv and std::cout / std::cerr.

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace tvi {

// The arguments after the program's name, in UTF-8.
std::vector<std::string> utf8Arguments(int argc, char** argv);

// The folder of the running program's executable, where Velmaran.ini and
// the help go (on Windows from the system, whatever the current folder or
// the form of argv[0]).
std::filesystem::path executableFolder();

// Standard output and standard error for UTF-8 text. Flushed at exit.
std::ostream& consoleOut();
std::ostream& consoleErr();

}  // namespace tvi
