/*
 * Implements the shared test helpers: scratch folders, whole-file reads and writes, snapshots of
 * folder trees and their differences, scoped environment variables, and helper processes. The
 * helper processes take one of two platform branches. On Windows, CreateProcessW starts the
 * programs beside the test, passing std handles or pipes. Elsewhere, fork is used:
 * runStoppingAfter execs tvi-stop-after, while TableHolder's child opens the table itself.
 * TableHolder reads one byte from the child ('y' when the table opened). finish then closes the
 * release channel so that the child's blocking read ends, and waits for the child.
 */
#include "support/test_support.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "common/path_text.h"
#include "support/stop_after.h"
#include "tables/table.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace tvitest {

TempDir::TempDir() {
  std::random_device rd;
  std::mt19937_64 gen(rd());
  auto base = std::filesystem::temp_directory_path();
  // create_directory returns false when the random name already exists, so a clash only costs
  // another try; after 100 clashes it gives up.
  for (int attempt = 0; attempt < 100; ++attempt) {
    auto candidate = base / ("tvi-test-" + std::to_string(gen()));
    if (std::filesystem::create_directory(candidate)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir() {
  // Every call below uses the error_code overloads, so the destructor never throws; a failure just
  // leaves files behind.
  std::error_code ec;
  // Restore write permission first: some tests make folders read-only.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
  }
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(path_, ec);
}

std::string readFile(const std::filesystem::path& file) {
  // Binary mode, so the bytes come back with no newline translation.
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + file.string());
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void writeFile(const std::filesystem::path& file, const std::string& bytes) {
  // Truncates an existing file, so it ends up holding exactly these bytes.
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("cannot write " + file.string());
  out << bytes;
}

namespace {

// The iterator type picks how deep to go. Keys are relative and generic, e.g. folder/a/b.txt gives
// "a/b.txt". Every entry that is not a regular file is stored as "<carpeta>".
template <class Iterator>
FileTree contents(const std::filesystem::path& folder) {
  FileTree files;
  for (const auto& entry : Iterator(folder))
    files[std::filesystem::relative(entry.path(), folder).generic_string()] =
        entry.is_regular_file() ? readFile(entry.path()) : "<carpeta>";
  return files;
}

}  // namespace

FileTree treeContents(const std::filesystem::path& folder) {
  return contents<std::filesystem::recursive_directory_iterator>(folder);
}

FileTree folderContents(const std::filesystem::path& folder) {
  return contents<std::filesystem::directory_iterator>(folder);
}

// Example: before {a:"1", b:"2", d:"4"} and after {a:"1", b:"3", c:"x"} give " b d +c". A changed
// path and a path missing from after are both listed without a mark.
std::string treeDifferences(const FileTree& before, const FileTree& after) {
  std::string out;
  for (const auto& [path, bytes] : before)
    if (!after.count(path) || after.at(path) != bytes) out += " " + path;
  for (const auto& [path, bytes] : after)
    if (!before.count(path)) out += " +" + path;
  return out;
}

EnvironmentVariable::EnvironmentVariable(const char* name, const char* value) : name_(name) {
  // The old value is kept only when the variable was set, so the destructor can tell "restore"
  // from "remove".
  if (const char* old = std::getenv(name)) old_ = old;
  set(value);
}

EnvironmentVariable::~EnvironmentVariable() { set(old_ ? old_->c_str() : nullptr); }

void EnvironmentVariable::set(const char* value) {
#ifdef _WIN32
  // An empty value, which _putenv_s takes as removing the variable.
  _putenv_s(name_, value ? value : "");
  _tzset();
#else
  if (value)
    setenv(name_, value, 1);
  else
    unsetenv(name_);
  // tzset rereads TZ after every change, so time conversions follow it at once.
  tzset();
#endif
}

std::vector<std::string> entryNames(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(tvi::displayPath(entry.path().filename()));
  // Sorted by bytes of the UTF-8 names, giving a fixed order whatever order the folder lists them
  // in.
  std::sort(names.begin(), names.end());
  return names;
}

#ifdef _WIN32

namespace {

// A helper program built beside the test programs.
std::filesystem::path besideTests(const wchar_t* program) {
  std::wstring self(MAX_PATH, L'\0');
  // The buffer is cut to the length the call reports, leaving only the path.
  self.resize(GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size())));
  return std::filesystem::path(self).parent_path() / program;
}

// One argument of a command line as the C runtime splits it again.
std::wstring quoted(const std::wstring& argument) {
  std::wstring out = L"\"";
  std::size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    out.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    out += c;
  }
  out.append(2 * backslashes, L'\\');
  return out + L"\"";
}

