// The disk on Windows: UTF-16 paths, files opened sharing read, write and
// delete with other programs and locked with LockFileEx, renames through
// MoveFileExW written through to the disk, FlushFileBuffers. A moment's
// sharing violation (an antivirus scanning a file just written) is waited
// out by every operation that meets one.
#ifdef _WIN32

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>

#include "common/path_text.h"
#include "disk/file_error.h"
#include "disk/file_system.h"
#include "disk/name_lookup.h"

namespace tvi {

namespace fs = std::filesystem;

namespace {

FileIoError failure(DWORD code) {
  return fileIoError(std::error_code(static_cast<int>(code), std::system_category()));
}

// For a loop that retries an operation which failed with `code`: true,
// after a short sleep, while the failure is a sharing or lock violation and
// the time allowed is not used up. `attempt` counts the calls.
bool waitOutSharing(DWORD code, unsigned& attempt) {
  if (code != ERROR_SHARING_VIOLATION && code != ERROR_LOCK_VIOLATION) return false;
  // 10, 20, 40 ... ms, then 250 ms at a time: a scan of a new table ends
  // within the first few, a program that keeps the file is reported soon.
  unsigned waited = 0;
  for (unsigned i = 0; i < attempt; ++i) waited += i < 5 ? (10u << i) : 250u;
  if (waited >= kSharingWaitMilliseconds) return false;
  Sleep(attempt < 5 ? (10u << attempt) : 250u);
  ++attempt;
  return true;
}

// Calls `operation` (a Win32 call answering TRUE on success) until it
// succeeds or fails otherwise than by a moment's sharing violation; throws
// the failure. `deniedWhileHeld`: a refusal of access is such a violation
// too, as Windows answers so for a folder while a file in it is open.
template <class Operation>
void retryingSharing(Operation operation, bool deniedWhileHeld = false) {
  unsigned attempt = 0;
  while (!operation()) {
    const DWORD code = GetLastError();
    const bool held = deniedWhileHeld && code == ERROR_ACCESS_DENIED;
    if (!waitOutSharing(held ? ERROR_SHARING_VIOLATION : code, attempt)) throw failure(code);
  }
}

// The read-only attribute, looked at by us too, as Windows itself does:
// Wine run as root (the tests) would otherwise let the file be written.
bool markedReadOnly(const fs::path& file) {
  const DWORD attributes = GetFileAttributesW(file.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) &&
         !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

HANDLE openWaitingOutSharing(const fs::path& file, DWORD access, DWORD disposition) {
  const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  unsigned attempt = 0;
  for (;;) {
    HANDLE h = CreateFileW(file.c_str(), access, share, nullptr, disposition,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) return h;
    const DWORD code = GetLastError();
    if (waitOutSharing(code, attempt)) continue;
    SetLastError(code);
    return h;
  }
}

// Windows byte-range locks are mandatory, so the lock sits on one byte far
// past any file's end, where it never gets in the way of reading.
constexpr DWORD kLockOffsetHigh = 0x40000000;

void lockOrThrow(HANDLE h, LockMode mode) {
  OVERLAPPED ov{};
  ov.Offset = 0;
  ov.OffsetHigh = kLockOffsetHigh;
  DWORD flags = LOCKFILE_FAIL_IMMEDIATELY;
  if (mode == LockMode::Exclusive) flags |= LOCKFILE_EXCLUSIVE_LOCK;
  if (!LockFileEx(h, flags, 0, 1, 0, &ov)) {
    DWORD code = GetLastError();
    CloseHandle(h);
    throw failure(code == ERROR_IO_PENDING ? ERROR_LOCK_VIOLATION : code);
  }
}

// Reads and writes go to the file pointer, set first, rather than through
// an OVERLAPPED offset: on a handle opened for synchronous access both do
// the same, and Wine (the tests, the benchmark) takes its slow path for the
// latter, fifty times the cost. Nothing else moves a file's pointer.
bool seekTo(HANDLE handle, std::uint64_t offset) {
  LARGE_INTEGER at{};
  at.QuadPart = static_cast<LONGLONG>(offset);
  return SetFilePointerEx(handle, at, nullptr, FILE_BEGIN);
}

class WindowsFile final : public OpenFile {
 public:
  WindowsFile(HANDLE handle, bool readOnly) : handle_(handle), readOnly_(readOnly) {
    LARGE_INTEGER size{};
    GetFileSizeEx(handle_, &size);
    size_ = static_cast<std::uint64_t>(size.QuadPart);
  }
  ~WindowsFile() override { CloseHandle(handle_); }  // releases the lock

  std::uint64_t size() const override { return size_; }

  std::string readAll() const override {
    std::string bytes(static_cast<std::size_t>(size_), '\0');
    if (!seekTo(handle_, 0)) throw failure(GetLastError());
    std::size_t done = 0;
    while (done < bytes.size()) {
      const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
      DWORD got = 0;
      if (!ReadFile(handle_, bytes.data() + done, chunk, &got, nullptr))
        throw failure(GetLastError());
      if (got == 0) break;
      done += got;
    }
    bytes.resize(done);
    return bytes;
  }

  void writeAt(std::uint64_t offset, const void* bytes, std::size_t count) override {
    const char* data = static_cast<const char*>(bytes);
    if (!seekTo(handle_, offset)) throw writeFailure(GetLastError());
    std::size_t done = 0;
    DWORD code = ERROR_SUCCESS;
    while (done < count) {
      const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(count - done, 1u << 30));
      DWORD put = 0;
      if (!WriteFile(handle_, data + done, chunk, &put, nullptr)) {
        code = GetLastError();
        break;
      }
      if (put == 0) {
        code = ERROR_HANDLE_DISK_FULL;
        break;
      }
      done += put;
    }
    if (done > 0) size_ = std::max(size_, offset + done);
    if (code != ERROR_SUCCESS) throw writeFailure(code);
  }

  void truncate(std::uint64_t size) override {
    if (!seekTo(handle_, size) || !SetEndOfFile(handle_)) throw writeFailure(GetLastError());
    size_ = size;
  }

  void flush() override {
    if (readOnly_) return;  // nothing of ours to put on the disk
    if (!FlushFileBuffers(handle_)) {
      const DWORD code = GetLastError();
      if (code != ERROR_INVALID_FUNCTION && code != ERROR_NOT_SUPPORTED) throw failure(code);
    }
  }

  fs::path spelledPath(const fs::path& opened) const override {
    // The normalized name carries each part as stored on the disk.
    std::wstring name(MAX_PATH, L'\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
      const DWORD length = GetFinalPathNameByHandleW(handle_, name.data(),
                                                     static_cast<DWORD>(name.size()),
                                                     FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
      if (length == 0) return opened;
      if (length < name.size()) {
        name.resize(length);
        const fs::path spelled = fs::path(name).filename();
        if (!asciiEqualNoCase(displayPath(spelled), displayPath(opened.filename()))) return opened;
        return opened.parent_path() / spelled;
      }
      name.assign(length, L'\0');
    }
    return opened;
  }

 private:
  FileIoError writeFailure(DWORD code) const {
    // As a write to a file the POSIX build could only open for reading.
    if (readOnly_ && code == ERROR_ACCESS_DENIED)
      return fileIoError(std::make_error_code(std::errc::bad_file_descriptor));
    return failure(code);
  }

  HANDLE handle_;
  bool readOnly_;  // opened for reading only (the read-only attribute)
  std::uint64_t size_ = 0;  // kept in step with our own writes
};

class WindowsDisk final : public FileSystem {
 public:
  std::unique_ptr<OpenFile> openExisting(const fs::path& file, LockMode mode) override {
    bool readOnly = markedReadOnly(file);
    HANDLE h = readOnly ? INVALID_HANDLE_VALUE
                        : openWaitingOutSharing(file, GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING);
    if (readOnly || (h == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED)) {
      // Read it, as the POSIX build reads a file without write permission;
      // writes then fail as there.
      h = openWaitingOutSharing(file, GENERIC_READ, OPEN_EXISTING);
      readOnly = true;
    }
    if (h == INVALID_HANDLE_VALUE) throw failure(GetLastError());
    lockOrThrow(h, mode);
    return std::make_unique<WindowsFile>(h, readOnly);
  }

  std::unique_ptr<OpenFile> createEmpty(const fs::path& file) override {
    if (markedReadOnly(file)) throw failure(ERROR_ACCESS_DENIED);
    HANDLE h = openWaitingOutSharing(file, GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS);
    if (h == INVALID_HANDLE_VALUE) throw failure(GetLastError());
    lockOrThrow(h, LockMode::Exclusive);
    auto created = std::make_unique<WindowsFile>(h, false);
    created->truncate(0);
    return created;
  }

  void rename(const fs::path& from, const fs::path& to) override {
    // A folder is never renamed onto another (MOVEFILE_REPLACE_EXISTING is
    // for files only), and cannot be renamed while a program (an antivirus)
    // holds a file in it.
    const DWORD attributes = GetFileAttributesW(from.c_str());
    const bool folder =
        attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
    const DWORD flags = (folder ? 0 : MOVEFILE_REPLACE_EXISTING) | MOVEFILE_WRITE_THROUGH;
    retryingSharing([&] { return MoveFileExW(from.c_str(), to.c_str(), flags); }, folder);
  }

  void removeFile(const fs::path& file) override {
    // Windows keeps a file marked read-only.
    if (markedReadOnly(file)) throw failure(ERROR_ACCESS_DENIED);
    retryingSharing([&] { return DeleteFileW(file.c_str()); });
  }

  bool createFolder(const fs::path& folder) override {
    if (CreateDirectoryW(folder.c_str(), nullptr)) return true;
    const DWORD code = GetLastError();
    const DWORD attributes = GetFileAttributesW(folder.c_str());
    if (code == ERROR_ALREADY_EXISTS && attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & FILE_ATTRIBUTE_DIRECTORY))
      return false;
    throw failure(code);
  }

  void removeFolder(const fs::path& folder) override {
    retryingSharing([&] { return RemoveDirectoryW(folder.c_str()); });
  }

  // The renames write through (MOVEFILE_WRITE_THROUGH); a folder itself
  // cannot be flushed on Windows.
  void flushFolder(const fs::path&) noexcept override {}
};

}  // namespace

FileSystem& FileSystem::disk() {
  static WindowsDisk disk;
  return disk;
}

}  // namespace tvi

#endif
