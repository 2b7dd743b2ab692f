#pragma once
// Folders of the program's own for work in progress: the new tables of an
// import, a rehearsal's scratch tables.

#include <filesystem>
#include <string>

namespace tvi {

// Creates a folder inside `parent` (which must exist) named `prefix` and a
// random number, one no other run holds. Throws FileIoError: the system's
// reason, or that the name exists when every name tried was taken.
std::filesystem::path createFreshFolder(const std::filesystem::path& parent,
                                        const std::string& prefix);

}  // namespace tvi