// Starts a helper program. Wine, on a loaded machine, now and then
// refuses to start a process that starts at once on the next try: a few
// tries, then a failure with the system's code.
PROCESS_INFORMATION startHelper(const std::filesystem::path& helper, std::wstring command,
                                STARTUPINFOW& startup) {
  PROCESS_INFORMATION child{};
  DWORD error = 0;
  for (int attempt = 0; attempt < 5; ++attempt) {
    // Handle inheritance is on, so the std handles set in startup reach the child.
    if (CreateProcessW(helper.c_str(), command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                       &startup, &child))
      return child;
    error = GetLastError();
    Sleep(200);
  }
  throw std::runtime_error("cannot start " + helper.filename().string() + " (system error " +
                           std::to_string(error) + ")");
}

}  // namespace

int runStoppingAfter(unsigned long stopAt, const std::filesystem::path& log,
                     const std::vector<std::string>& arguments) {
  const std::filesystem::path helper = besideTests(L"tvi-stop-after.exe");
  std::wstring command = quoted(helper.native()) + L" " + std::to_wstring(stopAt) + L" " +
                         quoted(log.native());
  for (const std::string& a : arguments) command += L" " + quoted(tvi::utf8Path(a).native());
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  // The NUL device, made inheritable, serves as the child's input and both outputs, so the helper
  // reads nothing and its output is dropped.
  HANDLE nothing = CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               &inherit, OPEN_EXISTING, 0, nullptr);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = startup.hStdOutput = startup.hStdError = nothing;
  PROCESS_INFORMATION child{};
  try {
    child = startHelper(helper, command, startup);
  } catch (...) {
    // The handle is closed on both paths, whether or not the helper started.
    CloseHandle(nothing);
    throw;
  }
  CloseHandle(nothing);
  CloseHandle(child.hThread);
  WaitForSingleObject(child.hProcess, INFINITE);
  DWORD status = 0;
  // A process ended by TerminateProcess reports the code it was given, which is kStopped.
  GetExitCodeProcess(child.hProcess, &status);
  CloseHandle(child.hProcess);
  return static_cast<int>(status);
}

