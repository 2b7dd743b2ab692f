#pragma once
// Paths as the people who use the program write them: folder and file names
// with Valencian and Castilian letters. Inside the program text is UTF-8;
// on Windows a path is UTF-16 and goes to the system as such. Neither
// direction passes through the ANSI code page, which holds no "ŀ" and
// differs from one machine to the next.

#include <filesystem>
#include <string>
#include <string_view>

namespace tvi {

// The UTF-8 text of a path, as messages, reports and the console show it.
// A name that is no valid Unicode (a lone UTF-16 surrogate on Windows, bytes
// that are no UTF-8 elsewhere) shows U+FFFD where it breaks; never throws.
std::string displayPath(const std::filesystem::path& path);

// The path that UTF-8 text names (an argument, an option, an environment
// variable). On Windows malformed UTF-8 becomes U+FFFD, so such a name is
// reported as not found rather than opening some other file; elsewhere the
// bytes are the name.
std::filesystem::path utf8Path(std::string_view text);

#ifdef _WIN32
// The two directions between the program's UTF-8 and the system's UTF-16,
// for everything handed to or taken from Windows (paths, console, window
// texts). Malformed input becomes U+FFFD; never throws.
std::wstring utf16Text(std::string_view utf8);
std::string utf8Text(std::wstring_view utf16);
#endif

}  // namespace tvi
