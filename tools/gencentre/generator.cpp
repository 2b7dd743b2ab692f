/*
 * Builds a Centre from the options and has it write the document to a stream, to a file, or to a
 * string. Each route hands back the summary the write produces.
 */
#include "gencentre/generator.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "gencentre/centre.h"

namespace tvi::gen {

CentreSummary writeCentre(std::ostream& out, const CentreOptions& options) {
  Centre centre(options);
  return centre.write(out);
}

CentreSummary writeCentreFile(const std::filesystem::path& file, const CentreOptions& options) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("cannot create " + file.string());
  CentreSummary summary = writeCentre(out, options);
  out.close();
  // The stream is checked again after close, so a failed final flush raises an error instead of
  // leaving a short file.
  if (!out) throw std::runtime_error("cannot write " + file.string());
  return summary;
}

std::string centreText(const CentreOptions& options, CentreSummary* summary) {
  std::ostringstream out;
  const CentreSummary s = writeCentre(out, options);
  if (summary) *summary = s;
  return std::move(out).str();
}

}  // namespace tvi::gen
