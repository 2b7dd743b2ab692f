#pragma once
// The table engine's access to the file system: one locked file per open
// table, positioned writes, and a case-insensitive name lookup. Everything
// platform-specific of the engine lives behind this header.
//
// Locks are advisory OS locks held for as long as the file is open (flock
// on POSIX, LockFileEx on Windows). They are per open file, so a second
// exclusive open conflicts both with another process and with another
// handle of the same process.
//
// Failures throw FileIoError with a kind and a Spanish description of the
// system's reason; the table turns them into messages naming the table.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace tvi::fileio {

enum class FailureKind { NotFound, Locked, Denied, NoSpace, ReadOnly, Other };

class FileIoError : public std::runtime_error {
 public:
  FileIoError(FailureKind kind, const std::string& reason)
      : std::runtime_error(reason), kind_(kind) {}
  FailureKind kind() const { return kind_; }
  // The system's reason in Spanish ("no queda espacio en el disco").
  std::string reason() const { return what(); }

 private:
  FailureKind kind_;
};

enum class LockMode { Shared, Exclusive };

class LockedFile {
 public:
  LockedFile() = default;
  ~LockedFile();
  LockedFile(LockedFile&& other) noexcept;
  LockedFile& operator=(LockedFile&& other) noexcept;
  LockedFile(const LockedFile&) = delete;
  LockedFile& operator=(const LockedFile&) = delete;

  // Opens an existing file for reading and, where the system allows,
  // writing (a read-only file is opened for reading; writes then fail),
  // and takes the lock without waiting.
  static LockedFile openExisting(const std::filesystem::path& file, LockMode mode);
  // Opens or creates the file, takes an exclusive lock without waiting and
  // empties it.
  static LockedFile createEmpty(const std::filesystem::path& file);

  bool isOpen() const;
  std::uint64_t size() const;
  std::string readAll() const;
  // Writes all of `bytes` at `offset`; throws on any shortfall.
  void writeAt(std::uint64_t offset, const void* bytes, std::size_t count);
  void truncate(std::uint64_t size);
  void close();
  // `opened`, the path this file was opened by, with its last part as the
  // folder spells it (which may differ in letter case on Windows).
  std::filesystem::path spelledPath(const std::filesystem::path& opened) const;

 private:
#ifdef _WIN32
  FileIoError writeFailure(unsigned long code) const;
  void* handle_ = nullptr;
  bool readOnly_ = false;  // opened for reading only (the read-only attribute)
#else
  int fd_ = -1;
#endif
  std::uint64_t size_ = 0;  // kept in step with our own writes
};

// Today's date on the local clock, as dBase headers record it.
struct Date {
  int year = 1970, month = 1, day = 1;
};
Date today();

// Removes a file; the result is not looked at.
void removeQuietly(const std::filesystem::path& file);

// Renames a file or folder, replacing a file at `to` and waiting out a
// moment's sharing violation on Windows; failures are left in `ec` as
// portable std::errc conditions. Replacing tables goes through here so
// that tests can make a rename fail partway.
void rename(const std::filesystem::path& from, const std::filesystem::path& to,
            std::error_code& ec);

// Waits until the file's bytes are on the disk itself, not only in the
// system's cache, so that a power cut after a rename that puts the file in
// place cannot leave it empty. Throws FileIoError when the disk reports a
// failure; a file system that has no such operation is taken as done.
void flushToDisk(const std::filesystem::path& file);
// The same for a folder's entries (the renames done in it), where the
// system keeps them apart (not Windows, whose renames here write through).
// Best effort: the renames it would secure are done already.
void flushFolderToDisk(const std::filesystem::path& folder) noexcept;

// `folder / name` when it exists, else an entry of the folder whose name
// equals `name` without regard to ASCII letter case, else `folder / name`.
std::filesystem::path findNoCase(const std::filesystem::path& folder, const std::string& name);

// The path by which to open `name` of `folder` whatever the case of its
// name: on Windows `folder / name` itself, as the system finds the file in
// any case (LockedFile::spelledPath then gives the folder's spelling); a
// lookup elsewhere (findNoCase).
std::filesystem::path openableNoCase(const std::filesystem::path& folder, const std::string& name);

// Every entry of the folder whose name equals one of `names` without
// regard to ASCII letter case, in the order of `names`. The folder is read
// once, however many names are asked for.
std::vector<std::filesystem::path> findAllNoCase(const std::filesystem::path& folder,
                                                 const std::vector<std::string>& names);

// Counts `bytes` just written to a file outside the engine (the documents
// and Velmaran.ini, replaced whole) against the failures the tests simulate
// below, and throws as a table write would under them; otherwise nothing.
void noteWrittenElsewhere(std::uint64_t bytes);

namespace testing {
// Simulates a full disk: from now on, at most `bytes` more bytes may be
// added to files (bytes written past a file's end); the write that goes
// over writes what fits and fails as on a full disk. Overwriting bytes a
// file already holds is unaffected. std::nullopt lifts the limit.
void setSpaceLeft(std::optional<std::uint64_t> bytes);
// Simulates a read-only disk: every write, truncation and creation fails,
// and removeQuietly() leaves the file where it is.
void setReadOnly(bool readOnly);
// Lets `count` more renames go through; the ones after fail as on a disk
// that has just gone away. std::nullopt lifts the limit.
void setRenamesLeft(std::optional<unsigned> count);
// Called each time the limit above refuses a rename (nothing to lift it).
void onRenameRefused(std::function<void()> hook);
// Makes flushToDisk() fail as on a disk that reports a write error.
void setFlushFails(bool fails);
}  // namespace testing

}  // namespace tvi::fileio
