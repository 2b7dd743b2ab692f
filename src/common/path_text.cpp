/*
 * Converts between the program's UTF-8 text and the system's form of a path. On Windows,
 * MultiByteToWideChar and WideCharToMultiByte handle the two directions, each with a call that
 * measures and then a call that fills, and paths are built from and shown as UTF-16. Elsewhere a
 * path is its bytes, and only display replaces invalid UTF-8 with U+FFFD, using decodeUtf8.
 */
#include "common/path_text.h"

#include "common/text.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

namespace tvi {

#ifdef _WIN32

std::wstring utf16Text(std::string_view utf8) {
  if (utf8.empty()) return {};
  // The first call, without a buffer, returns the length needed. Input is non-empty at this point,
  // so a result of zero or less is a failure and gives an empty string.
  const int n =
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
  if (n > 0)
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
  return out;
}

std::string utf8Text(std::wstring_view utf16) {
  if (utf16.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()),
                                    nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
  if (n > 0)
    WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), out.data(), n,
                        nullptr, nullptr);
  return out;
}

std::string displayPath(const std::filesystem::path& path) { return utf8Text(path.native()); }

std::filesystem::path utf8Path(std::string_view text) {
  return std::filesystem::path(utf16Text(text));
}

#else

namespace {
// A file name on Linux is bytes; shown, its broken sequences become U+FFFD.
std::string validUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  // Advances by decodeUtf8's length whether or not the step is valid, so each invalid step becomes
  // one U+FFFD.
  for (std::size_t i = 0; i < bytes.size();) {
    const Utf8Step step = decodeUtf8(bytes, i);
    if (step.valid)
      out.append(bytes.substr(i, step.length));
    else
      appendUtf8Char(out, 0xFFFD);
    i += step.length;
  }
  return out;
}
}  // namespace

std::string displayPath(const std::filesystem::path& path) { return validUtf8(path.native()); }

// The bytes go into the path unchanged.
std::filesystem::path utf8Path(std::string_view text) {
  return std::filesystem::path(std::string(text));
}

#endif

}  // namespace tvi
