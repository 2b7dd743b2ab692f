/*
 * Implements the shared helpers: byte-for-byte folder snapshots, a person that answers every run
 * the same way, `drive`, which runs an import or export from a window state and gathers the
 * outcome into a RunResult, checks on message text and, outside Windows, folders mounted on file
 * systems of their own. SampleCentre depends on runImport, so the sample must import before any
 * test built on it can start. OwnFileSystem::available enters the private mount namespace, so it
 * has to be called before tmpfs or readOnly, which mount without entering it themselves.
 */
#include "reliability/reliability_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sched.h>
#include <sys/mount.h>
#endif

#include <array>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <system_error>

#include "common/error.h"
#include "export/export_run.h"
#include "import/import_run.h"
#include "solver/solver.h"
#include "support/window_run.h"
#include "template/chooser.h"

namespace reliability {

void PrintTo(const Snapshot& snapshot, std::ostream* os) {
  *os << "{";
  // Each file gets its own FNV-1a digest; std::dec afterwards puts the stream back to decimal for
  // the next size.
  for (const auto& [name, bytes] : snapshot.files) {
    std::uint64_t digest = 1469598103934665603ULL;  // FNV-1a
    for (unsigned char c : bytes) digest = (digest ^ c) * 1099511628211ULL;
    *os << "\n  " << name << " (" << bytes.size() << " bytes, " << std::hex << digest << std::dec << ")";
  }
  *os << "\n}";
}

// Iteration errors end the walk without throwing, so a missing folder gives an empty snapshot.
Snapshot snapshot(const fs::path& folder) {
  Snapshot snapshot;
  auto& files = snapshot.files;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    // generic_string uses '/' so keys compare alike on every platform.
    const std::string name = fs::relative(it->path(), folder).generic_string();
    // Folders are kept as "name/" with no bytes, so empty folders count and cannot clash with a
    // file of the same name.
    if (it->is_directory())
      files[name + "/"] = {};
    else
      files[name] = tvitest::readFile(it->path());
  }
  return snapshot;
}

// Activate, continue and close in the order a shown form would see them.
void SteadyPerson::showChooser(tvi::ChooserModel& chooser) {
  chooser.FormActivate();
  chooser.BitBtnContinuarClick();
  chooser.FormClose();
}

tvi::Interaction::Answer SteadyPerson::confirm(const tvi::Question& question) {
  asked.push_back(question.id);
  // Only PruneUnused gets Si; every other question, including step 7's, gets No.
  return question.id == tvi::Question::Id::PruneUnused ? Answer::Si : Answer::No;
}

namespace {

template <class Run>
RunResult drive(const fs::path& xml, const fs::path& tables, const std::string& language) {
  SteadyPerson person;
  person.file = xml;
  tvi::WindowState window;
  window.tablesFolder = tables;
  window.language = language;
  // Set before the run so that any write to the flag shows in RunResult::flag.
  window.ResultadoTransformacion = kFlagBefore;
  tvi::Report report;
  RunResult result;
  // Only tvi::Error is caught; any other exception leaves drive and fails the test.
  try {
    const tvi::Outcome outcome = tvitest::runFromWindow<Run>(window, person, report);
    result.finished = outcome == tvi::Outcome::Finished;
    result.missingInput = outcome == tvi::Outcome::MissingInput;
  } catch (const tvi::Error& e) {
    result.error = e.what();
  }
  // Copied whether the run finished or threw, so a failed run still reports what the person saw.
  result.messages = person.messages;
  result.asked = person.asked;
  result.busyCalls = person.busyCalls;
  result.flag = window.ResultadoTransformacion;
  return result;
}

}  // namespace

RunResult runImport(const fs::path& xml, const fs::path& tables, const std::string& language) {
  return drive<tvi::ImportRun>(xml, tables, language);
}

// Export always runs with kValenciano as its language.
RunResult runExport(const fs::path& xml, const fs::path& tables) {
  return drive<tvi::ExportRun>(xml, tables, tvi::kValenciano);
}

std::string sampleBytes() {
  return tvitest::readFile(tvitest::sourceDir() / "examples" / "centro_ejemplo.xml");
}

// Writes the sample to <dir>/itaca, imports it and only then solves it; a failed import throws so
// no test runs on partial tables.
SampleCentre::SampleCentre(bool solved) {
  fs::create_directories(xml().parent_path());
  tvitest::writeFile(xml(), sampleBytes());
  const RunResult imported = runImport(xml(), tables());
  if (!imported.finished) throw std::runtime_error("the sample does not import: " + imported.error);
  if (solved) tvi::solve(tables());
}

fs::path SampleCentre::output() const { return tvi::exportOutputPath(xml()); }

// ---------------------------------------------------------------------------

