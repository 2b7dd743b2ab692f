/*
 * Provides file replacement and error mapping where Windows differs. On Windows, moveReplacing
 * retries MoveFileExW while waitOutSharing finds a sharing or lock violation still within the time
 * allowed. conditionOf turns any Win32 code into a std::errc, and portableError applies the same
 * mapping to system_category errors. Elsewhere rename does the move and errors pass through
 * unchanged.
 */
#include "common/os_files.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

namespace tvi {

#ifdef _WIN32

// The total time waitOutSharing allows across one loop's attempts. It is a mutable global so the
// budget can be changed at run time.
unsigned sharingWaitMilliseconds = 2000;

namespace {

// Maps a Win32 error code to the nearest portable condition; any code not listed becomes io_error.
std::errc conditionOf(DWORD code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
      return std::errc::no_such_file_or_directory;
    case ERROR_ACCESS_DENIED:
    case ERROR_CANNOT_MAKE:
      return std::errc::permission_denied;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_USER_MAPPED_FILE:
      return std::errc::device_or_resource_busy;
    case ERROR_WRITE_PROTECT:
      return std::errc::read_only_file_system;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return std::errc::no_space_on_device;
    case ERROR_NOT_SAME_DEVICE:
      return std::errc::cross_device_link;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return std::errc::file_exists;
    case ERROR_DIR_NOT_EMPTY:
      return std::errc::directory_not_empty;
    case ERROR_DIRECTORY:
      return std::errc::not_a_directory;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
      return std::errc::invalid_argument;
    case ERROR_FILENAME_EXCED_RANGE:
      return std::errc::filename_too_long;
    case ERROR_TOO_MANY_OPEN_FILES:
      return std::errc::too_many_files_open;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return std::errc::not_enough_memory;
    case ERROR_NOT_READY:
    case ERROR_DEV_NOT_EXIST:
      return std::errc::no_such_device;
    default:
      return std::errc::io_error;
  }
}

}  // namespace

bool waitOutSharing(unsigned long win32Error, unsigned& attempt) noexcept {
  if (win32Error != ERROR_SHARING_VIOLATION && win32Error != ERROR_LOCK_VIOLATION) return false;
  // 10, 20, 40 ... ms, then 250 ms at a time: a scan of a new table ends
  // within the first few, a program that keeps the file is reported soon.
  unsigned waited = 0;
  // Sums the sleeps already taken, so the budget is checked before sleeping again. With 2000:
  // attempts 0 to 4 sleep 10, 20, 40, 80 and 160 (310 in all), then 250 each. The twelfth sleep
  // brings the total to 2060, so the next call returns false.
  for (unsigned i = 0; i < attempt; ++i) waited += i < 5 ? (10u << i) : 250u;
  if (waited >= sharingWaitMilliseconds) return false;
  Sleep(attempt < 5 ? (10u << attempt) : 250u);
  ++attempt;
  return true;
}

std::error_code portableError(const std::error_code& ec) noexcept {
  // Only system_category codes are treated as Win32 codes; codes of other categories are returned
  // as they are.
  if (ec && ec.category() == std::system_category())
    return std::make_error_code(conditionOf(static_cast<DWORD>(ec.value())));
  return ec;
}

void moveReplacing(const std::filesystem::path& from, const std::filesystem::path& to,
                   std::error_code& ec) noexcept {
  // Cleared first, so a success leaves no earlier error in ec.
  ec.clear();
  unsigned attempt = 0;
  for (;;) {
    // MOVEFILE_REPLACE_EXISTING overwrites the target; MOVEFILE_WRITE_THROUGH returns only after
    // the move is flushed to disk.
    if (MoveFileExW(from.c_str(), to.c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
      return;
    const DWORD code = GetLastError();
    // attempt is kept across the retries, so the time budget covers the whole move.
    if (waitOutSharing(code, attempt)) continue;
    ec = std::make_error_code(conditionOf(code));
    return;
  }
}

#else

std::error_code portableError(const std::error_code& ec) noexcept { return ec; }

void moveReplacing(const std::filesystem::path& from, const std::filesystem::path& to,
                   std::error_code& ec) noexcept {
  // rename replaces an existing target and leaves its own error in ec, unmapped.
  std::filesystem::rename(from, to, ec);
}

#endif

}  // namespace tvi
