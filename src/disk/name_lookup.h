#pragma once
// Files found whatever the letter case of their names, as Velmaran and
// Windows find them: a table may be "asigt.dbf" on a disk that tells the
// two apart.

#include <filesystem>
#include <string>
#include <vector>

namespace tvi {

// Equal but for ASCII letter case.
bool asciiEqualNoCase(const std::string& a, const std::string& b);

// `folder / name` when it exists, else an entry of the folder whose name
// equals `name` without regard to ASCII letter case, else `folder / name`.
std::filesystem::path findNoCase(const std::filesystem::path& folder, const std::string& name);

// The path by which to open `name` of `folder` whatever the case of its
// name: on Windows `folder / name` itself, as the system finds the file in
// any case (OpenFile::spelledPath then gives the folder's spelling); a
// lookup elsewhere (findNoCase).
std::filesystem::path openableNoCase(const std::filesystem::path& folder, const std::string& name);

// Every entry of the folder whose name equals one of `names` without
// regard to ASCII letter case, in the order of `names`. The folder is read
// once, however many names are asked for.
std::vector<std::filesystem::path> findAllNoCase(const std::filesystem::path& folder,
                                                 const std::vector<std::string>& names);

}  // namespace tvi
