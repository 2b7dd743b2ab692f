#pragma once
// Text between the program (UTF-8) and Windows (UTF-16). Every text that
// crosses to or from the system goes through these, never through the ANSI
// code page, which holds no "ŀ" and differs from one machine to the next.

#include <filesystem>
#include <string>
#include <string_view>

namespace tvi::win {

std::wstring wide(std::string_view utf8);
std::string narrow(std::wstring_view utf16);

// The UTF-8 text of a path, for messages and reports.
inline std::string pathUtf8(const std::filesystem::path& path) { return narrow(path.native()); }
// The path that UTF-8 text names.
inline std::filesystem::path utf8ToPath(std::string_view text) { return std::filesystem::path(wide(text)); }

// The core's line breaks (CR LF, or a lone CR or LF) as a box shows them:
// CR LF throughout.
std::wstring boxLines(std::string_view utf8);

}  // namespace tvi::win
