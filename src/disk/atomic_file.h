#pragma once
// Files replaced whole or not at all: the bytes go to a temporary file in
// the target's folder, flushed to the disk, which is then renamed over the
// target. A failure removes the temporary file and leaves an earlier target
// as it was; a temporary file that a process stopped at once left behind
// (a power cut, End task) is removed by the next replacement of the same
// target.
//
// Used for the documents the export writes and for Velmaran.ini.

#include <filesystem>
#include <functional>
#include <ostream>
#include <string_view>

namespace tvi {

// Writes the target through `write`, which fills the stream. Throws Error
// (Spanish, naming the target) when the file cannot be written, also when
// the target exists and is read-only.
void replaceFileAtomically(const std::filesystem::path& target,
                           const std::function<void(std::ostream&)>& write);
void replaceFileAtomically(const std::filesystem::path& target, std::string_view bytes);

// Throws the Error replaceFileAtomically would throw before writing a byte
// (the target is a folder or read-only, its folder is missing or takes no
// new file); changes nothing.
void checkReplaceable(const std::filesystem::path& target);

}  // namespace tvi
