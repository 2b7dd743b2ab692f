/*
 * Gives the entry point its arguments, the executable's folder and its output streams, in one form
 * for each platform. On Windows the arguments come from the process's UTF-16 command line. Output
 * goes through ConsoleBuffer, a 4096-byte streambuf that, when it fills, sends only whole UTF-8
 * characters and keeps the leading bytes of a split one for the next write. It writes to a console
 * as UTF-16 with WriteConsoleW and to a redirected handle as raw bytes with WriteFile. Each stream
 * is a function-local static, flushed when it is destroyed at exit; elsewhere argv, std::cout and
 * std::cerr serve.
 */
#include "common/console.h"

#include "common/path_text.h"

#include <iostream>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <memory>
#include <streambuf>
#endif

namespace tvi {

#ifdef _WIN32

namespace {

// Length of the longest prefix of `bytes` that ends on a UTF-8 character
// boundary, so that a character split between two writes is sent whole.
std::size_t wholeCharacters(const char* bytes, std::size_t size) {
  // Counts continuation bytes (10xxxxxx) back from the end, at most four. Example: bytes ending C3
  // A9 ("é") give back 1, lead C3 and expected 2, and 2 is not less than 2, so every byte is sent;
  // a buffer ending in a lone C3 gives back 0 and expected 2, so that C3 is held back.
  std::size_t back = 0;
  while (back < size && back < 4 &&
         (static_cast<unsigned char>(bytes[size - 1 - back]) & 0xC0) == 0x80)
    ++back;
  if (back == size) return size;  // no lead byte at all: nothing to wait for
  const auto lead = static_cast<unsigned char>(bytes[size - 1 - back]);
  std::size_t expected = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  return back + 1 < expected ? size - 1 - back : size;
}

class ConsoleBuffer : public std::streambuf {
 public:
  // GetConsoleMode fails on a file or a pipe, so console_ stays false and the bytes go out
  // unconverted.
  explicit ConsoleBuffer(DWORD which) : handle_(GetStdHandle(which)) {
    DWORD mode = 0;
    console_ = handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE &&
               GetConsoleMode(handle_, &mode) != 0;
    // The put area is the whole buffer; overflow runs when it is full or when asked to flush.
    setp(buffer_, buffer_ + sizeof buffer_);
  }
  ~ConsoleBuffer() override { sync(); }

 protected:
  // Sends the whole characters and then stores c in the freed space. At most three held bytes stay
  // at the front, so there is always room for c.
  int_type overflow(int_type c) override {
    if (!flushWhole()) return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(c);
      pbump(1);
    }
    return traits_type::not_eof(c);
  }

  // Sends everything pending, including a split character, because the stream is being flushed or
  // destroyed.
  int sync() override {
    const std::size_t pending = static_cast<std::size_t>(pptr() - pbase());
    if (!send(pbase(), pending)) return -1;
    setp(buffer_, buffer_ + sizeof buffer_);
    return 0;
  }

 private:
  // Sends the whole characters and keeps the start of a split one.
  bool flushWhole() {
    const std::size_t pending = static_cast<std::size_t>(pptr() - pbase());
    const std::size_t whole = wholeCharacters(pbase(), pending);
    if (!send(pbase(), whole)) return false;
    const std::size_t rest = pending - whole;
    // Moves the held bytes to the front of the buffer one by one, which stays correct when source
    // and destination overlap.
    for (std::size_t i = 0; i < rest; ++i) buffer_[i] = pbase()[whole + i];
    setp(buffer_, buffer_ + sizeof buffer_);
    // The put pointer resumes just after the held bytes.
    pbump(static_cast<int>(rest));
    return true;
  }

  bool send(const char* bytes, std::size_t size) {
    if (size == 0) return true;
    // Without a standard handle the output is dropped but reported as written, so the stream does
    // not go bad.
    if (handle_ == nullptr || handle_ == INVALID_HANDLE_VALUE) return true;  // no console at all
    if (!console_) return writeBytes(bytes, size);
    const std::wstring wide = utf16Text(std::string_view(bytes, size));
    const wchar_t* at = wide.data();
    std::size_t left = wide.size();
    while (left > 0) {
      DWORD written = 0;
      // Writes at most 8192 UTF-16 units per call and advances by what was written. A failed call
      // or one that wrote nothing returns false, and overflow or sync then report the error.
      const DWORD chunk = static_cast<DWORD>(left < 8192 ? left : 8192);
      if (!WriteConsoleW(handle_, at, chunk, &written, nullptr) || written == 0) return false;
      at += written;
      left -= written;
    }
    return true;
  }

  bool writeBytes(const char* bytes, std::size_t size) {
    while (size > 0) {
      DWORD written = 0;
      // Writes raw bytes in pieces of at most 1 MiB, with the same advance and failure rule as the
      // console path.
      const DWORD chunk = static_cast<DWORD>(size < (1u << 20) ? size : (1u << 20));
      if (!WriteFile(handle_, bytes, chunk, &written, nullptr) || written == 0) return false;
      bytes += written;
      size -= written;
    }
    return true;
  }

  HANDLE handle_;
  bool console_ = false;
  char buffer_[4096];
};

// buffer is declared before stream, so it is built before the stream takes its address and
// destroyed after the stream's final flush; its own destructor then syncs what remains.
struct ConsoleStream {
  explicit ConsoleStream(DWORD which) : buffer(which), stream(&buffer) {}
  ~ConsoleStream() { stream.flush(); }
  ConsoleBuffer buffer;
  std::ostream stream;
};

}  // namespace

// Ignores argc and argv and reparses the process's UTF-16 command line. Entry 0, the program, is
// skipped to match the other platform. A failed parse gives an empty list.
std::vector<std::string> utf8Arguments(int, char**) {
  std::vector<std::string> args;
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return args;
  for (int i = 1; i < count; ++i) args.push_back(utf8Text(wide[i]));
  LocalFree(wide);
  return args;
}

std::filesystem::path executableFolder() {
  // A filled buffer means the path may be truncated, so the loop doubles the buffer and asks
  // again.
  std::wstring name(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
    if (n < name.size()) {
      name.resize(n);
      break;
    }
    name.resize(name.size() * 2);  // a path longer than MAX_PATH
  }
  return std::filesystem::path(name).parent_path();
}

std::ostream& consoleOut() {
  static ConsoleStream out(STD_OUTPUT_HANDLE);
  return out.stream;
}

std::ostream& consoleErr() {
  static ConsoleStream err(STD_ERROR_HANDLE);
  // Unit-buffered, so each message is sent as soon as it is written.
  err.stream.setf(std::ios::unitbuf);
  return err.stream;
}

#else

std::vector<std::string> utf8Arguments(int argc, char** argv) {
  // Skips argv[0] when there is one; argc 0 gives an empty list.
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

std::filesystem::path executableFolder() {
  std::error_code ec;
  // /proc/self/exe links to the executable. If the link can't be read, the current folder is used
  // instead.
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::current_path(ec) : self.parent_path();
}

std::ostream& consoleOut() { return std::cout; }
std::ostream& consoleErr() { return std::cerr; }

#endif

}  // namespace tvi
