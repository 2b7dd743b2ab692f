/*
 * Builds the Spanish message texts that name a table or reject a text as a number. Each function
 * only joins its arguments into a fixed sentence and keeps no state.
 */
#include "tables/table_messages.h"

#include "common/text.h"

namespace tvi::dbf {

// The file goes through displayPath, so every message names it the same way; the table name is
// inserted as given.
std::string tableLabel(const std::string& name, const std::filesystem::path& file) {
  return "La tabla " + name + " (" + displayPath(file) + ")";
}

std::string lockedMessage(const std::string& name) {
  return "La tabla " + name +
         " está en uso por otro programa. Cierre Velmaran (u otro programa que la tenga "
         "abierta) y vuelva a intentarlo.";
}

std::string writeFailureMessage(const std::string& name, const std::filesystem::path& file,
                                const std::string& reason) {
  return "No se pudo escribir en la tabla " + name + " (" + displayPath(file) + "): " + reason +
         ". Puede que el disco esté lleno o sea de solo lectura: libere espacio o compruebe los "
         "permisos de la carpeta y vuelva a intentarlo.";
}

// The text is quoted as it stands, blanks included, so a reading of " 8x" shows as ' 8x'.
std::string integerError(std::string_view text) {
  return "'" + std::string(text) + "' no es un valor entero válido";
}

std::string floatError(std::string_view text) {
  return "'" + std::string(text) + "' no es un valor en coma flotante válido";
}

std::string logicalError(std::string_view text) {
  return "'" + std::string(text) + "' no es un valor lógico válido";
}

}  // namespace tvi::dbf
