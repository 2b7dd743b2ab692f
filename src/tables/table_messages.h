#pragma once
// The Spanish messages the table engine, the catalogue, the import and the
// restore share, so that a table is named the same way in every failure.

#include <filesystem>
#include <string>
#include <string_view>

namespace tvi {

// What a failure that leaves the tables folder as it was adds to its
// message: the staging of an import and of a restore make it true.
inline constexpr const char* kNoTableChanged = "No se ha modificado ninguna tabla.";

}  // namespace tvi

namespace tvi::dbf {

// "La tabla NAME (FILE)", the subject of a message about a file.
std::string tableLabel(const std::string& tableName, const std::filesystem::path& file);
// Another program holds the table.
std::string lockedMessage(const std::string& tableName);
// A write failed for the system's `reason`; says what to free or check.
std::string writeFailureMessage(const std::string& tableName, const std::filesystem::path& file,
                                const std::string& reason);

// A text that is not a number of the kind a field or a read needs.
std::string integerError(std::string_view text);
std::string floatError(std::string_view text);
std::string logicalError(std::string_view text);

}  // namespace tvi::dbf
