/*
 * Provides the table code with locked files and the disk operations around them, on Windows and
 * POSIX alike. LockedFile owns one handle or descriptor with a shared or exclusive lock taken as
 * it is opened or created. It keeps the file's size current through writeAt and truncate, reads
 * the whole file with readAll, and releases lock and handle in close or its destructor. Failures
 * become a FileIoError with a FailureKind and a Spanish message from systemFailure. Free functions
 * flush, rename, remove and find files by case-insensitive name, and process-wide settings,
 * changed only through the testing functions, can make the disk look full, read-only, short of
 * renames or failing to flush, for every caller at once.
 */
#include "tables/file_io.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <system_error>

#include "common/os_files.h"
#include "common/path_text.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "common/local_time.h"

namespace tvi::fileio {

namespace {

// When set, the number of bytes the disk may still grow by; writeAt and noteWrittenElsewhere draw
// it down and fail with NoSpace past it. nullopt, the initial value, means no limit.
std::optional<std::uint64_t> g_spaceLeft;
// When true, every writing operation fails as it would on a read-only disk (creating, truncating,
// writing, renaming), and removeQuietly leaves files alone.
bool g_readOnly = false;
// When set, how many renames may still succeed; at zero each rename fails with io_error and calls
// g_onRenameRefused if one is set.
std::optional<unsigned> g_renamesLeft;
std::function<void()> g_onRenameRefused;
// When true, flushToDisk fails before it touches the file.
bool g_flushFails = false;

FileIoError readOnlyDisk() {
  return FileIoError(FailureKind::ReadOnly, "el disco es de solo lectura");
}

// Only ASCII letters are folded; other bytes, such as those of a UTF-8 'Ñ', must match exactly, so
// "TABLA.DBF" equals "tabla.dbf" but "ÑU" and "ñu" differ.
bool asciiEqualNoCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
           return lower(x) == lower(y);
         });
}

#ifdef _WIN32

// Sorts Windows error codes into the kinds the caller acts on, with one message per group; any
// unlisted code keeps its number in the message.
FileIoError systemFailure(DWORD code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
      return FileIoError(FailureKind::NotFound, "no existe el archivo o la carpeta");
    case ERROR_ACCESS_DENIED:
      return FileIoError(FailureKind::Denied, "no hay permiso de acceso");
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_USER_MAPPED_FILE:
      return FileIoError(FailureKind::Locked, "el archivo está en uso");
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return FileIoError(FailureKind::NoSpace, "no queda espacio en el disco");
    case ERROR_WRITE_PROTECT:
      return FileIoError(FailureKind::ReadOnly, "el disco es de solo lectura");
    case ERROR_CRC:
    case ERROR_READ_FAULT:
    case ERROR_WRITE_FAULT:
    case ERROR_GEN_FAILURE:
    case ERROR_IO_DEVICE:
      return FileIoError(FailureKind::Other, "error de entrada/salida del disco");
    case ERROR_NOT_READY:
    case ERROR_DEV_NOT_EXIST:
    case ERROR_NETNAME_DELETED:
    case ERROR_UNEXP_NET_ERR:
      return FileIoError(FailureKind::Other, "el disco o la unidad de red no está disponible");
    case ERROR_TOO_MANY_OPEN_FILES:
      return FileIoError(FailureKind::Other, "hay demasiados archivos abiertos");
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
      return FileIoError(FailureKind::Other, "el nombre del archivo no es válido");
    default:
      // The system's own words would come in its language, not always ours.
      return FileIoError(FailureKind::Other, "error del sistema " + std::to_string(code));
  }
}