TableHolder::TableHolder(const std::filesystem::path& folder, const std::string& name,
                         bool exclusive) {
  const std::filesystem::path helper = besideTests(L"tvi-hold-table.exe");
  std::wstring command = L"\"" + helper.native() + L"\" \"" + folder.native() + L"\" " +
                         tvi::utf8Path(name).native() + (exclusive ? L" exclusive" : L" shared");

  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  // Two pipes: the answer pipe carries the child's one byte out on its stdout, and the release
  // pipe feeds its stdin.
  HANDLE answerRead, answerWrite, releaseRead, releaseWrite;
  if (!CreatePipe(&answerRead, &answerWrite, &inherit, 0)) throw std::runtime_error("CreatePipe");
  if (!CreatePipe(&releaseRead, &releaseWrite, &inherit, 0)) throw std::runtime_error("CreatePipe");
  // The parent's own ends are made non-inheritable. Otherwise the child would hold a copy of
  // releaseWrite, and closing the parent's copy would never end its stdin.
  SetHandleInformation(answerRead, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(releaseWrite, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = releaseRead;
  startup.hStdOutput = answerWrite;
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION child{};
  try {
    child = startHelper(helper, command, startup);
  } catch (...) {
    for (HANDLE h : {releaseRead, answerWrite, answerRead, releaseWrite}) CloseHandle(h);
    throw;
  }
  CloseHandle(releaseRead);
  // Closing the child's ends here lets ReadFile return if the child exits without writing; answer
  // then stays 0 and counts as a refusal.
  CloseHandle(answerWrite);
  char answer = 0;
  DWORD got = 0;
  ReadFile(answerRead, &answer, 1, &got, nullptr);
  CloseHandle(answerRead);
  CloseHandle(child.hThread);
  process_ = child.hProcess;
  release_ = releaseWrite;
  if (answer != 'y') {
    finish();
    throw std::runtime_error("the other process could not open the table");
  }
}

TableHolder::~TableHolder() { finish(); }

void TableHolder::finish() {
  if (release_) CloseHandle(static_cast<HANDLE>(release_));
  release_ = nullptr;
  if (process_) {
    // Waits at most 30 seconds for the child before closing its handle.
    WaitForSingleObject(static_cast<HANDLE>(process_), 30000);
    CloseHandle(static_cast<HANDLE>(process_));
  }
  process_ = nullptr;
}

#else

int runStoppingAfter(unsigned long stopAt, const std::filesystem::path& log,
                     const std::vector<std::string>& arguments) {
  const std::string helper =
      std::filesystem::read_symlink("/proc/self/exe").parent_path() / "tvi-stop-after";
  std::vector<std::string> all = {helper, std::to_string(stopAt), log.string()};
  all.insert(all.end(), arguments.begin(), arguments.end());
  const pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork");
  if (child == 0) {
    // In the child, /dev/null takes stdin, stdout and stderr, and the helper is exec'd; 127 is the
    // exit status when execv fails.
    const int nothing = open("/dev/null", O_RDWR);
    for (int fd : {0, 1, 2}) dup2(nothing, fd);
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(helper.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  // Turns a signal into 128 + its number, as a shell does: SIGKILL, 9, gives 137, which is
  // kStopped.
  return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}

TableHolder::TableHolder(const std::filesystem::path& folder, const std::string& name,
                         bool exclusive) {
  int ready[2], release[2];
  if (pipe(ready) != 0) throw std::runtime_error("pipe");
  if (pipe(release) != 0) {
    close(ready[0]);
    close(ready[1]);
    throw std::runtime_error("pipe");
  }
  pid_ = fork();
  // In the child, _exit ends the process without running the static destructors or atexit handlers
  // copied from the test process.
  if (pid_ == 0) {
    close(ready[0]);
    close(release[1]);  // else the end of the parent's pipe never comes
    char c = 'y';
    tvi::Table t(folder, name, exclusive);  // held open until the parent says
    try {
      t.open();
    } catch (...) {
      c = 'n';
    }
    if (write(ready[1], &c, 1) != 1) _exit(2);
    // Blocks until the parent closes its end (read returns 0) or the read fails.
    while (read(release[0], &c, 1) > 0) {
    }
    _exit(0);
  }
  close(ready[1]);
  close(release[0]);
  release_ = release[1];
  char c = 0;
  // The pid_ > 0 check covers a failed fork. Then finish only closes release_; a child that ends
  // before writing makes read return 0 and also counts as a refusal.
  const bool opened = pid_ > 0 && read(ready[0], &c, 1) == 1 && c == 'y';
  close(ready[0]);
  if (!opened) {
    finish();
    throw std::runtime_error("the other process could not open the table");
  }
}

TableHolder::~TableHolder() { finish(); }

void TableHolder::finish() {
  if (release_ >= 0) close(release_);  // the child reads the end and goes
  // Resetting both fields makes a second call to finish do nothing.
  release_ = -1;
  if (pid_ > 0) {
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  pid_ = -1;
}

#endif

// The folder comes from the compile-time definition TVI_SOURCE_DIR.
std::filesystem::path sourceDir() { return TVI_SOURCE_DIR; }

}  // namespace tvitest
