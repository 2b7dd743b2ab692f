/*
 * Defines the fixed set of tables (name and fields of each) and the operations that find, test,
 * rebuild and bind them in a tables folder. Every lookup goes through tableDef over the static
 * list in definitions(). File names are the table name plus ".DBF" or ".MDX", resolved without
 * regard to case by findNoCase. recreateTable probes the existing data file for a lock, deletes
 * both files, then builds an empty table from the definition. resolveTablesFolder chooses the
 * folder from an argument, an environment variable or a platform default.
 */
#include "tables/catalogue.h"

#include <cstdlib>
#include <stdexcept>

#include "common/error.h"
#include "common/path_text.h"
#include "common/text.h"
#include "disk/file_error.h"
#include "disk/file_system.h"
#include "disk/name_lookup.h"
#include "tables/table_messages.h"

namespace tvi {

namespace {

FieldDef C(const char* name, int width) { return {name, FieldType::Character, width, 0}; }
FieldDef L(const char* name) { return {name, FieldType::Logical, 1, 0}; }
FieldDef I(const char* name) { return {name, FieldType::Integer, 4, 0}; }
FieldDef F(const char* name) { return {name, FieldType::Float, 0, 0}; }

// Built once, on the first call. SOLUC is listed with no fields so that tableDef and tableFile can
// name it; importedTables leaves it out.
const std::vector<TableDef>& definitions() {
  static const std::vector<TableDef> all = {
      {TableId::ASIGNOMT,
       "ASIGNOMT",
       {C("COD", 4), C("CODLARGO", 8), C("NOMBRE", 40), C("MATERIA", 8), C("CODTAREA", 12),
        L("ESTAREA"), C("ABREV_ITACA", 10)}},
      {TableId::PROFT,
       "PROFT",
       {C("ABREV", 4), C("NOMBRE", 40), C("DEPART", 40), C("DNI", 14), C("X_EMPLEADO", 10),
        C("F_TOMAPOS", 10), C("ENSENANZA", 5)}},
      {TableId::AULAT,
       "AULAT",
       {C("ABREV", 4), C("NOMBRE", 40), C("EDIFICIO", 1), I("MAXALUM"), C("DEPCENTRO", 10),
        C("ABREV_ITACA", 20)}},
      {TableId::CURSOST,
       "CURSOST",
       {C("ABREV", 3), C("TURNO", 1), C("NIVEL", 5), C("CURSO", 3), C("CLAVE", 10),
        C("ESTUD", 40)}},
      {TableId::GRUPOST,
       "GRUPOST",
       {C("ABREV", 4), C("TURNO", 1), C("NIVEL", 5), C("CURSO", 3), C("GRUPO", 2),
        C("CLAVE", 10), C("CLAVECURSO", 10), C("DESCRIP", 40), C("ENSENANZA", 10),
        C("TUTOR", 4)}},
      {TableId::ASIGT,
       "ASIGT",
       {C("CASIG", 4), C("CPROF", 4), C("CGRUP", 4), C("CAULA", 4), C("TURNO", 1),
        C("NIVEL", 5), C("CURSO", 3), C("GRUPO", 2), F("HORAS"), C("SESIONES", 20),
        C("CLAVE", 10), C("CLAVECURSO", 10), C("CTAREA", 4), C("ASIG_ITACA", 10)}},
      {TableId::DIASHORAST,
       "DIASHORAST",
       {C("DIHO", 10), C("CODDIHO", 10), C("DIA", 20), C("TEXTODIA", 20), C("HORA", 8),
        C("TEXTOHOR", 15), C("HORADESDE", 8), C("HORAHASTA", 8), C("MINUTOS", 8),
        I("SESION_ORDEN"), C("PLANTILLA", 20)}},
      {TableId::SOLUC, "SOLUC", {}},
  };
  return all;
}

// The variable's value in UTF-8.
std::string environment(const char* name) {
#ifdef _WIN32
  // Read as UTF-16: through the ANSI code page a folder named with a letter
  // outside it would come back changed.
  const std::wstring wideName(name, name + std::char_traits<char>::length(name));
  // Each byte of the name is widened as it stands, which gives the right wide name for the ASCII
  // names this file passes.
  const wchar_t* value = _wgetenv(wideName.c_str());
  // An unset variable gives empty text, the same as one set to nothing; resolveTablesFolder treats
  // both as absent.
  return value ? displayPath(std::filesystem::path(value)) : std::string();
#else
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
#endif
}

}  // namespace

// A linear search over eight entries. An id missing from the list is a programming error, so it
// throws logic_error rather than a user-facing Error.
const TableDef& tableDef(TableId id) {
  for (const TableDef& def : definitions())
    if (def.id == id) return def;
  throw std::logic_error("unknown table id");
}

const std::vector<TableId>& importedTables() {
  static const std::vector<TableId> order = {TableId::ASIGNOMT, TableId::PROFT,
                                             TableId::AULAT,    TableId::GRUPOST,
                                             TableId::CURSOST,  TableId::ASIGT,
                                             TableId::DIASHORAST};
  return order;
}

std::filesystem::path tableFile(const std::filesystem::path& folder, TableId id) {
  return findNoCase(folder, std::string(tableDef(id).name) + ".DBF");
}

std::filesystem::path indexFile(const std::filesystem::path& folder, TableId id) {
  return findNoCase(folder, std::string(tableDef(id).name) + ".MDX");
}

// The error_code overload turns a missing or unreadable folder into false instead of an exception.
bool tableExists(const std::filesystem::path& folder, TableId id) {
  std::error_code ec;
  return std::filesystem::is_regular_file(tableFile(folder, id), ec);
}

void recreateTable(const std::filesystem::path& folder, TableId id) {
  const TableDef& def = tableDef(id);
  const std::string dbfName = std::string(def.name) + ".DBF";
  const std::string mdxName = std::string(def.name) + ".MDX";

  // Where another program holds the table, Windows refuses the deletion
  // and the creation that follows fails on the lock. POSIX would delete a
  // locked file without a word, so the lock is tested first.
  const auto existing = findAllNoCase(folder, {dbfName, mdxName});
  for (const auto& file : existing) {
    // Only the data file is probed for a lock; the index file is skipped.
    if (ansiEqualNoCase(displayPath(file.extension()), ".MDX")) continue;
    try {
      // The exclusive handle is closed at once by reset. Only a Locked failure stops the rebuild;
      // any other open failure is ignored here and left to the deletion and creation that follow.
      fileSystem().openExisting(file, LockMode::Exclusive).reset();
    } catch (const FileIoError& e) {
      if (e.kind() == FileFailure::Locked) throw Error(dbf::lockedMessage(def.name));
    }
  }
  // Deletion starts only after every probe has passed, so a locked table leaves both of its files
  // untouched.
  for (const auto& file : existing) removeQuietly(file);

  Table table(folder, dbfName, false);
  // Any fields the handle already holds are cleared first, so the new file has exactly the
  // definition's fields, in list order.
  table.clearFields();
  for (const FieldDef& field : def.fields) table.addField(field);
  table.create();
}

std::unique_ptr<Table> bindTable(const std::filesystem::path& folder, TableId id, bool exclusive,
                                 Table::Writes writes) {
  return std::make_unique<Table>(folder, tableDef(id).name, exclusive, writes);
}

std::filesystem::path resolveTablesFolder(const std::string& explicitDir) {
  if (!explicitDir.empty()) return utf8Path(explicitDir);
  std::string fromEnvironment = environment("TRANSVELMAR_TABLES");
  if (!fromEnvironment.empty()) return utf8Path(fromEnvironment);
#ifdef _WIN32
  return std::filesystem::path("C:\\QTEMP");
#else
  std::string prefix = environment("WINEPREFIX");
  // Without WINEPREFIX the prefix is HOME plus "/.wine"; with HOME="/home/u" the folder sought is
  // "/home/u/.wine/drive_c" then QTEMP in any case. An empty HOME gives "/.wine".
  if (prefix.empty()) prefix = environment("HOME") + "/.wine";
  // Wine keeps C:\QTEMP in whatever case the folder was first created.
  return findNoCase(utf8Path(prefix) / "drive_c", "QTEMP");
#endif
}

}  // namespace tvi