// The read-only attribute, looked at by us too, as Windows itself does:
// Wine run as root (the tests) would otherwise let the file be written.
bool markedReadOnly(const std::filesystem::path& file) {
  const DWORD attributes = GetFileAttributesW(file.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) &&
         !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Opens the file, waiting out another program that holds it for a moment
// (an antivirus scanning a table just written).
HANDLE openWaitingOutSharing(const std::filesystem::path& file, DWORD access, DWORD disposition) {
  // Sharing everything means this open never blocks another program's own open; exclusion between
  // users of a table comes from the lock taken afterwards.
  const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  unsigned attempt = 0;
  for (;;) {
    HANDLE h = CreateFileW(file.c_str(), access, share, nullptr, disposition,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) return h;
    const DWORD code = GetLastError();
    // waitOutSharing decides from the error and the attempt count whether to try again. Once it
    // gives up, the open's own error is set back, so the caller's GetLastError reads that error
    // and not whatever happened during the wait.
    if (waitOutSharing(code, attempt)) continue;
    SetLastError(code);
    return h;
  }
}

// Windows byte-range locks are mandatory, so the lock sits on one byte far
// past any table's end, where it never gets in the way of reading.
constexpr DWORD kLockOffsetHigh = 0x40000000;

// On failure the handle is closed before throwing, so callers that have not yet wrapped it in a
// LockedFile leak nothing. A lock held elsewhere fails at once, without waiting, and is reported
// as Locked.
void lockOrThrow(HANDLE h, LockMode mode) {
  OVERLAPPED ov{};
  ov.Offset = 0;
  // An OffsetHigh of 0x40000000 with Offset 0 puts the locked byte at 2^62.
  ov.OffsetHigh = kLockOffsetHigh;
  DWORD flags = LOCKFILE_FAIL_IMMEDIATELY;
  if (mode == LockMode::Exclusive) flags |= LOCKFILE_EXCLUSIVE_LOCK;
  if (!LockFileEx(h, flags, 0, 1, 0, &ov)) {
    DWORD code = GetLastError();
    CloseHandle(h);
    if (code == ERROR_LOCK_VIOLATION || code == ERROR_IO_PENDING)
      throw FileIoError(FailureKind::Locked, "el archivo está en uso");
    throw systemFailure(code);
  }
}

#else

// EBADF comes from writing through a descriptor opened only for reading, which openExisting falls
// back to, so it is reported as ReadOnly.
FileIoError systemFailure(int code) {
  switch (code) {
    case ENOENT:
    case ENOTDIR:
      return FileIoError(FailureKind::NotFound, "no existe el archivo o la carpeta");
    case EACCES:
    case EPERM:
      return FileIoError(FailureKind::Denied, "no hay permiso de acceso");
    case EROFS:
      return FileIoError(FailureKind::ReadOnly, "el disco es de solo lectura");
    case EBADF:
      return FileIoError(FailureKind::ReadOnly, "el archivo solo se pudo abrir para lectura");
    case ENOSPC:
      return FileIoError(FailureKind::NoSpace, "no queda espacio en el disco");
#ifdef EDQUOT
    case EDQUOT:
      return FileIoError(FailureKind::NoSpace, "se ha agotado la cuota de disco");
#endif
    case EIO:
      return FileIoError(FailureKind::Other, "error de entrada/salida del disco");
    case EISDIR:
      return FileIoError(FailureKind::Other, "es una carpeta, no un archivo");
    case EMFILE:
    case ENFILE:
      return FileIoError(FailureKind::Other, "hay demasiados archivos abiertos");
    case EWOULDBLOCK:
      return FileIoError(FailureKind::Locked, "el archivo está en uso");
    default:
      // The C library's words are English: the number is what a technician
      // can look up.
      return FileIoError(FailureKind::Other, "error del sistema " + std::to_string(code));
  }
}

// flock takes the whole file, shared or exclusive, without waiting. An interrupted call is
// retried; any other failure closes the descriptor before throwing, since the caller has not yet
// handed it to a LockedFile.
void lockOrThrow(int fd, LockMode mode) {
  int op = (mode == LockMode::Exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
  while (::flock(fd, op) != 0) {
    if (errno == EINTR) continue;
    int code = errno;
    ::close(fd);
    if (code == EWOULDBLOCK) throw FileIoError(FailureKind::Locked, "el archivo está en uso");
    throw systemFailure(code);
  }
}

#endif

}  // namespace

LockedFile::~LockedFile() { close(); }

LockedFile::LockedFile(LockedFile&& other) noexcept { *this = std::move(other); }

// Takes over the handle and size after closing whatever this object held. The source is left
// closed with size 0, so its destructor releases nothing.
LockedFile& LockedFile::operator=(LockedFile&& other) noexcept {
  if (this != &other) {
    close();
#ifdef _WIN32
    handle_ = other.handle_;
    other.handle_ = nullptr;
    readOnly_ = other.readOnly_;
#else
    fd_ = other.fd_;
    other.fd_ = -1;
#endif
    size_ = other.size_;
    other.size_ = 0;
  }
  return *this;
}

#ifdef _WIN32

// The read-only attribute skips the read-write attempt, and a read-write open refused with access
// denied is retried for reading only. Either way readOnly_ is set, and later writes fail as
// ReadOnly through writeFailure.
LockedFile LockedFile::openExisting(const std::filesystem::path& file, LockMode mode) {
  bool readOnly = markedReadOnly(file);
  HANDLE h = readOnly ? INVALID_HANDLE_VALUE
                      : openWaitingOutSharing(file, GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING);
  if (readOnly || (h == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED)) {
    // Read it, as the POSIX build reads a file without write permission;
    // writes then fail as there.
    h = openWaitingOutSharing(file, GENERIC_READ, OPEN_EXISTING);
    readOnly = true;
  }
  if (h == INVALID_HANDLE_VALUE) throw systemFailure(GetLastError());
  // The size is read only after the lock is held.
  lockOrThrow(h, mode);
  LockedFile result;
  result.handle_ = h;
  result.readOnly_ = readOnly;
  LARGE_INTEGER size{};
  GetFileSizeEx(h, &size);
  result.size_ = static_cast<std::uint64_t>(size.QuadPart);
  return result;
}

// OPEN_ALWAYS opens an existing file without truncating it; the contents are cut to zero only once
// the exclusive lock is held, so a file locked by another program makes lockOrThrow throw with its
// data intact.
LockedFile LockedFile::createEmpty(const std::filesystem::path& file) {
  if (g_readOnly) throw readOnlyDisk();
  if (markedReadOnly(file)) throw systemFailure(ERROR_ACCESS_DENIED);
  HANDLE h = openWaitingOutSharing(file, GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS);
  if (h == INVALID_HANDLE_VALUE) throw systemFailure(GetLastError());
  lockOrThrow(h, LockMode::Exclusive);
  LockedFile result;
  result.handle_ = h;
  result.truncate(0);
  return result;
}

bool LockedFile::isOpen() const { return handle_ != nullptr; }

FileIoError LockedFile::writeFailure(unsigned long code) const {
  // As a write to a file the POSIX build could only open for reading.
  if (readOnly_ && code == ERROR_ACCESS_DENIED)
    return FileIoError(FailureKind::ReadOnly, "el archivo solo se pudo abrir para lectura");
  return systemFailure(code);
}

// Reads and writes go to the file pointer, set first, rather than through
// an OVERLAPPED offset: on a handle opened for synchronous access both do
// the same, and Wine (the tests, the benchmark) takes its slow path for the
// latter, fifty times the cost. Nothing else moves a LockedFile's pointer.
namespace {
// Sets the file pointer that the next ReadFile or WriteFile uses; it returns false on failure,
// with the reason in GetLastError.
bool seekTo(void* handle, std::uint64_t offset) {
  LARGE_INTEGER at{};
  at.QuadPart = static_cast<LONGLONG>(offset);
  return SetFilePointerEx(static_cast<HANDLE>(handle), at, nullptr, FILE_BEGIN);
}
}  // namespace

// Allocates size_ bytes and reads from offset 0 in chunks of at most 2^30 bytes, since ReadFile
// takes a DWORD count; if the file ends early, the result is cut to what was read.
std::string LockedFile::readAll() const {
  std::string bytes(static_cast<std::size_t>(size_), '\0');
  if (!seekTo(handle_, 0)) throw systemFailure(GetLastError());
  std::size_t done = 0;
  while (done < bytes.size()) {
    DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
    DWORD got = 0;
    if (!ReadFile(static_cast<HANDLE>(handle_), bytes.data() + done, chunk, &got, nullptr))
      throw systemFailure(GetLastError());
    if (got == 0) break;
    done += got;
  }
  bytes.resize(done);
  return bytes;
}

// Moves the pointer to the new end and cuts or extends the file there; size_ changes only on
// success.
void LockedFile::truncate(std::uint64_t size) {
  if (g_readOnly) throw readOnlyDisk();
  LARGE_INTEGER pos{};
  pos.QuadPart = static_cast<LONGLONG>(size);
  if (!SetFilePointerEx(static_cast<HANDLE>(handle_), pos, nullptr, FILE_BEGIN) ||
      !SetEndOfFile(static_cast<HANDLE>(handle_)))
    throw writeFailure(GetLastError());
  size_ = size;
}

// Asks Windows for the final normalized path and keeps its last part, the name as the disk spells
// it: a file opened as C:\d\CLIENTES.DBF and stored as Clientes.dbf gives C:\d\Clientes.dbf, with
// the folder part kept as given. Any failure, or a final name that differs beyond ASCII case,
// gives back the opened path.
std::filesystem::path LockedFile::spelledPath(const std::filesystem::path& opened) const {
  // The normalized name carries each part as stored on the disk.
  std::wstring name(MAX_PATH, L'\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    const DWORD length = GetFinalPathNameByHandleW(static_cast<HANDLE>(handle_), name.data(),
                                                   static_cast<DWORD>(name.size()),
                                                   FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0) return opened;
    // A result below the buffer size is the length written. Otherwise it is the size needed,
    // terminator included, and the loop retries once with a buffer of that size.
    if (length < name.size()) {
      name.resize(length);
      const std::filesystem::path spelled = std::filesystem::path(name).filename();
      if (!asciiEqualNoCase(displayPath(spelled), displayPath(opened.filename()))) return opened;
      return opened.parent_path() / spelled;
    }
    name.assign(length, L'\0');
  }
  return opened;
}

