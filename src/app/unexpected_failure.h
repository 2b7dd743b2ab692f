#pragma once
// Failures that are not an Error: the standard library's own (memory
// exhausted, a file-system call refused), whose texts are English and say
// nothing of the run. The runs turn them into a message of their own, and
// the window shows nothing else: a reason the system gives no Spanish words
// for is "error del sistema N".

#include <filesystem>
#include <string>

namespace tvi {

// Call inside a handler of a std::exception that is not an Error. Throws
// Error naming `work` and the file's name: "No hay memoria suficiente para
// <work> «centro.xml». Cierre otros programas y vuelva a intentarlo." for
// std::bad_alloc, the reason of a std::system_error (a file system's
// failure among them), or an unexpected failure otherwise; each followed by
// `ending` when not empty.
[[noreturn]] void throwUnexpectedFailure(const std::string& work, const std::filesystem::path& file,
                                         const std::string& ending);

// The text a front shows for the failure being handled (call inside a catch
// handler): an Error's own message; any other failure in Spanish as
// throwUnexpectedFailure words it, with no ending.
std::string failureText(const std::string& work, const std::filesystem::path& file);

}  // namespace tvi
