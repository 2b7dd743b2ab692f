/*
 * Converts text between UTF-8 and UTF-16 through the path_text helpers, and rewrites every line
 * break as CR LF for message boxes.
 */
#include "win/win_text.h"

#include "common/path_text.h"

namespace tvi::win {

std::wstring wide(std::string_view utf8) { return utf16Text(utf8); }

std::string narrow(std::wstring_view utf16) { return utf8Text(utf16); }

std::wstring boxLines(std::string_view utf8) {
  const std::wstring text = wide(utf8);
  std::wstring out;
  out.reserve(text.size() + 8);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == L'\r') {
      // A CR LF pair is taken as one break. For example, "a\rb\n\r\n" becomes "a\r\nb\r\n\r\n".
      if (i + 1 < text.size() && text[i + 1] == L'\n') ++i;
      out += L"\r\n";
    } else if (text[i] == L'\n') {
      out += L"\r\n";
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace tvi::win
