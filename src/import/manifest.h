#pragma once
// The manifest of a kept set (manifiesto.txt in the set's folder): when the
// set was made, what replaced its tables, and the size and SHA-256 of each
// file, one "clave=valor" per line, lines starting with "#" comments:
//
//   fecha=2026-12-13 09:15:04
//   motivo=importación            (or "restauración", then copia=<set>)
//   archivo=/ruta/centro.xml
//   plantilla=P1
//   idioma=VALENCIÁ
//   origen_fecha=2026-12-12 18:00:00   (what made the tables it keeps,
//   origen_archivo=/ruta/anterior.xml   when known)
//   origen_plantilla=P2
//   tabla=ASIGT.DBF 1234 <64 hex digits>
//
// A manifest names only the seven tables' .DBF and .MDX files, so that it
// cannot send a restore anywhere else.

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tables/catalogue.h"

namespace tvi {

inline constexpr const char* kManifestName = "manifiesto.txt";

// What made a set of tables: the import that wrote them, when known.
// Each import records it beside the tables it writes (kept_sets.h), a
// restore records that of the tables it puts back, and a set keeps that of
// the tables it holds.
struct TablesOrigin {
  std::string time;  // "2026-12-13 09:15:04"; empty when not known
  std::filesystem::path inputFile;
  std::string templateCode;

  bool known() const { return !time.empty(); }
};

// What replaced the tables of a set.
struct SetCause {
  bool restore = false;
  // An import: its input file, template and language.
  std::filesystem::path inputFile;
  std::string templateCode, language;
  // A restore: the name of the set it put back, and what made its tables.
  std::string restoredSet;
  TablesOrigin restoredOrigin;
};

struct KeptFile {
  std::string name;  // as it was in the tables folder, "ASIGNOMT.DBF"
  std::uint64_t size = 0;
  std::string sha256;
};

struct Manifest {
  std::string time;  // "2026-12-13 09:15:04"; empty when the manifest lacks it
  SetCause cause;
  TablesOrigin origin;  // what made the tables it keeps
  std::vector<KeptFile> files;
};

// The text of the manifest of `files` (read whole to be measured), made as
// `held` says and kept at `time` because of `cause`. Throws FileIoError
// when a file cannot be read.
std::string manifestText(const std::tm& time, const SetCause& cause, const TablesOrigin& held,
                         const std::vector<std::filesystem::path>& files);

// What made the tables `cause` puts in place at `time`: the import itself,
// or for a restore what made those of the set it puts back.
TablesOrigin originAfter(const SetCause& cause, const std::tm& time);

// An origin's lines, each key led by `prefix` ("origen_" in a manifest);
// and the reading of one ("fecha", "archivo", "plantilla"), false for a key
// that is none of an origin's.
std::string originLines(const TablesOrigin& origin, const std::string& prefix);
bool readOriginLine(TablesOrigin& origin, const std::string& key, const std::string& value);

// Reads a manifest's text. On a fault, the manifest so far and, in
// `damage`, why it cannot be trusted, in Spanish ("su manifiesto está
// dañado (línea 4)").
Manifest parseManifest(const std::string& text, std::string& damage);

// The table whose .DBF or .MDX `name` is, whatever its letter case.
std::optional<TableId> tableOfKeptFile(const std::string& name);

// "la tabla ASIGT" for a data file, "el índice PROFT.MDX" for an index.
std::string keptFileNoun(const std::string& name);

}  // namespace tvi