void LockedFile::close() {
  if (handle_) {
    CloseHandle(static_cast<HANDLE>(handle_));  // releases the lock
    handle_ = nullptr;
  }
}

namespace {
// Writes from offset in chunks of at most 2^30 bytes and returns how many were written. A failure,
// or a write of nothing, stops it with the code in failure, and a zero-byte write counts as a full
// disk.
std::size_t rawWrite(void* handle, std::uint64_t offset, const char* bytes, std::size_t count,
                     unsigned long& failure) {
  if (!seekTo(handle, offset)) {
    failure = GetLastError();
    return 0;
  }
  std::size_t done = 0;
  while (done < count) {
    DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(count - done, 1u << 30));
    DWORD put = 0;
    if (!WriteFile(static_cast<HANDLE>(handle), bytes + done, chunk, &put, nullptr)) {
      failure = GetLastError();
      return done;
    }
    if (put == 0) {
      failure = ERROR_HANDLE_DISK_FULL;
      return done;
    }
    done += put;
  }
  return done;
}
}  // namespace

#else

// A read-write open refused for permission or a read-only file system falls back to reading only;
// writes then fail with EBADF, which is reported as ReadOnly.
LockedFile LockedFile::openExisting(const std::filesystem::path& file, LockMode mode) {
  int fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM))
    fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw systemFailure(errno);
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    int code = errno;
    ::close(fd);
    throw systemFailure(code);
  }
  // A directory is refused with EISDIR before any lock is taken.
  if (S_ISDIR(st.st_mode)) {
    ::close(fd);
    throw systemFailure(EISDIR);
  }
  lockOrThrow(fd, mode);
  LockedFile result;
  result.fd_ = fd;
  result.size_ = static_cast<std::uint64_t>(st.st_size);
  return result;
}

