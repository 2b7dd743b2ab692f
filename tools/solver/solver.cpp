/*
 * Produces the timetable solution table from the imported tables. It reads the working-day hours
 * and every assignment row, then places each row's sessions one at a time by first fit. A single
 * Occupancy shared by all rows keeps any teacher, group, room or assignment from being booked
 * twice in one slot. Placed sessions become SOLUC rows. With withSkips, altered copies of one
 * class row and one occupation row are interleaved among them. SOLUC is recreated from scratch,
 * and the summary counts what was read, placed and left without a slot.
 */
#include "solver/solver.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <set>
#include <string_view>
#include <unordered_set>

#include "common/error.h"
#include "common/path_text.h"
#include "common/text.h"
#include "export/export_run.h"
#include "tables/catalogue.h"
#include "tables/table.h"

namespace tvi {
namespace fs = std::filesystem;

namespace {

// Days 1 to 5 are the working days. DIASHORAST rows for other days are ignored, and place() only
// ever produces these days.
constexpr int kWorkingDays = 5;

// A day from 1 to kWorkingDays and an hour as DIASHORAST numbers it.
struct Slot {
  int dia;
  int hora;
};

// One ASIGT row. recNo keys the row in Occupancy and seeds its starting day. sessions is HORAS
// rounded to the nearest whole number, so 2.5 gives 3, and a value of 0 or below gives no
// sessions.
struct Assignment {
  int recNo;
  std::string casig, cprof, cgrup, caula, ctarea;
  long sessions;
};

// Trims the text, then requires all of it to be a decimal int. An empty field or text such as 3a
// throws, quoting the text converted from ANSI.
int readNumber(const std::string& text) {
  const std::string t = trimmed(text);
  int value = 0;
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
  if (ec != std::errc() || end != t.data() + t.size()) {
    throw Error("'" + fromAnsi(t) + "' no es un valor entero válido");
  }
  return value;
}

// Hours of the working days, as DIASHORAST numbers them (position in the
// template's list); every day has the same hours.
std::vector<int> readHours(const fs::path& folder) {
  auto tramos = bindTable(folder, TableId::DIASHORAST, false);
  tramos->open();
  // The set sorts and removes duplicates, so the hours repeated on each day collapse to one
  // ascending list. place() tries the hours in that order.
  std::set<int> hours;
  for (tramos->first(); !tramos->eof(); tramos->next()) {
    const int dia = readNumber(tramos->asString("DIA"));
    if (dia >= 1 && dia <= kWorkingDays) hours.insert(readNumber(tramos->asString("HORA")));
  }
  tramos->close();
  return {hours.begin(), hours.end()};
}

std::vector<Assignment> readAssignments(const fs::path& folder) {
  auto asig = bindTable(folder, TableId::ASIGT, false);
  asig->open();
  std::vector<Assignment> rows;
  for (asig->first(); !asig->eof(); asig->next()) {
    rows.push_back({asig->recNo(), asig->asString("CASIG"), asig->asString("CPROF"),
                    asig->asString("CGRUP"), asig->asString("CAULA"), asig->asString("CTAREA"),
                    std::lround(asig->asFloat("HORAS"))});
  }
  asig->close();
  return rows;
}

// Collects one field from every record. rowsToSkip uses the result to invent codes that are absent
// from the table.
std::set<std::string> readCodes(const fs::path& folder, TableId id, const char* field) {
  auto table = bindTable(folder, id, false);
  table->open();
  std::set<std::string> codes;
  for (table->first(); !table->eof(); table->next()) codes.insert(table->asString(field));
  table->close();
  return codes;
}

// A short code that no record of a table carries.
std::string unknownCode(const std::set<std::string>& taken) {
  // Tries #1, #2 and so on, returning the first code not in the set. For example, if #1 and #2 are
  // taken it returns #3.
  for (int n = 1;; ++n) {
    std::string code = "#" + std::to_string(n);
    if (!taken.count(code)) return code;
  }
}

// Who is busy when: teachers, groups, rooms and the assignment itself.
class Occupancy {
 public:
  // The assignment's own key stops two sessions of one row from sharing a slot. Teacher, group and
  // room are checked only when the row has a code for them, so blank codes never clash.
  bool isFree(const Assignment& a, const Slot& s) const {
    return !busy_.count(key('A', std::to_string(a.recNo), s)) &&
           (a.cprof.empty() || !busy_.count(key('P', a.cprof, s))) &&
           (a.cgrup.empty() || !busy_.count(key('G', a.cgrup, s))) &&
           (a.caula.empty() || !busy_.count(key('R', a.caula, s)));
  }
  void take(const Assignment& a, const Slot& s) {
    busy_.insert(key('A', std::to_string(a.recNo), s));
    if (!a.cprof.empty()) busy_.insert(key('P', a.cprof, s));
    if (!a.cgrup.empty()) busy_.insert(key('G', a.cgrup, s));
    if (!a.caula.empty()) busy_.insert(key('R', a.caula, s));
  }

