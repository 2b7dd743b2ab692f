#include "disk/atomic_file.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <streambuf>
#include <string>
#include <vector>

#include "common/error.h"
#include "common/path_text.h"
#include "disk/file_error.h"
#include "disk/file_system.h"

namespace tvi {

namespace fs = std::filesystem;

namespace {

// What a person can do about a write that failed, after its reason.
constexpr const char* kCheckFolder =
    " Compruebe que la carpeta admite escritura y que queda espacio en el disco, y vuelva a "
    "intentarlo.";

// ".<target's name>.tmp": the temporary files of a target begin so, then
// carry digits and dashes.
fs::path temporaryPrefix(const fs::path& target) {
  // Built on the native form so a name outside the ANSI code page works
  // on Windows too.
  fs::path prefix = ".";
  prefix += target.filename().native();
  prefix += ".tmp";
  return prefix;
}

fs::path temporaryBeside(const fs::path& folder, const fs::path& target) {
  static std::atomic<unsigned> counter{0};
  const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  for (;;) {
    fs::path name = temporaryPrefix(target);
    name += std::to_string(stamp) + "-" + std::to_string(counter++);
    const fs::path candidate = folder / name;
    std::error_code ec;
    if (!fs::exists(candidate, ec)) return candidate;
  }
}

// Removes the temporary files of `target` that no process is writing: a
// writer holds its file locked until it renames it.
void removeAbandonedTemporaries(const fs::path& folder, const fs::path& target) {
  const fs::path::string_type prefix = temporaryPrefix(target).native();
  std::vector<fs::path> abandoned;
  std::error_code ec;
  for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator();
       it.increment(ec)) {
    const fs::path::string_type name = it->path().filename().native();
    if (name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0 &&
        std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                    [](auto c) { return (c >= '0' && c <= '9') || c == '-'; }))
      abandoned.push_back(it->path());
  }
  for (const fs::path& file : abandoned) {
    try {
      fileSystem().openExisting(file, LockMode::Exclusive).reset();
    } catch (const FileIoError&) {
      continue;  // being written, or not ours to judge
    }
    removeQuietly(file);
  }
}

// Removes the temporary file unless the rename consumed it.
class TemporaryFile {
 public:
  explicit TemporaryFile(fs::path path) : path_(std::move(path)) {}
  ~TemporaryFile() {
    if (!path_.empty()) removeQuietly(path_);
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  const fs::path& path() const { return path_; }
  void release() { path_.clear(); }

 private:
  fs::path path_;
};

// A stream's bytes into an open file, from its start. A failed write stops
// the stream (its badbit) and is thrown again by finish().
class FileStreamBuffer : public std::streambuf {
 public:
  explicit FileStreamBuffer(OpenFile& file) : file_(file), buffer_(1 << 16) {
    setp(buffer_.data(), buffer_.data() + buffer_.size());
  }
  void finish() {
    drain();
    if (failure_) std::rethrow_exception(failure_);
  }

 protected:
  int_type overflow(int_type c) override {
    if (!drain()) return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(c);
      pbump(1);
    }
    return traits_type::not_eof(c);
  }
  int sync() override { return drain() ? 0 : -1; }

 private:
  bool drain() {
    if (failure_) return false;
    const auto count = static_cast<std::size_t>(pptr() - pbase());
    try {
      file_.writeAt(written_, pbase(), count);
    } catch (...) {
      failure_ = std::current_exception();
      return false;
    }
    written_ += count;
    setp(buffer_.data(), buffer_.data() + buffer_.size());
    return true;
  }

  OpenFile& file_;
  std::vector<char> buffer_;
  std::uint64_t written_ = 0;
  std::exception_ptr failure_;
};

[[noreturn]] void failToWrite(const fs::path& target, const std::string& reason,
                              const char* advice = kCheckFolder) {
  throw Error("No se puede escribir el archivo " + displayPath(target) + ": " + reason + "." + advice);
}

// The target's status once it is known that a new file may take its place.
fs::file_status replaceableStatus(const fs::path& target) {
  std::error_code ec;
  const fs::file_status status = fs::status(target, ec);
  if (fs::exists(status)) {
    if (fs::is_directory(status))
      failToWrite(target, "es una carpeta", " Elija otro nombre o quite esa carpeta.");
    // A rename would replace a read-only file; the profile functions and
    // any user who set the flag expect it to stay untouched.
    if ((status.permissions() & fs::perms::owner_write) == fs::perms::none)
      failToWrite(target, "el archivo es de solo lectura",
                  " Quite la marca de solo lectura del archivo y vuelva a intentarlo.");
  }
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  if (!fs::is_directory(folder, ec))
    failToWrite(target, "no existe la carpeta " + displayPath(folder),
                " Compruebe la ruta y vuelva a intentarlo.");
  return status;
}

void replaceWith(const fs::path& target, const std::function<void(OpenFile&)>& write) {
  const auto fail = [&](const std::string& reason) { failToWrite(target, reason); };
  const fs::file_status status = replaceableStatus(target);
  const bool existed = fs::exists(status);
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  std::error_code ec;

  removeAbandonedTemporaries(folder, target);
  TemporaryFile temp(temporaryBeside(folder, target));
  try {
    {
      const auto out = fileSystem().createEmpty(temp.path());
      write(*out);
      if (existed) fs::permissions(temp.path(), status.permissions(), ec);
      // On the disk before it takes the target's place: after a power cut
      // the target is the earlier file or the new one, never an empty one.
      out->flush();
    }
    fileSystem().rename(temp.path(), target);
  } catch (const FileIoError& e) {
    fail(e.reason());
  }
  temp.release();
  fileSystem().flushFolder(folder);
}

}  // namespace

void checkReplaceable(const fs::path& target) {
  replaceableStatus(target);
  // The folder takes a new file: a temporary one is made, then removed.
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  TemporaryFile temp(temporaryBeside(folder, target));
  try {
    fileSystem().createEmpty(temp.path()).reset();
  } catch (const FileIoError& e) {
    failToWrite(target, e.reason());
  }
}

void replaceFileAtomically(const fs::path& target, const std::function<void(std::ostream&)>& write) {
  replaceWith(target, [&](OpenFile& file) {
    FileStreamBuffer buffer(file);
    std::ostream out(&buffer);
    write(out);
    buffer.finish();
  });
}

void replaceFileAtomically(const fs::path& target, std::string_view bytes) {
  replaceWith(target, [&](OpenFile& file) { file.writeAt(0, bytes.data(), bytes.size()); });
}

}  // namespace tvi
