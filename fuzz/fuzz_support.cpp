/*
 * Helpers the fuzz targets share: a scratch folder per process, whole-file reads and writes,
 * folder snapshots that a target compares before and after a run, a scripted person answering the
 * interaction, and a preview check. Any broken invariant goes through fail, which aborts.
 */
#include "fuzz_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

#include "app/language.h"
#include "export/timetable_preview.h"
#include "import/import_run.h"
#include "template/chooser.h"

namespace tvifuzz {

namespace {

// Built on the first call to scratch(), as a function-local static. The folder is named after the
// process id, so parallel fuzzing processes never share one, and anything left under that name is
// removed first.
struct ScratchFolder {
  fs::path path;
  ScratchFolder() {
    const char* tmp = std::getenv("TMPDIR");
    path = fs::path(tmp && *tmp ? tmp : "/tmp") / ("tvi-fuzz-" + std::to_string(::getpid()));
    std::error_code ec;
    fs::remove_all(path, ec);
    fs::create_directories(path);
  }
  // This runs only on normal exit: fail's abort skips static destructors, so the folder of a
  // failing input stays behind.
  ~ScratchFolder() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

}  // namespace

const fs::path& scratch() {
  static ScratchFolder folder;
  return folder.path;
}

void writeBytes(const fs::path& file, std::string_view bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) fail("cannot write " + file.string());
}

std::string readBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::map<std::string, std::string> folderContents(const fs::path& folder) {
  std::map<std::string, std::string> files;
  std::error_code ec;
  // The error_code form makes a missing or unreadable folder an empty map instead of an exception.
  // A subfolder is recorded by name only, so a change inside it goes unseen.
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    if (entry.is_regular_file())
      files[name] = readBytes(entry.path());
    else
      files[name + "/"] = {};
  }
  return files;
}

void fail(const std::string& what) {
  std::fprintf(stderr, "\n*** invariant broken: %s\n", what.c_str());
  // Flushed before abort, which does not flush streams, so the message reaches the log.
  std::fflush(stderr);
  std::abort();
}

void SteadyPerson::showChooser(tvi::ChooserModel& chooser) {
  // Nothing is changed between FormActivate and Continuar, so whatever the chooser proposes on
  // activation is what is taken.
  chooser.FormActivate();
  chooser.BitBtnContinuarClick();
  chooser.FormClose();
}

tvi::Interaction::Answer SteadyPerson::confirm(const tvi::Question& question) {
  return question.id == tvi::Question::Id::PruneUnused ? answer9 : answer7;
}

fs::path smallCentre() { return fs::path(TVI_SOURCE_DIR) / "fuzz" / "centres" / "centro_pequeno.xml"; }

void checkPreview(const tvi::TimetableReview& review) {
  std::size_t drawn = 0;
  // An occupation record counts once and any other three times, one per grid it belongs to.
  for (const auto& r : review.records) drawn += r.occupation ? 1 : 3;
  for (const auto& f : review.findings)
    for (std::size_t r : f.records)
      if (r >= review.records.size()) fail("a finding names a record there is not");
  for (const tvi::Language days : {tvi::Language::Valencian, tvi::Language::Castilian}) {
    const std::string html = tvi::previewHtml(review, days);
    std::size_t entries = 0;
    for (auto at = html.find(" data-r=\""); at != std::string::npos; at = html.find(" data-r=\"", at + 1))
      ++entries;
    if (entries != drawn)
      fail("the preview draws " + std::to_string(entries) + " entries for " + std::to_string(drawn));
    for (auto at = html.find("href=\"#"); at != std::string::npos; at = html.find("href=\"#", at + 1)) {
      // The id runs from just after the seven characters of href="# up to the next quote:
      // href="#r3" gives r3.
      const std::string id = html.substr(at + 7, html.find('"', at + 7) - at - 7);
      if (html.find(" id=\"" + id + "\"") == std::string::npos) fail("a link to no element: #" + id);
    }
  }
}

}  // namespace tvifuzz