 private:
  // The separator byte keeps the code apart from the day number, so a code ending in digits cannot
  // run into the day and match another key.
  static std::string key(char kind, const std::string& code, const Slot& s) {
    return std::string(1, kind) + code + '\x1f' + std::to_string(s.dia) + '.' +
           std::to_string(s.hora);
  }
  std::unordered_set<std::string> busy_;
};

// First fit, beginning the week on a day that moves with the row and the
// session, and first among the days the row has not used yet.
bool place(const Assignment& a, long session, const std::vector<int>& hours,
           std::vector<bool>& dayUsed, Occupancy& occupancy, Slot& slot) {
  // With recNo 7 and session 0, start is 2, so the days are tried in the order 3, 4, 5, 1, 2.
  // Session 1 starts one day later, on day 4.
  const int start = static_cast<int>((a.recNo + session) % kWorkingDays);
  // Pass 0 skips days this row already uses. Pass 1 allows them, so a row with more sessions than
  // free days doubles up instead of failing.
  for (int pass = 0; pass < 2; ++pass) {
    for (int offset = 0; offset < kWorkingDays; ++offset) {
      const int dia = (start + offset) % kWorkingDays + 1;
      if (pass == 0 && dayUsed[static_cast<std::size_t>(dia)]) continue;
      for (int hora : hours) {
        const Slot candidate{dia, hora};
        if (occupancy.isFree(a, candidate)) {
          occupancy.take(a, candidate);
          dayUsed[static_cast<std::size_t>(dia)] = true;
          slot = candidate;
          return true;
        }
      }
    }
  }
  // Reached when no hour on any day is free for this row's teacher, group, room and the row
  // itself. An empty hours list always ends here.
  return false;
}

// Rows for the export to pass over, made from placed rows of each kind.
std::vector<SolucEntry> rowsToSkip(const fs::path& folder, const std::vector<SolucEntry>& placed,
                                   const std::vector<int>& hours) {
  // Takes the first placed class row (task differs from subject) and the first occupation row
  // (task equals subject). When either is missing, its variants are simply not made.
  const SolucEntry* clase = nullptr;
  const SolucEntry* ocupacion = nullptr;
  for (const auto& row : placed) {
    if (!clase && row.asig != row.tarea) clase = &row;
    if (!ocupacion && row.asig == row.tarea) ocupacion = &row;
  }
  const auto groups = readCodes(folder, TableId::GRUPOST, "ABREV");
  const auto subjects = readCodes(folder, TableId::ASIGNOMT, "COD");
  const auto teachers = readCodes(folder, TableId::PROFT, "ABREV");
  // One past the highest hour, since the list is ascending, so it matches no DIASHORAST hour.
  // Hours 1 to 6 give 7; no hours at all gives 1.
  const int noHour = hours.empty() ? 1 : hours.back() + 1;

  std::vector<SolucEntry> rows;
  // Each variant copies its source row and clears the ASIGT record number and session, so it ties
  // to no assignment. It then labels the kind and applies one change.
  auto add = [&rows](const SolucEntry* from, const char* kind, auto change) {
    if (!from) return;
    SolucEntry row = *from;
    row.asigtRecNo = 0;
    row.session = 0;
    row.skipKind = kind;
    change(row);
    rows.push_back(row);
  };
  add(clase, soluc_kind::GrupoDesconocido, [&](SolucEntry& r) { r.codgrupo = unknownCode(groups); });
  add(clase, soluc_kind::ContenidoDesconocido, [&](SolucEntry& r) { r.asig = unknownCode(subjects); });
  add(clase, soluc_kind::HoraDesconocida, [&](SolucEntry& r) { r.hora = noHour; });
  add(clase, soluc_kind::DiaCero, [](SolucEntry& r) { r.dia = 0; });
  add(clase, soluc_kind::HoraCero, [](SolucEntry& r) { r.hora = 0; });
  add(ocupacion, soluc_kind::DocenteDesconocido, [&](SolucEntry& r) { r.prof = unknownCode(teachers); });
  // The task changes along with the subject, so the row still reads as an occupation.
  add(ocupacion, soluc_kind::OcupacionDesconocida, [&](SolucEntry& r) {
    r.asig = unknownCode(subjects);
    r.tarea = r.asig;
  });
  add(ocupacion, soluc_kind::HoraDesconocida, [&](SolucEntry& r) { r.hora = noHour; });
  add(ocupacion, soluc_kind::DiaCero, [](SolucEntry& r) { r.dia = 0; });
  add(ocupacion, soluc_kind::HoraCero, [](SolucEntry& r) { r.hora = 0; });
  return rows;
}

// Whole values print without a decimal part, so 3.0 gives 3. Other values use to_string's six
// decimals.
std::string numberText(double value) {
  if (value == std::floor(value)) return std::to_string(static_cast<long long>(value));
  return std::to_string(value);
}

void writeSoluc(const fs::path& folder, const std::vector<SolucEntry>& rows) {
  std::error_code ec;
  // Both the table and its index are removed first, with errors ignored, so create() starts from
  // nothing whether or not a SOLUC existed.
  fs::remove(tableFile(folder, TableId::SOLUC), ec);
  fs::remove(indexFile(folder, TableId::SOLUC), ec);

  Table soluc(folder, "SOLUC", true);
  soluc.clearFields();
  soluc.addField({"ASIG", FieldType::Character, 4});
  soluc.addField({"TAREA", FieldType::Character, 4});
  soluc.addField({"DIA", FieldType::Integer, 4});
  soluc.addField({"HORA", FieldType::Float, 8});
  soluc.addField({"CODGRUPO", FieldType::Character, 4});
  soluc.addField({"PROF", FieldType::Character, 4});
  soluc.addField({"AULA", FieldType::Character, 4});
  // DIHO joins day and hour with no separator, so day 2, hour 3 gives 23.
  soluc.addField({"DIHO", FieldType::Character, 10});
  soluc.addField({"NSESION", FieldType::Integer, 4});
  soluc.addField({"FIJA", FieldType::Logical, 1});
  soluc.create();
  soluc.open();
  for (const auto& row : rows) {
    soluc.append();
    soluc.setString("ASIG", row.asig);
    soluc.setString("TAREA", row.tarea);
    soluc.setInteger("DIA", row.dia);
    soluc.setFloat("HORA", row.hora);
    soluc.setString("CODGRUPO", row.codgrupo);
    soluc.setString("PROF", row.prof);
    soluc.setString("AULA", row.aula);
    soluc.setString("DIHO", std::to_string(row.dia) + numberText(row.hora));
    soluc.setInteger("NSESION", row.session);
    soluc.setBool("FIJA", false);
    soluc.post();
  }
  soluc.close();
}

}  // namespace

SolveSummary solve(const fs::path& tablesFolder, const SolveOptions& options) {
  SolveSummary summary;
  const std::vector<int> hours = readHours(tablesFolder);
  const std::vector<Assignment> assignments = readAssignments(tablesFolder);
  summary.asigtRows = assignments.size();
  // Counts day-hour cells: 6 hours give 30 slots.
  summary.slots = hours.size() * kWorkingDays;

  Occupancy occupancy;
  std::vector<SolucEntry> placed;
  for (const auto& a : assignments) {
    // Rows with an empty subject code are counted but get no sessions.
    if (a.casig.empty()) {
      ++summary.rowsWithoutCode;
      continue;
    }
    // A row whose task equals its subject is an occupation. Its summary count and SOLUC task
    // follow from this test.
    const bool isClass = a.ctarea != a.casig;
    // Reset for each row, so the preference for unused days applies within one assignment only.
    // The vector has six entries so that days 1 to 5 can index it directly.
    std::vector<bool> dayUsed(kWorkingDays + 1, false);
    for (long session = 0; session < a.sessions; ++session) {
      ++summary.sessionsWanted;
      Slot slot{};
      // A session with no free slot is counted, and the row's later sessions are still tried.
      if (!place(a, session, hours, dayUsed, occupancy, slot)) {
        ++summary.unplaced;
        continue;
      }
      SolucEntry row;
      row.asig = a.casig;
      row.tarea = isClass ? a.ctarea : a.casig;
      row.dia = slot.dia;
      row.hora = slot.hora;
      row.codgrupo = a.cgrup;
      row.prof = a.cprof;
      row.aula = a.caula;
      row.asigtRecNo = a.recNo;
      // Placed sessions are numbered from 1, while the skip rows carry 0.
      row.session = static_cast<int>(session + 1);
      placed.push_back(row);
      ++(isClass ? summary.classSessions : summary.occupationSessions);
    }
  }

  if (options.withSkips) {
    const std::vector<SolucEntry> skips = rowsToSkip(tablesFolder, placed, hours);
    summary.skipRows = skips.size();
    // Spread between the placed rows, so both passes meet them mid-table.
    const std::size_t step = std::max<std::size_t>(1, placed.size() / (skips.size() + 1));
    std::size_t next = 0;
    // The loop keeps running after the placed rows end until every skip row has been written.
    for (std::size_t i = 0; i < placed.size() || next < skips.size(); ++i) {
      if (i < placed.size()) summary.rows.push_back(placed[i]);
      if (next < skips.size() && (i + 1) % step == 0) summary.rows.push_back(skips[next++]);
    }
  } else {
    summary.rows = std::move(placed);
  }

  // SOLUC receives the rows in exactly this order, interleaving included.
  writeSoluc(tablesFolder, summary.rows);
  summary.soluc = tableFile(tablesFolder, TableId::SOLUC);
  return summary;
}

// Writes the same rows as tab-separated text, with text fields converted from ANSI. The flush
// check at the end reports a write that failed after the file opened.
void writeListing(const fs::path& file, const std::vector<SolucEntry>& rows) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (!out) throw Error("No se puede escribir el fichero " + displayPath(file) + ".");
  out << "ASIG\tTAREA\tDIA\tHORA\tCODGRUPO\tPROF\tAULA\n";
  for (const auto& row : rows) {
    out << fromAnsi(row.asig) << '\t' << fromAnsi(row.tarea) << '\t' << row.dia << '\t'
        << numberText(row.hora) << '\t' << fromAnsi(row.codgrupo) << '\t' << fromAnsi(row.prof)
        << '\t' << fromAnsi(row.aula) << '\n';
  }
  if (!out.flush()) throw Error("No se puede escribir el fichero " + displayPath(file) + ".");
}

}  // namespace tvi
