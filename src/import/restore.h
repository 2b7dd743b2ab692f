#pragma once
// Putting a kept set back (transvelmar restore): every file is read and
// checked against the manifest before anything is replaced; then the live
// tables are replaced together through the import's staging, all or
// nothing, and the tables replaced are kept as a set of their own, so that
// a restore can be undone in turn.

#include <filesystem>
#include <optional>

#include "import/kept_sets.h"

namespace tvi {

// Puts `set` back in the tables folder. Returns the set that keeps the
// tables replaced (none when there were none). Throws Error naming the set.
std::optional<std::filesystem::path> restoreKeptSet(const std::filesystem::path& tablesFolder,
                                                    const KeptSet& set);

}  // namespace tvi
