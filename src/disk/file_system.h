#pragma once
// The file system every file of the program goes through: the tables, the
// documents and Velmaran.ini written, the staging of an import, the kept
// sets and their manifests. It is an interface, as a storage engine's
// environment is: the program works on the disk, and a test puts in its
// place one that fails as a full or read-only disk does, that refuses a
// rename partway or stops the process after a given change. The program
// never asks which one it has.
//
// Every change to the disk goes through here: creating, writing and
// removing files and folders, renames and flushes; so does opening a file,
// whose lock is the system's. Reading a folder's entries or a file's
// status goes to std::filesystem directly: nothing a test simulates
// concerns it.
//
// Failures throw FileIoError (disk/file_error.h): a kind and the system's
// reason in Spanish; the caller names the file and says what to do.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace tvi {

enum class LockMode { Shared, Exclusive };

// An open file with its lock, both released when the object goes. Locks
// are the system's advisory locks (flock on POSIX; on Windows LockFileEx
// on one byte far past any file's end, where it never gets in the way of
// reading). They are per open file: a second exclusive open conflicts with
// another process and with another OpenFile of this one alike.
class OpenFile {
 public:
  OpenFile() = default;
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  virtual ~OpenFile() = default;

  virtual std::uint64_t size() const = 0;
  virtual std::string readAll() const = 0;
  // Writes all of `count` bytes at `offset`; on any shortfall throws,
  // what fitted written.
  virtual void writeAt(std::uint64_t offset, const void* bytes, std::size_t count) = 0;
  virtual void truncate(std::uint64_t size) = 0;
  // Returns once the file's bytes are on the disk itself, not only in the
  // system's cache (a file system with no such operation counts as done).
  virtual void flush() = 0;
  // `opened`, the path this file was opened by, with its last part as the
  // folder spells it (which may differ in letter case on Windows).
  virtual std::filesystem::path spelledPath(const std::filesystem::path& opened) const = 0;
};

class FileSystem {
 public:
  FileSystem() = default;
  FileSystem(const FileSystem&) = delete;
  FileSystem& operator=(const FileSystem&) = delete;
  virtual ~FileSystem() = default;

  // The disk itself: the system's files, locks and flushes.
  static FileSystem& disk();

  // Opens an existing file for reading and, where the system allows,
  // writing (a read-only file is opened for reading; writes then fail), and
  // takes the lock without waiting (another holder: FileFailure::Locked).
  virtual std::unique_ptr<OpenFile> openExisting(const std::filesystem::path& file,
                                                 LockMode mode) = 0;
  // Opens or creates the file, takes an exclusive lock without waiting and
  // empties it.
  virtual std::unique_ptr<OpenFile> createEmpty(const std::filesystem::path& file) = 0;
  // Renames a file or folder, replacing a file at `to`; on the disk before
  // it returns where the system can say so (MoveFileExW with
  // MOVEFILE_WRITE_THROUGH on Windows). Another program holding the file
  // for a moment (an antivirus scanning it) is waited out.
  virtual void rename(const std::filesystem::path& from, const std::filesystem::path& to) = 0;
  virtual void removeFile(const std::filesystem::path& file) = 0;
  // Creates the folder; false when it exists already.
  virtual bool createFolder(const std::filesystem::path& folder) = 0;
  // Removes an empty folder.
  virtual void removeFolder(const std::filesystem::path& folder) = 0;
  // Puts the folder's entries (the renames and removals done in it) on the
  // disk, where the system keeps them apart from the files (not Windows,
  // whose renames here write through). Best effort: what it would secure
  // is done already.
  virtual void flushFolder(const std::filesystem::path& folder) noexcept = 0;
};

// Hands every call on to another file system: a test overrides the few it
// changes, as a storage engine's environment wrapper does.
class FileSystemWrapper : public FileSystem {
 public:
  explicit FileSystemWrapper(FileSystem& target) : target_(target) {}
  FileSystem& target() const { return target_; }

  std::unique_ptr<OpenFile> openExisting(const std::filesystem::path& file,
                                         LockMode mode) override {
    return target_.openExisting(file, mode);
  }
  std::unique_ptr<OpenFile> createEmpty(const std::filesystem::path& file) override {
    return target_.createEmpty(file);
  }
  void rename(const std::filesystem::path& from, const std::filesystem::path& to) override {
    target_.rename(from, to);
  }
  void removeFile(const std::filesystem::path& file) override { target_.removeFile(file); }
  bool createFolder(const std::filesystem::path& folder) override {
    return target_.createFolder(folder);
  }
  void removeFolder(const std::filesystem::path& folder) override { target_.removeFolder(folder); }
  void flushFolder(const std::filesystem::path& folder) noexcept override {
    target_.flushFolder(folder);
  }

 private:
  FileSystem& target_;
};

// The file system the program works on: the disk, unless a ScopedFileSystem
// has put another in its place.
FileSystem& fileSystem();

// Puts `replacement` in the disk's place for the life of the object (the
// tests' faulty disks); the one before comes back after.
class ScopedFileSystem {
 public:
  explicit ScopedFileSystem(FileSystem& replacement);
  ~ScopedFileSystem();
  ScopedFileSystem(const ScopedFileSystem&) = delete;
  ScopedFileSystem& operator=(const ScopedFileSystem&) = delete;

 private:
  FileSystem* previous_;
};

#ifdef _WIN32
// How long the disk waits out another program that holds a file for a
// moment (an antivirus scanning a file just written, a backup or indexing
// service reading it) before it reports the file in use.
inline constexpr unsigned kSharingWaitMilliseconds = 2000;
#endif

// What the callers build on the few operations above, through fileSystem().

// Puts the file's bytes on the disk itself (opens it, flushes, closes).
void flushFile(const std::filesystem::path& file);
// Writes `bytes` as the whole of `file`, flushed to the disk, replacing
// what it held (not atomically: for a file nobody reads until it is done).
void writeFileDurably(const std::filesystem::path& file, std::string_view bytes);
// The whole of an existing file, read under a shared lock.
std::string readFileLocked(const std::filesystem::path& file);
// Creates the folder and any of its parents missing.
void createFolders(const std::filesystem::path& folder);
// Removes the folder with everything it holds; nothing when it is not
// there. Throws on the first entry that cannot go, the rest left.
void removeTree(const std::filesystem::path& folder);
// Removes a file if it can; the result is not looked at (a read-only disk,
// or a file Windows keeps because it is marked read-only, stays).
void removeQuietly(const std::filesystem::path& file) noexcept;

}  // namespace tvi
