// tvi-stop-after N LOG ARGUMENTS...
//
// The command line (transvelmar ARGUMENTS...) on a disk that ends the
// process at once right after its Nth change, with no unwinding and nothing
// flushed, as a power cut or End task would (0: never). Each change is
// written to LOG as it happens, one line "N kind path", before the next
// begins: creating, writing, truncating or removing a file, a rename,
// creating or removing a folder. Ended so, the exit status is kStopped.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <csignal>
#include <unistd.h>
#endif

#include "cli/cli.h"
#include "common/console.h"
#include "common/path_text.h"
#include "disk/file_system.h"
#include "support/stop_after.h"

namespace fs = std::filesystem;

namespace {

class StoppingDisk;

// A file of the stopping disk: its writes are changes.
class StoppingFile final : public tvi::OpenFile {
 public:
  StoppingFile(StoppingDisk& disk, std::unique_ptr<tvi::OpenFile> real, fs::path path)
      : disk_(disk), real_(std::move(real)), path_(std::move(path)) {}
  std::uint64_t size() const override { return real_->size(); }
  std::string readAll() const override { return real_->readAll(); }
  void writeAt(std::uint64_t offset, const void* bytes, std::size_t count) override;
  void truncate(std::uint64_t size) override;
  void flush() override { real_->flush(); }
  fs::path spelledPath(const fs::path& opened) const override { return real_->spelledPath(opened); }

 private:
  StoppingDisk& disk_;
  std::unique_ptr<tvi::OpenFile> real_;
  fs::path path_;
};

class StoppingDisk final : public tvi::FileSystemWrapper {
 public:
  StoppingDisk(unsigned long stopAt, std::FILE* log)
      : FileSystemWrapper(tvi::FileSystem::disk()), stopAt_(stopAt), log_(log) {}

  void changed(const char* kind, const fs::path& path) {
    ++count_;
    if (log_) {
      std::fprintf(log_, "%lu %s %s\n", count_, kind, tvi::displayPath(path).c_str());
      std::fflush(log_);
    }
    if (count_ == stopAt_) stopNow();
  }

  std::unique_ptr<tvi::OpenFile> openExisting(const fs::path& file, tvi::LockMode mode) override {
    return std::make_unique<StoppingFile>(*this, target().openExisting(file, mode), file);
  }
  std::unique_ptr<tvi::OpenFile> createEmpty(const fs::path& file) override {
    auto created = std::make_unique<StoppingFile>(*this, target().createEmpty(file), file);
    changed("crear", file);
    return created;
  }
  void rename(const fs::path& from, const fs::path& to) override {
    target().rename(from, to);
    changed("mover", from);
  }
  void removeFile(const fs::path& file) override {
    target().removeFile(file);
    changed("borrar", file);
  }
  bool createFolder(const fs::path& folder) override {
    const bool created = target().createFolder(folder);
    if (created) changed("carpeta", folder);
    return created;
  }
  void removeFolder(const fs::path& folder) override {
    target().removeFolder(folder);
    changed("quitar-carpeta", folder);
  }

 private:
  [[noreturn]] static void stopNow() {
#ifdef _WIN32
    TerminateProcess(GetCurrentProcess(), tvitest::kStopped);
#else
    kill(getpid(), SIGKILL);
#endif
    std::abort();
  }

  unsigned long stopAt_, count_ = 0;
  std::FILE* log_;
};

void StoppingFile::writeAt(std::uint64_t offset, const void* bytes, std::size_t count) {
  real_->writeAt(offset, bytes, count);
  disk_.changed("escribir", path_);
}

void StoppingFile::truncate(std::uint64_t size) {
  real_->truncate(size);
  disk_.changed("truncar", path_);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args = tvi::utf8Arguments(argc, argv);
  if (args.size() < 2) return 2;
  const unsigned long stopAt = std::stoul(args[0]);
  std::FILE* log = nullptr;
  if (!args[1].empty()) {
#ifdef _WIN32
    log = _wfopen(tvi::utf8Path(args[1]).c_str(), L"ab");
#else
    log = std::fopen(args[1].c_str(), "ab");
#endif
  }
  StoppingDisk disk(stopAt, log);
  tvi::ScopedFileSystem inPlace(disk);
  args.erase(args.begin(), args.begin() + 2);
  return tvi::cli::run(args, tvi::consoleOut(), tvi::consoleErr());
}