namespace {

// What the C library says in English; none of it may reach a person.
constexpr std::array<const char*, 10> kEnglish = {
    "Read-only file system", "No space left", "Permission denied", "No such file",
    "Resource temporarily", "Input/output error", "Operation not permitted", "Is a directory",
    "std::", "errno"};

// The imperative forms our messages use to say what to do.
const std::regex& advice() {
  // Built once on first use and shared by every later call.
  static const std::regex re(
      "(Compruebe|compruebe|Cierre|cierre|[Vv]uelva a|[Ll]ibere|Quite|quite|Elija|Guárdelo|"
      "Corrija|corrija|[Ee]xpórtelo|Genere|genere|[Ii]mporte|Espere|espere)");
  return re;
}

}  // namespace

void expectSpanish(const std::string& message, const std::string& context) {
  EXPECT_FALSE(message.empty()) << context;
  for (const char* english : kEnglish) EXPECT_THAT(message, ::testing::Not(::testing::HasSubstr(english))) << context;
  // A number alone where the reason should be ("error 30", "(13)").
  static const std::regex bareNumber("(error|código) -?[0-9]+[^0-9 (]|\\(-?[0-9]+\\)");
  // "error 30." matches (a digit run followed by neither digit, space nor '('), as does "(13)";
  // "error 30 (permiso)" does not.
  EXPECT_FALSE(std::regex_search(message, bareNumber)) << context << "\n" << message;
}

void expectNamesAndAdvises(const std::string& message, const std::string& names,
                           const std::string& context) {
  expectSpanish(message, context);
  EXPECT_THAT(message, ::testing::HasSubstr(names)) << context;
  EXPECT_TRUE(std::regex_search(message, advice())) << context << ": says nothing of what to do\n" << message;
}

// ---------------------------------------------------------------------------

#ifndef _WIN32

namespace {

// Once per process: a mount namespace of our own, with nothing shared back.
bool ownNamespace() {
  // unshare gives this process its own mount table; remounting "/" recursively private keeps later
  // mounts from propagating back out. Computed once per process.
  static const bool ok = [] {
    if (::unshare(CLONE_NEWNS) != 0) return false;
    return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
  }();
  return ok;
}

void mountOrThrow(const char* source, const fs::path& target, const char* type, unsigned long flags,
                  const char* data) {
  if (::mount(source, target.c_str(), type, flags, data) != 0)
    throw std::system_error(errno, std::generic_category(), "mount " + target.string());
}

}  // namespace

bool OwnFileSystem::available() {
  static const bool ok = [] {
    // TVI_TEST_NO_MOUNT=1 runs the tests as on a machine that forbids it.
    if (const char* no = std::getenv("TVI_TEST_NO_MOUNT"); no && *no == '1') return false;
    if (!ownNamespace()) return false;
    // Mounting may still be refused (a container without the capability).
    tvitest::TempDir probe;
    // A 16 KB tmpfs mounted and detached at once proves mounting is allowed here.
    if (::mount("tvi-probe", probe.path().c_str(), "tmpfs", 0, "size=16k") != 0) return false;
    ::umount2(probe.path().c_str(), MNT_DETACH);
    return true;
  }();
  return ok;
}

OwnFileSystem OwnFileSystem::tmpfs(const fs::path& folder, std::size_t bytes) {
  fs::create_directories(folder);
  mountOrThrow("tvi-tmpfs", folder, "tmpfs", 0, ("size=" + std::to_string(bytes)).c_str());
  return OwnFileSystem(folder);
}

OwnFileSystem OwnFileSystem::readOnly(const fs::path& folder) {
  // A bind mount cannot be made read-only by the call that creates it, so it is bound first and
  // then remounted read-only.
  mountOrThrow(folder.c_str(), folder, nullptr, MS_BIND, nullptr);
  // Built between the two mounts so that, if the remount throws, its destructor still removes the
  // bind.
  OwnFileSystem mounted(folder);
  mountOrThrow(nullptr, folder, nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr);
  return mounted;
}

OwnFileSystem::~OwnFileSystem() {
  // A moved-from object has an empty folder_, so only the last owner unmounts; MNT_DETACH lets it
  // go even while files are open.
  if (!folder_.empty()) ::umount2(folder_.c_str(), MNT_DETACH);
}

void OwnFileSystem::fillLeaving(std::size_t leave) {
  const fs::path filler = folder_ / "relleno";
  {
    std::ofstream out(filler, std::ios::binary);
    const std::string block(4096, 'x');
    // Writes 4096-byte blocks until a write or flush fails, that is, until the file system is
    // full.
    while (out.write(block.data(), static_cast<std::streamsize>(block.size())) && out.flush()) {
    }
  }
  const auto full = fs::file_size(filler);
  // For example, full at 1,000,000 bytes and leave 8192 gives 991,808; a leave larger than the
  // file truncates it to 0.
  fs::resize_file(filler, full > leave ? full - leave : 0);
}

#else

// Without mounts available is false, and the others do nothing, so tests check available first.
bool OwnFileSystem::available() { return false; }
OwnFileSystem OwnFileSystem::tmpfs(const fs::path& folder, std::size_t) { return OwnFileSystem(folder); }
OwnFileSystem OwnFileSystem::readOnly(const fs::path& folder) { return OwnFileSystem(folder); }
OwnFileSystem::~OwnFileSystem() = default;
void OwnFileSystem::fillLeaving(std::size_t) {}

#endif

}  // namespace reliability
