#pragma once
// A folder of the program's own for work in progress (the new tables of an
// import, a rehearsal's scratch tables), named after a prefix and a random
// number so that no other run takes it, and removed with what it holds when
// the object goes. While it lives it holds a file inside locked: a process
// stopped at once (a power cut, End task) leaves its folder behind, and a
// later run tells such a folder, whose lock nobody holds, from one another
// run is still working in.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "disk/file_system.h"

namespace tvi {

class WorkFolder {
 public:
  // Creates it inside `parent`, which must exist. Throws FileIoError.
  WorkFolder(const std::filesystem::path& parent, const std::string& prefix);
  // Removes it and whatever it still holds (unless kept); what cannot go
  // stays, for the next run to find abandoned.
  ~WorkFolder();
  WorkFolder(const WorkFolder&) = delete;
  WorkFolder& operator=(const WorkFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

  // Leaves the folder and what it holds for the next run, which finds it
  // abandoned once this object goes: what is inside must not be lost.
  void keep() { kept_ = true; }

  // The folders of `parent` named with `prefix` that no run holds, left
  // behind by a process that stopped at once (or by a version of the
  // program that did not lock them).
  static std::vector<std::filesystem::path> abandoned(const std::filesystem::path& parent,
                                                      const std::string& prefix);
  // Removes them, as far as it can.
  static void removeAbandoned(const std::filesystem::path& parent, const std::string& prefix) noexcept;

 private:
  std::filesystem::path path_;
  std::unique_ptr<OpenFile> lock_;
  bool kept_ = false;
};

}  // namespace tvi
