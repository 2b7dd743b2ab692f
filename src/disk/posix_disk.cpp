// The disk on POSIX systems: files opened with open(2) and locked with
// flock(2), positioned reads and writes, fsync(2) of files and folders.
#ifndef _WIN32

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "disk/file_error.h"
#include "disk/file_system.h"

namespace tvi {

namespace fs = std::filesystem;

namespace {

// Wraps an errno value in the generic category, so FileIoError sees a portable error condition
// rather than a raw number.
FileIoError failure(int code) { return fileIoError(std::error_code(code, std::generic_category())); }

void lockOrThrow(int fd, LockMode mode) {
  // LOCK_NB makes flock fail at once instead of waiting while another descriptor holds a
  // conflicting lock.
  const int op = (mode == LockMode::Exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
  while (::flock(fd, op) != 0) {
    if (errno == EINTR) continue;
    // errno is saved before close(2), which may overwrite it; the descriptor is closed so a caller
    // never receives a half-opened file.
    const int code = errno;
    ::close(fd);
    throw failure(code);  // EWOULDBLOCK: another holder
  }
}

// Waits for fsync(2) on `fd`; a file system without it counts as done.
int syncDescriptor(int fd) {
  int result;
  // EINTR restarts the sync; any other error leaves the loop with errno still set for the checks
  // below.
  while ((result = ::fsync(fd)) != 0 && errno == EINTR) {
  }
  if (result == 0 || errno == EINVAL || errno == ENOTSUP) return 0;
  return errno;
}

class PosixFile final : public OpenFile {
 public:
  PosixFile(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
  ~PosixFile() override { ::close(fd_); }  // releases the lock

  std::uint64_t size() const override { return size_; }

  std::string readAll() const override {
    // The buffer is sized from size_, the length seen at open or after our own writes, so bytes
    // another process appended beyond it are not read.
    std::string bytes(static_cast<std::size_t>(size_), '\0');
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t got =
          ::pread(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
      if (got < 0) {
        if (errno == EINTR) continue;
        throw failure(errno);
      }
      if (got == 0) break;  // the file shrank under us: keep what is there
      done += static_cast<std::size_t>(got);
    }
    bytes.resize(done);
    return bytes;
  }

  void writeAt(std::uint64_t offset, const void* bytes, std::size_t count) override {
    const char* data = static_cast<const char*>(bytes);
    std::size_t done = 0;
    int code = 0;
    while (done < count) {
      // A short write advances done, and offset + done places the remaining bytes right after
      // those already written.
      const ssize_t put = ::pwrite(fd_, data + done, count - done, static_cast<off_t>(offset + done));
      if (put < 0) {
        if (errno == EINTR) continue;
        code = errno;
        break;
      }
      // A write of zero bytes with data left is treated as a full disk rather than retried
      // forever.
      if (put == 0) {
        code = ENOSPC;
        break;
      }
      done += static_cast<std::size_t>(put);
    }
    // size_ counts the bytes that landed even when a later chunk fails: size_ 100, offset 90, 30
    // bytes of which 20 land gives 110.
    if (done > 0) size_ = std::max(size_, offset + done);
    if (code) throw failure(code);
  }

  void truncate(std::uint64_t size) override {
    // ftruncate may lengthen as well as shorten the file; size_ takes the new length either way.
    while (::ftruncate(fd_, static_cast<off_t>(size)) != 0) {
      if (errno == EINTR) continue;
      throw failure(errno);
    }
    size_ = size;
  }

  void flush() override {
    if (const int code = syncDescriptor(fd_)) throw failure(code);
  }

  fs::path spelledPath(const fs::path& opened) const override {
    return opened;  // found by its own spelling
  }

 private:
  int fd_;
  std::uint64_t size_;  // kept in step with our own writes
};

class PosixDisk final : public FileSystem {
 public:
  std::unique_ptr<OpenFile> openExisting(const fs::path& file, LockMode mode) override {
    int fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
    // A refusal of write access falls back to read-only, so the table can still be read and only
    // later writes fail.
    if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM))
      fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw failure(errno);
    struct stat st {};
    // st is zero-initialized, so a failed fstat never reads as a folder, and the error code is
    // taken before close.
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
      const int code = S_ISDIR(st.st_mode) ? EISDIR : errno;
      ::close(fd);
      throw failure(code);
    }
    lockOrThrow(fd, mode);
    return std::make_unique<PosixFile>(fd, static_cast<std::uint64_t>(st.st_size));
  }

  std::unique_ptr<OpenFile> createEmpty(const fs::path& file) override {
    // Without O_TRUNC, an existing file is emptied only after the exclusive lock is held, so a
    // file locked by another holder is refused untouched.
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) throw failure(errno);
    lockOrThrow(fd, LockMode::Exclusive);
    auto created = std::make_unique<PosixFile>(fd, 0);
    created->truncate(0);
    return created;
  }

  void rename(const fs::path& from, const fs::path& to) override {
    if (::rename(from.c_str(), to.c_str()) != 0) throw failure(errno);
  }

  void removeFile(const fs::path& file) override {
    if (::unlink(file.c_str()) != 0) throw failure(errno);
  }

  bool createFolder(const fs::path& folder) override {
    if (::mkdir(folder.c_str(), 0777) == 0) return true;
    const int code = errno;
    struct stat st {};
    // False only when the path already is a folder; an existing plain file of that name throws
    // EEXIST.
    if (code == EEXIST && ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return false;
    throw failure(code);
  }

  void removeFolder(const fs::path& folder) override {
    if (::rmdir(folder.c_str()) != 0) throw failure(errno);
  }

  void flushFolder(const fs::path& folder) noexcept override {
    // Syncing the folder makes renames and creations inside it durable; any failure is ignored, as
    // the method is noexcept.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    syncDescriptor(fd);
    ::close(fd);
  }
};

}  // namespace

FileSystem& FileSystem::disk() {
  // A function-local static: built once on first call, and every caller shares the same disk.
  static PosixDisk disk;
  return disk;
}

}  // namespace tvi

#endif
