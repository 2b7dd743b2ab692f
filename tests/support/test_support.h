#pragma once
// Helpers shared by the tests: scratch folders and small file utilities.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tvitest {

// A fresh empty folder under the system's temporary folder, removed when
// the object goes away.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

std::string readFile(const std::filesystem::path& file);
// The names in a folder as it spells them (UTF-8), sorted: what a file
// system that ignores case still tells apart.
std::vector<std::string> entryNames(const std::filesystem::path& folder);
void writeFile(const std::filesystem::path& file, const std::string& bytes);

// What a folder holds, by path relative to it ('/' between names): a file
// with its bytes, a folder as "<carpeta>". treeContents goes down into
// every sub-folder; folderContents stays at the folder's own entries.
using FileTree = std::map<std::string, std::string>;
FileTree treeContents(const std::filesystem::path& folder);
FileTree folderContents(const std::filesystem::path& folder);
// The paths whose bytes differ between two trees, those only in `after`
// marked "+", for a readable failure.
std::string treeDifferences(const FileTree& before, const FileTree& after);

// Sets an environment variable (none: removes it) for the life of the
// object; a change of TZ reaches the C library's clock at once.
class EnvironmentVariable {
 public:
  EnvironmentVariable(const char* name, const char* value);
  ~EnvironmentVariable();
  EnvironmentVariable(const EnvironmentVariable&) = delete;
  EnvironmentVariable& operator=(const EnvironmentVariable&) = delete;

 private:
  void set(const char* value);
  const char* name_;
  std::optional<std::string> old_;
};

// Another program holding a table open (exclusively or shared) for the
// life of the object: a child process, so that the locks are those of two
// processes (on Windows the program tvi-hold-table beside the test).
// Throws when the child cannot open the table.
class TableHolder {
 public:
  TableHolder(const std::filesystem::path& folder, const std::string& name, bool exclusive);
  ~TableHolder();
  TableHolder(const TableHolder&) = delete;
  TableHolder& operator=(const TableHolder&) = delete;

 private:
  void finish();  // lets the child go and waits for it
#ifdef _WIN32
  void* process_ = nullptr;
  void* release_ = nullptr;  // the child's standard input: closing it lets it go
#else
  int pid_ = -1;
  int release_ = -1;
#endif
};

// The project's source folder (for examples/ and fixtures).
std::filesystem::path sourceDir();

}  // namespace tvitest
