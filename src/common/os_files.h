#pragma once
// The few file operations whose Windows form differs from the standard
// library's: replacing a file by renaming onto it, and waiting out another
// program that holds a file for a moment (an antivirus scanning a file just
// written, a backup or indexing service reading it).

#include <filesystem>
#include <system_error>

namespace tvi {

// Renames `from` to `to`, replacing a file there, written through to the
// disk before it returns (MoveFileExW with MOVEFILE_REPLACE_EXISTING and
// MOVEFILE_WRITE_THROUGH on Windows, rename(2) elsewhere). A sharing
// violation is waited out for a bounded time. Failures are left in `ec`
// as portable std::errc conditions.
void moveReplacing(const std::filesystem::path& from, const std::filesystem::path& to,
                   std::error_code& ec) noexcept;

// The portable condition of a system error: on Windows a Win32 code becomes
// the std::errc it means, so the program's Spanish reasons fit it. Other
// codes come back unchanged.
std::error_code portableError(const std::error_code& ec) noexcept;

#ifdef _WIN32
// For a loop that retries an operation which failed with `win32Error`:
// true, after a short sleep, while the failure is a sharing or lock
// violation and the time allowed (`sharingWaitMilliseconds` in all, counted
// from `attempt` 0) is not used up. `attempt` counts the calls.
bool waitOutSharing(unsigned long win32Error, unsigned& attempt) noexcept;

// How long a sharing violation is waited out, in milliseconds. Tests
// shorten it.
extern unsigned sharingWaitMilliseconds;
#endif

}  // namespace tvi
