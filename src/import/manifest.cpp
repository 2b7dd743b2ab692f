/*
 * Writes and reads the manifest of a kept set, and the origin lines it shares with the record of
 * the current tables. manifestText builds the text from the cause, the origin held, and each
 * file's size and SHA-256 read from the disk. parseManifest reads it back line by line and stops
 * at the first bad line, with damage naming that line. originLines and readOriginLine use the same
 * keys in both places, prefixed with "origen_" inside a manifest. tableOfKeptFile limits file
 * names to the .DBF and .MDX files of importedTables, matched whatever their letter case.
 */
#include "import/manifest.h"

#include <algorithm>
#include <cstdio>

#include "common/path_text.h"
#include "common/sha256.h"
#include "common/text.h"
#include "disk/file_system.h"

namespace fs = std::filesystem;

namespace tvi {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Only lowercase hex digits are accepted.
bool isHex64(const std::string& s) {
  return s.size() == 64 && std::all_of(s.begin(), s.end(), [](char c) {
           return isDigit(c) || (c >= 'a' && c <= 'f');
         });
}

// A value as one manifest line holds it: a line break (which a template
// code may carry) would end the line.
std::string oneLine(std::string value) {
  std::replace(value.begin(), value.end(), '\n', ' ');
  std::replace(value.begin(), value.end(), '\r', ' ');
  return value;
}

// tm_year counts from 1900 and tm_mon from 0, so both are shifted to give "2026-12-13 09:15:04".
std::string stamp(const std::tm& time) {
  char when[64];
  std::snprintf(when, sizeof when, "%04d-%02d-%02d %02d:%02d:%02d", time.tm_year + 1900,
                time.tm_mon + 1, time.tm_mday, time.tm_hour, time.tm_min, time.tm_sec);
  return when;
}

std::string absoluteText(const fs::path& file) {
  std::error_code ec;
  // If the absolute path cannot be formed, the path is written as given.
  const fs::path absolute = fs::absolute(file, ec);
  return displayPath(ec ? file : absolute);
}

bool isIndex(const std::string& name) {
  // The name must be longer than 4 characters, so ".MDX" alone is not an index; the extension is
  // matched whatever its case.
  return name.size() > 4 && ansiEqualNoCase(name.substr(name.size() - 4), ".MDX");
}

}  // namespace

std::optional<TableId> tableOfKeptFile(const std::string& name) {
  for (TableId id : importedTables())
    for (const char* ext : {".DBF", ".MDX"})
      if (ansiEqualNoCase(name, std::string(tableDef(id).name) + ext)) return id;
  return std::nullopt;
}

std::string keptFileNoun(const std::string& name) {
  if (isIndex(name)) return "el índice " + name;
  const auto id = tableOfKeptFile(name);
  // A name that matches no table is shown as it is.
  return std::string("la tabla ") + (id ? tableDef(*id).name : name.c_str());
}

std::string originLines(const TablesOrigin& origin, const std::string& prefix) {
  // Each value goes through oneLine, so a line break in it cannot start a key of its own.
  return prefix + "fecha=" + oneLine(origin.time) + "\n" + prefix + "archivo=" +
         oneLine(absoluteText(origin.inputFile)) + "\n" + prefix + "plantilla=" +
         oneLine(origin.templateCode) + "\n";
}

bool readOriginLine(TablesOrigin& origin, const std::string& key, const std::string& value) {
  if (key == "fecha") origin.time = value;
  else if (key == "archivo") origin.inputFile = utf8Path(value);
  else if (key == "plantilla") origin.templateCode = value;
  else return false;
  return true;
}

TablesOrigin originAfter(const SetCause& cause, const std::tm& time) {
  // A restore carries over the origin of the set it puts back; an import is its own origin,
  // stamped with `time`.
  if (cause.restore) return cause.restoredOrigin;
  return {stamp(time), cause.inputFile, cause.templateCode};
}

std::string manifestText(const std::tm& time, const SetCause& cause, const TablesOrigin& held,
                         const std::vector<fs::path>& files) {
  std::string m =
      "# TransVelmarItaca: tablas de Velmaran tal como estaban antes de sustituirlas.\n"
      "# Para volver a ellas: transvelmar restore (véase transvelmar restore --list).\n";
  m += "fecha=" + stamp(time) + "\n";
  if (cause.restore) {
    m += "motivo=restauración\ncopia=" + cause.restoredSet + "\n";
  } else {
    m += "motivo=importación\narchivo=" + oneLine(absoluteText(cause.inputFile)) +
         "\nplantilla=" + oneLine(cause.templateCode) + "\nidioma=" + oneLine(cause.language) +
         "\n";
  }
  // The origin lines are written only when the origin is known.
  if (held.known()) m += originLines(held, "origen_");
  for (const fs::path& file : files) {
    // Each file is read whole to measure it and hash it; a read fault propagates as FileIoError.
    const std::string bytes = readFileLocked(file);
    m += "tabla=" + displayPath(file.filename()) + " " + std::to_string(bytes.size()) + " " +
         sha256Hex(bytes) + "\n";
  }
  return m;
}

Manifest parseManifest(const std::string& bytes, std::string& damage) {
  Manifest manifest;
  // lineNumber also counts comment and blank lines, so the number reported matches the file's own
  // lines.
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
    // A line without '=' reaches no branch and fails below; a line with an unknown key stays fine
    // and is ignored.
    bool fine = eq != std::string::npos;
    if (!fine) {
    } else if (key == "fecha") {
      manifest.time = value;
    } else if (key == "motivo") {
      // Any value other than these two is a fault.
      fine = value == "importación" || value == "restauración";
      manifest.cause.restore = value == "restauración";
    } else if (key == "archivo") {
      manifest.cause.inputFile = utf8Path(value);
    } else if (key == "plantilla") {
      manifest.cause.templateCode = value;
    } else if (key == "idioma") {
      manifest.cause.language = value;
    } else if (key == "copia") {
      manifest.cause.restoredSet = value;
    } else if (key.rfind("origen_", 0) == 0) {
      readOriginLine(manifest.origin, key.substr(7), value);
    } else if (key == "tabla") {
      // "NOMBRE.DBF tamaño sha256"
      KeptFile file;
      // s1 is the first space and s2 the last. "ASIGT.DBF 1234 <hash>" splits into name, size and
      // hash; a third space lands in the size, which then fails the digit check.
      const auto s1 = value.find(' '), s2 = value.rfind(' ');
      fine = s1 != std::string::npos && s2 > s1;
      if (fine) {
        file.name = value.substr(0, s1);
        const std::string size = value.substr(s1 + 1, s2 - s1 - 1);
        file.sha256 = value.substr(s2 + 1);
        // At most 19 digits always fits in the 64-bit size that stoull fills.
        fine = tableOfKeptFile(file.name) && !size.empty() && size.size() <= 19 &&
               std::all_of(size.begin(), size.end(), isDigit) && isHex64(file.sha256);
        if (fine) file.size = std::stoull(size);
      }
      if (fine) manifest.files.push_back(std::move(file));
    }
    if (!fine) {
      // The manifest read so far is returned and later lines are left unread.
      damage = "su manifiesto está dañado (línea " + std::to_string(lineNumber) + ")";
      return manifest;
    }
  }
  // A manifest with no tabla line has nothing to restore, so it is damaged too.
  if (manifest.files.empty()) damage = "su manifiesto no nombra ninguna tabla";
  return manifest;
}

}  // namespace tvi