// O_CREAT without O_TRUNC keeps an existing file whole until the exclusive lock is held; the 0666
// mode is narrowed by the process umask.
LockedFile LockedFile::createEmpty(const std::filesystem::path& file) {
  if (g_readOnly) throw readOnlyDisk();
  int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) throw systemFailure(errno);
  lockOrThrow(fd, LockMode::Exclusive);
  LockedFile result;
  result.fd_ = fd;
  result.truncate(0);
  return result;
}

bool LockedFile::isOpen() const { return fd_ >= 0; }

// pread reads at explicit offsets without moving the descriptor's position, retrying when
// interrupted.
std::string LockedFile::readAll() const {
  std::string bytes(static_cast<std::size_t>(size_), '\0');
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t got = ::pread(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (got < 0) {
      if (errno == EINTR) continue;
      throw systemFailure(errno);
    }
    if (got == 0) break;  // the file shrank under us: keep what is there
    done += static_cast<std::size_t>(got);
  }
  bytes.resize(done);
  return bytes;
}

void LockedFile::truncate(std::uint64_t size) {
  if (g_readOnly) throw readOnlyDisk();
  while (::ftruncate(fd_, static_cast<off_t>(size)) != 0) {
    if (errno == EINTR) continue;
    throw systemFailure(errno);
  }
  size_ = size;
}

std::filesystem::path LockedFile::spelledPath(const std::filesystem::path& opened) const {
  return opened;  // found by its own spelling
}

void LockedFile::close() {
  if (fd_ >= 0) {
    ::close(fd_);  // releases the lock
    fd_ = -1;
  }
}

namespace {
// Each pwrite goes to offset+done and is retried when interrupted; a zero-byte write stops the
// loop as ENOSPC, and the count written so far comes back with the code in failure.
std::size_t rawWrite(int fd, std::uint64_t offset, const char* bytes, std::size_t count,
                     int& failure) {
  std::size_t done = 0;
  while (done < count) {
    ssize_t put = ::pwrite(fd, bytes + done, count - done, static_cast<off_t>(offset + done));
    if (put < 0) {
      if (errno == EINTR) continue;
      failure = errno;
      return done;
    }
    if (put == 0) {
      failure = ENOSPC;
      return done;
    }
    done += static_cast<std::size_t>(put);
  }
  return done;
}
}  // namespace

