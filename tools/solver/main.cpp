// solver --tables DIR [--with-skips] [--listing FILE]
//
// Writes SOLUC.DBF into the tables folder from the tables an import left
// there, as Velmaran would after solving the timetable.

#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "common/console.h"
#include "common/error.h"
#include "common/path_text.h"
#include "solver/solver.h"
#include "tables/catalogue.h"

namespace {

// Sent to the console's output for --help. On an unrecognised option it is sent to the error
// stream after the message, and the program exits with 2.
constexpr const char* kUsage =
    "Uso: solver --tables DIR [--with-skips] [--listing FICHERO]\n"
    "  --tables DIR          carpeta de las tablas de Velmaran (por omisión la habitual)\n"
    "  --with-skips          añade filas que la exportación debe descartar\n"
    "  --listing FICHERO     escribe también las filas de SOLUC como texto (UTF-8, tabuladores)\n";

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args = tvi::utf8Arguments(argc, argv);
  std::ostream& out = tvi::consoleOut();
  std::ostream& err = tvi::consoleErr();
  std::string tables;
  std::string listing;
  tvi::SolveOptions options;
  // --tables and --listing take the next argument. When either is the last argument, it falls
  // through to the unrecognised-option branch.
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--help" || arg == "-h") {
      out << kUsage;
      return 0;
    } else if (arg == "--with-skips") {
      options.withSkips = true;
    } else if ((arg == "--tables" || arg == "--listing") && i + 1 < args.size()) {
      (arg == "--tables" ? tables : listing) = args[++i];
    } else {
      err << "solver: opción no reconocida: " << arg << "\n" << kUsage;
      return 2;
    }
  }

  try {
    // When --tables is absent, an empty string is passed as is to resolveTablesFolder.
    const auto folder = tvi::resolveTablesFolder(tables);
    const tvi::SolveSummary s = tvi::solve(folder, options);
    // The listing is written only after SOLUC, from the same rows, skip rows included. If the
    // listing fails, SOLUC has already been written.
    if (!listing.empty()) tvi::writeListing(tvi::utf8Path(listing), s.rows);
    out << "SOLUC escrita: " << tvi::displayPath(s.soluc) << "\n"
              << "  filas de ASIGT: " << s.asigtRows << " (sin código: " << s.rowsWithoutCode
              << ")\n"
              << "  huecos de lunes a viernes: " << s.slots << "\n"
              << "  sesiones colocadas: " << s.classSessions << " de clase, "
              << s.occupationSessions << " de ocupación; sin hueco: " << s.unplaced << "\n"
              << "  filas a descartar: " << s.skipRows << "\n";
    return 0;
  } catch (const std::exception& e) {
    // Any error, from reading the tables to writing the listing, prints only its message and exits
    // with 1.
    err << e.what() << "\n";
    return 1;
  }
}
