/*
 * Turns the exception being handled into a Spanish Error that names the work and the file;
 * failureText reuses that wording to return a message instead of throwing.
 */
#include "app/unexpected_failure.h"

#include <exception>
#include <new>
#include <system_error>

#include "common/error.h"
#include "common/text.h"
#include "disk/file_error.h"

namespace tvi {

void throwUnexpectedFailure(const std::string& work, const std::filesystem::path& file,
                            const std::string& ending) {
  const std::string name = "«" + displayPath(file.filename()) + "»";
  std::string text;
  try {
    // Rethrows the active exception so the handlers below can sort it by type; called with none
    // active, std::terminate ends the program.
    throw;
  } catch (const std::bad_alloc&) {
    text = "No hay memoria suficiente para " + work + " " + name +
           ". Cierre otros programas y vuelva a intentarlo.";
  } catch (const std::filesystem::filesystem_error& e) {
    text = "No se ha podido " + work + " " + name + ": " + fileErrorReason(e.code());
    if (!e.path1().empty()) text += " («" + displayPath(e.path1()) + "»)";
    text += ". Compruebe que la carpeta existe y admite escritura, y vuelva a intentarlo.";
  } catch (const std::system_error& e) {
    text = "No se ha podido " + work + " " + name + ": " + fileErrorReason(e.code()) +
           ". Vuelva a intentarlo.";
  } catch (...) {
    text = "No se ha podido " + work + " " + name +
           " por un fallo inesperado del programa. Vuelva a intentarlo.";
  }
  if (!ending.empty()) text += " " + ending;
  throw Error(text);
}

std::string failureText(const std::string& work, const std::filesystem::path& file) {
  try {
    try {
      // An Error is rethrown unchanged and anything else is reworded, so the outer handler sees an
      // Error either way.
      throw;
    } catch (const Error&) {
      throw;
    } catch (...) {
      throwUnexpectedFailure(work, file, {});
    }
  } catch (const Error& e) {
    return e.what();
  }
}

}  // namespace tvi