#endif

std::uint64_t LockedFile::size() const { return size_; }

// When a space budget is set, only growth past the current end is charged: with size_ 100 and a
// budget of 4, 20 bytes at offset 90 grow the file by 110 - 100 = 10. That is 6 too many, so 14
// bytes are written, ending at 104; size_ becomes 104, the budget 0, and NoSpace is thrown. A gap
// before an offset past the end is not charged: 10 bytes at 200 cost 10.
void LockedFile::writeAt(std::uint64_t offset, const void* bytes, std::size_t count) {
  if (g_readOnly) throw readOnlyDisk();
  const char* data = static_cast<const char*>(bytes);
  std::size_t allowed = count;
  bool overBudget = false;
  if (g_spaceLeft) {
    std::uint64_t end = offset + count;
    std::uint64_t growth = end > size_ ? end - std::max(size_, offset) : 0;
    if (growth > *g_spaceLeft) {
      overBudget = true;
      std::uint64_t cut = growth - *g_spaceLeft;
      allowed = cut >= count ? 0 : count - static_cast<std::size_t>(cut);
    }
  }
#ifdef _WIN32
  unsigned long failure = 0;
  std::size_t done = rawWrite(handle_, offset, data, allowed, failure);
#else
  int failure = 0;
  std::size_t done = rawWrite(fd_, offset, data, allowed, failure);
#endif
  // A real write failure is thrown first, and the budget's NoSpace only after every allowed byte
  // has gone in; either way the bytes already written stay, and size_ and the budget count them.
  bool ok = done == allowed;
  if (done > 0) {
    std::uint64_t end = offset + done;
    if (g_spaceLeft && end > size_) {
      std::uint64_t growth = end - std::max(size_, offset);
      *g_spaceLeft -= std::min(growth, *g_spaceLeft);
    }
    size_ = std::max(size_, end);
  }
#ifdef _WIN32
  if (!ok) throw writeFailure(failure);
#else
  if (!ok) throw systemFailure(failure);
#endif
  if (overBudget) throw FileIoError(FailureKind::NoSpace, "no queda espacio en el disco");
}

