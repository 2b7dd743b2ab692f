#include "import/kept_sets.h"

#include <algorithm>
#include <cstdio>
#include <system_error>
#include <utility>

#include "common/error.h"
#include "common/sha256.h"
#include "common/text.h"
#include "disk/file_error.h"
#include "disk/file_system.h"
#include "import/staging.h"
#include "tables/catalogue.h"

namespace fs = std::filesystem;

namespace tvi {

namespace {

std::string text(const fs::path& p) { return displayPath(p); }

std::string stamp(const std::tm& t, const char* format) {
  char out[64];
  std::snprintf(out, sizeof out, format, t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour,
                t.tm_min, t.tm_sec);
  return out;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The order of a set's name, "2026-12-13_09-15-04" or "...-04-2": the time,
// then the number of the set within its second (1 when it has none).
// Nothing for a name that no set has.
std::optional<std::pair<std::string, unsigned long>> setOrder(const std::string& name) {
  static constexpr char kPattern[] = "dddd-dd-dd_dd-dd-dd";
  constexpr std::size_t kLength = sizeof kPattern - 1;
  if (name.size() < kLength) return std::nullopt;
  for (std::size_t i = 0; i < kLength; ++i)
    if (kPattern[i] == 'd' ? !isDigit(name[i]) : name[i] != kPattern[i]) return std::nullopt;
  if (name.size() == kLength) return std::make_pair(name, 1ul);
  const std::string rest = name.substr(kLength);
  if (rest.size() < 2 || rest.size() > 6 || rest[0] != '-' ||
      !std::all_of(rest.begin() + 1, rest.end(), isDigit))
    return std::nullopt;
  return std::make_pair(name.substr(0, kLength), std::stoul(rest.substr(1)));
}

// The folders of the kept sets, newest first.
std::vector<fs::path> setFolders(const fs::path& keptFolder) {
  std::vector<std::pair<std::pair<std::string, unsigned long>, fs::path>> found;
  std::error_code ec;
  for (auto it = fs::directory_iterator(keptFolder, ec); !ec && it != fs::directory_iterator();
       it.increment(ec)) {
    std::error_code typeError;
    if (!it->is_directory(typeError)) continue;
    if (auto order = setOrder(displayPath(it->path().filename())))
      found.emplace_back(std::move(*order), it->path());
  }
  std::sort(found.begin(), found.end(),
            [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<fs::path> folders;
  for (auto& f : found) folders.push_back(std::move(f.second));
  return folders;
}

std::string folderName(const fs::path& folder) { return displayPath(folder.filename()); }

// A kept file's name must be one of the seven tables' .DBF or .MDX, in any
// case: a manifest cannot send a restore anywhere else.
std::optional<TableId> tableOfFile(const std::string& name) {
  for (TableId id : importedTables())
    for (const char* ext : {".DBF", ".MDX"})
      if (ansiEqualNoCase(name, std::string(tableDef(id).name) + ext)) return id;
  return std::nullopt;
}

bool isIndex(const std::string& name) {
  return name.size() > 4 && ansiEqualNoCase(name.substr(name.size() - 4), ".MDX");
}

// "la tabla ASIGT" for a data file, "el índice PROFT.MDX" for an index.
std::string fileNoun(const std::string& name) {
  if (isIndex(name)) return "el índice " + name;
  const auto id = tableOfFile(name);
  return std::string("la tabla ") + (id ? tableDef(*id).name : name.c_str());
}

// A value as one manifest line holds it: a line break (which a template
// code may carry) would end the line.
std::string oneLine(std::string value) {
  std::replace(value.begin(), value.end(), '\n', ' ');
  std::replace(value.begin(), value.end(), '\r', ' ');
  return value;
}

bool isHex64(const std::string& s) {
  return s.size() == 64 && std::all_of(s.begin(), s.end(), [](char c) {
           return isDigit(c) || (c >= 'a' && c <= 'f');
         });
}

// Reads the manifest into `set`; a fault goes to set.damage.
void readManifest(KeptSet& set) {
  std::string bytes;
  try {
    bytes = readFileLocked(set.folder / kManifestName);
  } catch (const FileIoError& e) {
    set.damage = e.kind() == FileFailure::NotFound
                     ? std::string("falta su manifiesto (") + kManifestName + ")"
                     : "no se puede leer su manifiesto: " + e.reason();
    return;
  }
  std::size_t lineNumber = 0, at = 0;
  while (at < bytes.size()) {
    std::size_t end = bytes.find('\n', at);
    if (end == std::string::npos) end = bytes.size();
    std::string line = bytes.substr(at, end - at);
    at = end + 1;
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    const auto eq = line.find('=');
    const std::string key = line.substr(0, eq);
    const std::string value = eq == std::string::npos ? std::string() : line.substr(eq + 1);
    bool fine = eq != std::string::npos;
    if (!fine) {
    } else if (key == "fecha") {
      set.time = value;
    } else if (key == "motivo") {
      fine = value == "importación" || value == "restauración";
      set.cause.restore = value == "restauración";
    } else if (key == "archivo") {
      set.cause.inputFile = utf8Path(value);
    } else if (key == "plantilla") {
      set.cause.templateCode = value;
    } else if (key == "idioma") {
      set.cause.language = value;
    } else if (key == "copia") {
      set.cause.restoredSet = value;
    } else if (key == "tabla") {
      // "NOMBRE.DBF tamaño sha256"
      KeptFile file;
      const auto s1 = value.find(' '), s2 = value.rfind(' ');
      fine = s1 != std::string::npos && s2 > s1;
      if (fine) {
        file.name = value.substr(0, s1);
        const std::string size = value.substr(s1 + 1, s2 - s1 - 1);
        file.sha256 = value.substr(s2 + 1);
        fine = tableOfFile(file.name) && !size.empty() && size.size() <= 19 &&
               std::all_of(size.begin(), size.end(), isDigit) && isHex64(file.sha256);
        if (fine) file.size = std::stoull(size);
      }
      if (fine) set.files.push_back(std::move(file));
    }
    if (!fine) {
      set.damage = "su manifiesto está dañado (línea " + std::to_string(lineNumber) + ")";
      return;
    }
  }
  if (set.files.empty()) set.damage = "su manifiesto no nombra ninguna tabla";
}

// The bytes of one kept file, checked against the manifest; the damage
// found, if any, goes to `damage`.
std::string checkedBytes(const KeptSet& set, const KeptFile& file, std::string& damage) {
  std::string bytes;
  try {
    bytes = readFileLocked(set.folder / file.name);
  } catch (const FileIoError& e) {
    damage = e.kind() == FileFailure::NotFound
                 ? "falta " + fileNoun(file.name)
                 : "no se puede leer " + fileNoun(file.name) + ": " + e.reason();
    return {};
  }
  if (bytes.size() != file.size || sha256Hex(bytes) != file.sha256)
    damage = fileNoun(file.name) + " ha cambiado desde que se guardó";
  return bytes;
}

}  // namespace

fs::path keptSetsFolder(const fs::path& tablesFolder) {
  return tablesFolder / "TransVelmarItaca" / "anteriores";
}

std::string KeptSet::describe() const {
  if (cause.restore) return "antes de restaurar la copia " + cause.restoredSet;
  std::string d = "antes de importar «" + text(cause.inputFile.filename()) + "»";
  if (!cause.templateCode.empty()) d += ", plantilla " + cause.templateCode;
  return d;
}

std::vector<KeptSet> listKeptSets(const fs::path& tablesFolder) {
  std::vector<KeptSet> sets;
  for (const fs::path& folder : setFolders(keptSetsFolder(tablesFolder))) {
    KeptSet set;
    set.folder = folder;
    set.name = folderName(folder);
    readManifest(set);
    if (set.time.empty()) {
      // The time its name carries, as the manifest would have it.
      set.time = set.name.substr(0, 10) + " " + set.name.substr(11, 8);
      std::replace(set.time.begin() + 11, set.time.end(), '-', ':');
    }
    sets.push_back(std::move(set));
  }
  return sets;
}

void verifyKeptSet(KeptSet& set) {
  for (const KeptFile& file : set.files) {
    if (!set.damage.empty()) return;
    checkedBytes(set, file, set.damage);
  }
}

fs::path createSetFolder(const fs::path& keptFolder, const std::tm& time) {
  const std::string base = stamp(time, "%04d-%02d-%02d_%02d-%02d-%02d");
  std::string reason;
  try {
    createFolders(keptFolder);
    for (unsigned n = 1; n < 1000; ++n) {
      const fs::path candidate = keptFolder / (n == 1 ? base : base + "-" + std::to_string(n));
      if (fileSystem().createFolder(candidate)) return candidate;
    }
    reason = fileErrorReason(std::make_error_code(std::errc::file_exists));
  } catch (const FileIoError& e) {
    reason = e.reason();
  }
  throw Error("No se puede crear la carpeta donde se guardan las tablas anteriores («" +
              text(keptFolder) + "»: " + reason +
              "). Compruebe que tiene permiso de escritura y espacio libre en el disco. " +
              kNoTableChanged);
}

void writeManifest(const fs::path& setFolder, const std::tm& time, const SetCause& cause,
                   const std::vector<fs::path>& files) {
  std::string m =
      "# TransVelmarItaca: tablas de Velmaran tal como estaban antes de sustituirlas.\n"
      "# Para volver a ellas: transvelmar restore (véase transvelmar restore --list).\n";
  m += "fecha=" + stamp(time, "%04d-%02d-%02d %02d:%02d:%02d") + "\n";
  if (cause.restore) {
    m += "motivo=restauración\ncopia=" + cause.restoredSet + "\n";
  } else {
    std::error_code ec;
    const fs::path input = fs::absolute(cause.inputFile, ec);
    m += "motivo=importación\narchivo=" + oneLine(text(ec ? cause.inputFile : input)) +
         "\nplantilla=" + oneLine(cause.templateCode) + "\nidioma=" + oneLine(cause.language) +
         "\n";
  }
  for (const fs::path& file : files) {
    const std::string bytes = readFileLocked(file);
    m += "tabla=" + folderName(file) + " " + std::to_string(bytes.size()) + " " +
         sha256Hex(bytes) + "\n";
  }
  writeFileDurably(setFolder / kManifestName, m);
}

void discardSetFolder(const fs::path& setFolder) {
  if (setFolder.empty()) return;
  std::error_code ec;
  for (auto it = fs::directory_iterator(setFolder, ec); !ec && it != fs::directory_iterator();
       it.increment(ec))
    if (it->path().filename() != kManifestName) return;  // a table the undo left here
  // And the folders made to hold it, when no other set is there: a run
  // given up leaves the tables folder as it found it.
  removeQuietly(setFolder / kManifestName);
  for (const fs::path& folder :
       {setFolder, setFolder.parent_path(), setFolder.parent_path().parent_path()}) {
    try {
      fileSystem().removeFolder(folder);
    } catch (const FileIoError&) {
      return;  // not empty: another set is there
    }
  }
}

void pruneKeptSets(const fs::path& tablesFolder, const fs::path& keep) {
  const auto folders = setFolders(keptSetsFolder(tablesFolder));
  // The set just made stays even when a clock set back makes it look older
  // than the rest.
  const bool keepListed = std::find(folders.begin(), folders.end(), keep) != folders.end();
  const std::size_t room = kKeptSetsLimit - (keepListed ? 1 : 0);
  std::size_t others = 0;
  for (const fs::path& folder : folders) {
    if (folder == keep || ++others <= room) continue;
    try {
      removeTree(folder);
    } catch (const FileIoError&) {
    }
  }
}

std::optional<fs::path> restoreKeptSet(const fs::path& tablesFolder, const KeptSet& set) {
  const std::string which = "la copia " + set.name + " (" + set.describe() + ")";
  auto refused = [&](const std::string& why) {
    return Error("No se ha restaurado " + which + ": " + why);
  };
  if (!set.damage.empty())
    throw refused("está dañada, " + set.damage + ". " + kNoTableChanged);
  try {
    StagedTables::checkNotInUse(tablesFolder);
  } catch (const Error& e) {
    throw refused(e.what());
  }

  std::optional<StagedTables> staged;
  try {
    staged.emplace(tablesFolder);
  } catch (const Error& e) {
    throw refused(e.what());
  }
  for (const KeptFile& file : set.files) {
    std::string damage;
    const std::string bytes = checkedBytes(set, file, damage);
    if (!damage.empty())
      throw refused("está dañada, " + damage + ". " + kNoTableChanged);
    try {
      writeFileDurably(staged->folder() / file.name, bytes);
    } catch (const FileIoError& e) {
      throw refused("no se ha podido preparar " + fileNoun(file.name) + " en «" +
                    text(tablesFolder) + "» (" + e.reason() +
                    "). " + kNoTableChanged);
    }
  }
  SetCause cause;
  cause.restore = true;
  cause.restoredSet = set.name;
  try {
    return staged->commit(cause);
  } catch (const Error& e) {
    throw refused(e.what());
  }
}

}  // namespace tvi