// The local calendar date from localNow, with tm's year counted from 1900 and its zero-based month
// corrected.
Date today() {
  const std::tm local = localNow();
  return Date{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

// Errors from the removal are ignored, a missing file included.
void removeQuietly(const std::filesystem::path& file) {
  if (g_readOnly) return;  // a read-only disk keeps its files, as the real one does
#ifdef _WIN32
  if (markedReadOnly(file)) return;  // Windows keeps a file marked read-only
#endif
  std::error_code ec;
  std::filesystem::remove(file, ec);
}

// Opens the file by path on its own and flushes its data to the device. A file system that cannot
// flush (ERROR_INVALID_FUNCTION, ERROR_NOT_SUPPORTED, EINVAL, ENOTSUP) counts as flushed; any
// other failure throws.
void flushToDisk(const std::filesystem::path& file) {
  if (g_flushFails) throw FileIoError(FailureKind::Other, "error de entrada/salida del disco");
#ifdef _WIN32
  // FlushFileBuffers needs a handle that may write.
  HANDLE h = openWaitingOutSharing(file, GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING);
  if (h == INVALID_HANDLE_VALUE) throw systemFailure(GetLastError());
  const bool flushed = FlushFileBuffers(h);
  const DWORD code = flushed ? ERROR_SUCCESS : GetLastError();
  CloseHandle(h);
  if (!flushed && code != ERROR_INVALID_FUNCTION && code != ERROR_NOT_SUPPORTED)
    throw systemFailure(code);
#else
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw systemFailure(errno);
  int result;
  while ((result = ::fsync(fd)) != 0 && errno == EINTR) {
  }
  const int code = result == 0 ? 0 : errno;
  ::close(fd);
  if (result != 0 && code != EINVAL && code != ENOTSUP) throw systemFailure(code);
#endif
}

// Syncs the folder itself so that a new or renamed entry reaches the disk. On Windows nothing is
// done, and every failure is ignored.
void flushFolderToDisk(const std::filesystem::path& folder) noexcept {
#ifndef _WIN32
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  while (::fsync(fd) != 0 && errno == EINTR) {
  }
  ::close(fd);
#else
  (void)folder;
#endif
}

// Reports through ec rather than throwing. The test settings may refuse the rename first; the move
// itself is moveReplacing's.
void rename(const std::filesystem::path& from, const std::filesystem::path& to,
            std::error_code& ec) {
  if (g_readOnly) {
    ec = std::make_error_code(std::errc::read_only_file_system);
    return;
  }
  if (g_renamesLeft) {
    if (*g_renamesLeft == 0) {
      if (g_onRenameRefused) g_onRenameRefused();
      ec = std::make_error_code(std::errc::io_error);
      return;
    }
    --*g_renamesLeft;
  }
  moveReplacing(from, to, ec);
}

std::filesystem::path findNoCase(const std::filesystem::path& folder, const std::string& name) {
  std::error_code ec;
  std::filesystem::path exact = folder / utf8Path(name);
#ifdef _WIN32
  // Windows finds the file whatever the case of `name` and answers with the
  // name as the folder spells it, which is what messages show: one lookup,
  // where reading the whole folder would cost as much as a table's write.
  if (name.find_first_of("*?<>\"") == std::string::npos) {
    // Reached only for names without wildcard or reserved characters, which FindFirstFileExW would
    // take as a pattern; those go straight to the folder scan.
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileExW(exact.c_str(), FindExInfoBasic, &found,
                                           FindExSearchNameMatch, nullptr, 0);
    // Nothing found: the path is returned as asked for, with no folder scan.
    if (search == INVALID_HANDLE_VALUE) return exact;
    FindClose(search);
    std::filesystem::path spelled = folder / found.cFileName;
    // The match is kept only if it differs from name in ASCII case alone; otherwise the folder
    // scan decides.
    if (asciiEqualNoCase(displayPath(spelled.filename()), name)) return spelled;
  }
#else
  // The exact spelling is tried first, then the folder is scanned. The first entry matching in
  // ASCII case wins, in the folder's order; if none does, the exact path comes back even though it
  // does not exist, and an unreadable folder ends the scan.
  if (std::filesystem::exists(exact, ec)) return exact;
#endif
  for (auto it = std::filesystem::directory_iterator(folder, ec);
       !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    if (asciiEqualNoCase(displayPath(it->path().filename()), name)) return it->path();
  }
  return exact;
}

// On Windows any spelling opens the file, so no lookup is needed; elsewhere the spelling must be
// found.
std::filesystem::path openableNoCase(const std::filesystem::path& folder, const std::string& name) {
#ifdef _WIN32
  return folder / utf8Path(name);
#else
  return findNoCase(folder, name);
#endif
}

// Reads the folder once, then collects matches name by name: results follow the order of names, a
// name matching several entries yields all of them, and a name found nowhere yields nothing.
std::vector<std::filesystem::path> findAllNoCase(const std::filesystem::path& folder,
                                                 const std::vector<std::string>& names) {
  std::vector<std::filesystem::path> entries;
  std::error_code ec;
  for (auto it = std::filesystem::directory_iterator(folder, ec);
       !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
    entries.push_back(it->path());
  std::vector<std::filesystem::path> found;
  for (const std::string& name : names)
    for (const std::filesystem::path& entry : entries)
      if (asciiEqualNoCase(displayPath(entry.filename()), name)) found.push_back(entry);
  return found;
}

// Charges the budget for bytes written by other means; past it, the budget drops to 0 and NoSpace
// is thrown.
void noteWrittenElsewhere(std::uint64_t bytes) {
  if (g_readOnly) throw readOnlyDisk();
  if (!g_spaceLeft) return;
  if (bytes > *g_spaceLeft) {
    *g_spaceLeft = 0;
    throw FileIoError(FailureKind::NoSpace, "no queda espacio en el disco");
  }
  *g_spaceLeft -= bytes;
}

namespace testing {
// Each test setting replaces one of the process-wide values above for every later call, until it
// is set again.
void setSpaceLeft(std::optional<std::uint64_t> bytes) { g_spaceLeft = bytes; }
void setReadOnly(bool readOnly) { g_readOnly = readOnly; }
void setRenamesLeft(std::optional<unsigned> count) { g_renamesLeft = count; }
void onRenameRefused(std::function<void()> hook) { g_onRenameRefused = std::move(hook); }
void setFlushFails(bool fails) { g_flushFails = fails; }
}  // namespace testing

}  // namespace tvi::fileio
