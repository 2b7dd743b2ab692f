/*
 * Compares written session records with an ITACA reference and searches them for clashes, turning
 * each problem into a Finding with a Spanish sentence and the positions of its records.
 * checkForItaca runs checkRecord on each record when a reference exists, then the teacher and room
 * clash searches. Those searches group records by slot through bySlot and count differing values
 * with distinct. All findings are then stably sorted by the rank of their kind in kKindOrder.
 * reviewTimetable reads the timetable's root attributes and records and runs the check on them.
 */
#include "export/itaca_check.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <unordered_map>

namespace tvi {

namespace {

// The position here is each kind's sort rank; a kind not listed ranks after all of them.
constexpr std::array<const char*, 9> kKindOrder = {
    itaca_kind::GrupoDesconocido,     itaca_kind::ContenidoDesconocido,
    itaca_kind::ContenidoDeOtroCurso, itaca_kind::DocenteDesconocido,
    itaca_kind::AulaDesconocida,      itaca_kind::OcupacionDesconocida,
    itaca_kind::SesionFueraDePlantilla, itaca_kind::DocenteEnDosSitios,
    itaca_kind::AulaConDosDocentes};

// Compares by string content, not pointer, so an equal string from elsewhere gets the same rank;
// an unlisted kind gets 9.
std::size_t kindRank(const char* kind) {
  for (std::size_t i = 0; i < kKindOrder.size(); ++i)
    if (std::string_view(kKindOrder[i]) == kind) return i;
  return kKindOrder.size();
}

constexpr std::array<const char*, 7> kDayNames = {"lunes",   "martes", "miércoles", "jueves",
                                                  "viernes", "sábado", "domingo"};

// "el lunes" / "del lunes" (by `article`), "sin día", or the letter quoted
// when it names no day.
std::string dayPhrase(const std::string& dia, const char* article) {
  // A nonzero dayNumber indexes kDayNames as n - 1, so it must lie in 1 to 7.
  if (const int n = dayNumber(dia)) return std::string(article) + " " + kDayNames[n - 1];
  if (dia.empty()) return "sin día";
  return std::string(article) + " día \"" + dia + "\"";
}

std::string sessionPhrase(const SessionRecord& r) {
  return "sesión " + r.orden + " (" + r.desde + "-" + r.hasta + ")";
}

std::string quoted(const std::string& code) { return "\"" + code + "\""; }

// A code and, when the reference knows it, its name: 11111111A (García, Ana).
std::string named(const ItacaReference* reference, ItacaReference::Kind kind,
                  const std::string& code) {
  // The conditional yields a temporary string in both branches, and binding it to a const
  // reference keeps it alive to the end of the function.
  const std::string& name = reference ? reference->name(kind, code) : std::string();
  return name.empty() ? code : code + " (" + name + ")";
}

// What the record holds besides its slot.
std::string placePhrase(const SessionRecord& r) {
  if (r.occupation) return "ocupación " + r.ocupacion;
  return "grupo " + r.grupo + ", contenido " + r.contenido +
         (r.aula.empty() ? std::string(", sin aula") : ", aula " + r.aula);
}

// "Clase del lunes, sesión 2 (08:55-09:50): grupo 1A, contenido ING1,
// docente 22222222B, aula A2".
std::string describe(const SessionRecord& r) {
  std::string text = (r.occupation ? "Ocupación " : "Clase ") + dayPhrase(r.dia, "del") + ", " +
                     sessionPhrase(r) + ": ";
  const std::string teacher = r.docente.empty() ? "sin docente" : "docente " + r.docente;
  if (r.occupation) return text + teacher + ", ocupación " + r.ocupacion;
  return text + "grupo " + r.grupo + ", contenido " + r.contenido + ", " + teacher +
         (r.aula.empty() ? std::string(", sin aula") : ", aula " + r.aula);
}

std::string listed(const std::vector<std::string>& codes) {
  std::string out;
  for (const auto& code : codes) out += (out.empty() ? "" : ", ") + code;
  return out;
}

std::string courses(const std::vector<std::string>& codes) {
  // One code reads "el curso 1ESO", two read "los cursos 1ESO, 2ESO".
  return (codes.size() == 1 ? "el curso " : "los cursos ") + listed(codes);
}

// Why a record's session is not among its template's sessions of that day,
// or empty when it is.
std::string sessionFault(const SessionRecord& r, const ItacaReference& reference) {
  // The checks run day, template, session order, then hours, and the first that fails gives the
  // text. For example, a session of 08:55-09:50 whose template session of the same day and order
  // runs 09:00-09:55 yields "... es de 09:00 a 09:55".
  if (dayNumber(r.dia) == 0)
    return r.dia.empty() ? "la sesión no tiene día de la semana"
                         : quoted(r.dia) + " no es un día de la semana de ITACA";
  if (!reference.hasTemplate(r.plantilla))
    return "el documento de ITACA no tiene sesiones de la plantilla " + quoted(r.plantilla);
  const auto sessions = reference.sessions(r.plantilla, r.dia, sessionOrderKey(r.orden));
  if (sessions.empty())
    return "la plantilla " + r.plantilla + " no tiene sesión " + r.orden + " " +
           dayPhrase(r.dia, "el");
  // One matching session with equal hours is enough. Hours are compared as text, so 8:55 and 08:55
  // differ.
  for (const TemplateSession* s : sessions)
    if (s->desde == r.desde && s->hasta == r.hasta) return {};
  return "en la plantilla " + r.plantilla + " la sesión " + r.orden + " " + dayPhrase(r.dia, "del") +
         " es de " + sessions.front()->desde + " a " + sessions.front()->hasta;
}

void checkRecord(const SessionRecord& r, std::size_t index, const ItacaReference& reference,
                 std::vector<Finding>& found) {
  // Each finding of this record carries only this record's index.
  const auto warn = [&](const char* kind, const std::string& why) {
    found.push_back({kind, describe(r) + ": " + why + ".", {index}});
  };
  const auto unknown = [&](const char* kind, const char* what, ItacaReference::Kind k,
                           const std::string& code) {
    if (!reference.has(k, code))
      warn(kind, std::string(what) + " " + quoted(code) + " no está en el documento de ITACA");
  };
  if (r.occupation) {
    unknown(itaca_kind::OcupacionDesconocida, "la ocupación", ItacaReference::Ocupacion,
            r.ocupacion);
  } else {
    unknown(itaca_kind::GrupoDesconocido, "el grupo", ItacaReference::Grupo, r.grupo);
    unknown(itaca_kind::ContenidoDesconocido, "el contenido", ItacaReference::Contenido,
            r.contenido);
    // The warning needs courses on both sides and none shared. For example, a subject given for
    // 1ESO and a group only in 2ESO warns; a subject with no listed courses never warns.
    const auto& given = reference.subjectCourses(r.contenido);
    // This is a copy rather than a reference, because the record's own curso is appended to it.
    std::vector<std::string> ofGroup = reference.groupCourses(r.grupo);
    if (!r.curso.empty() && std::find(ofGroup.begin(), ofGroup.end(), r.curso) == ofGroup.end())
      ofGroup.push_back(r.curso);
    const bool shared = std::any_of(ofGroup.begin(), ofGroup.end(), [&](const std::string& c) {
      return std::find(given.begin(), given.end(), c) != given.end();
    });
    if (!given.empty() && !ofGroup.empty() && !shared)
      warn(itaca_kind::ContenidoDeOtroCurso,
           "el documento de ITACA da el contenido " + quoted(r.contenido) + " para " +
               courses(given) + ", no para " + courses(ofGroup) + " del grupo");
    // Rooms and teachers are checked only when given; an empty one is no fault here.
    if (!r.aula.empty()) unknown(itaca_kind::AulaDesconocida, "el aula", ItacaReference::Aula, r.aula);
  }
  if (!r.docente.empty())
    unknown(itaca_kind::DocenteDesconocido, "el docente", ItacaReference::Docente, r.docente);
  // The session check runs for classes and occupations alike.
  const std::string fault = sessionFault(r, reference);
  if (!fault.empty()) warn(itaca_kind::SesionFueraDePlantilla, fault);
}

// The records that share `who` and a slot (template, day, session), for
// those records `who` gives a non-empty value for; groups in the order of
// their first record. Records without a day of the week share no slot.
template <class Who>
std::vector<std::vector<std::size_t>> bySlot(const std::vector<SessionRecord>& records, Who who) {
  std::vector<std::vector<std::size_t>> groups;
  std::unordered_map<std::string, std::size_t> index;
  for (std::size_t i = 0; i < records.size(); ++i) {
    const SessionRecord& r = records[i];
    const std::string& code = who(r);
    if (code.empty() || dayNumber(r.dia) == 0) continue;
    std::string key = code;
    // The parts are joined with 0x1F so neighbouring strings cannot run together into one key. The
    // order goes through sessionOrderKey, as the reference's session index does.
    for (const std::string* part : {&r.plantilla, &r.dia}) (key += '\x1f') += *part;
    (key += '\x1f') += sessionOrderKey(r.orden);
    // try_emplace stores the next group position only for a new key, so groups follow their first
    // record and each later record joins its key's group.
    const auto [it, added] = index.try_emplace(std::move(key), groups.size());
    if (added) groups.emplace_back();
    groups[it->second].push_back(i);
  }
  return groups;
}

// How many different values `what` gives over the records.
template <class What>
std::size_t distinct(const std::vector<SessionRecord>& records, const std::vector<std::size_t>& at,
                     What what) {
  std::vector<std::string> seen;
  for (std::size_t i : at) {
    std::string value = what(records[i]);
    // Empty values are not counted, so a record without a docente cannot by itself make a room
    // clash.
    if (!value.empty() && std::find(seen.begin(), seen.end(), value) == seen.end())
      seen.push_back(std::move(value));
  }
  return seen.size();
}

void checkTeachers(const std::vector<SessionRecord>& records, const ItacaReference* reference,
                   std::vector<Finding>& found) {
  const auto teacher = [](const SessionRecord& r) -> const std::string& { return r.docente; };
  for (auto& at : bySlot(records, teacher)) {
    // The same subject with two groups at once is one class given to both.
    const auto activity = [](const SessionRecord& r) {
      // The prefix keeps a class and an occupation apart even when activity() gives the same text
      // for both.
      return (r.occupation ? "o:" : "c:") + r.activity();
    };
    // A teacher's slot becomes a finding only with at least two distinct activities.
    if (distinct(records, at, activity) < 2) continue;
    const SessionRecord& first = records[at.front()];
    std::string detail = "El docente " + named(reference, ItacaReference::Docente, first.docente) +
                         " está en dos sitios a la vez " + dayPhrase(first.dia, "el") + ", " +
                         sessionPhrase(first) + ": ";
    for (std::size_t n = 0; n < at.size(); ++n)
      detail += (n ? "; " : "") + placePhrase(records[at[n]]);
    // The positions are moved into the finding; the loop variable refers into the temporary
    // vector, which lives through the loop.
    found.push_back({itaca_kind::DocenteEnDosSitios, detail + ".", std::move(at)});
  }
}

void checkRooms(const std::vector<SessionRecord>& records, const ItacaReference* reference,
                std::vector<Finding>& found) {
  const auto room = [](const SessionRecord& r) -> const std::string& { return r.aula; };
  for (auto& at : bySlot(records, room)) {
    // A room clash needs two distinct non-empty teachers. Two groups with one teacher, or one
    // teacher and one empty docente, are not reported.
    if (distinct(records, at, [](const SessionRecord& r) { return r.docente; }) < 2) continue;
    const SessionRecord& first = records[at.front()];
    std::string detail = "El aula " + named(reference, ItacaReference::Aula, first.aula) +
                         " tiene dos profesores a la vez " + dayPhrase(first.dia, "el") + ", " +
                         sessionPhrase(first) + ": ";
    for (std::size_t n = 0; n < at.size(); ++n) {
      const SessionRecord& r = records[at[n]];
      detail += (n ? "; " : "") +
                (r.docente.empty() ? std::string("sin docente")
                                   : "docente " + named(reference, ItacaReference::Docente, r.docente)) +
                " con el grupo " + r.grupo + ", contenido " + r.contenido;
    }
    found.push_back({itaca_kind::AulaConDosDocentes, detail + ".", std::move(at)});
  }
}

}  // namespace

std::vector<Finding> checkForItaca(const std::vector<SessionRecord>& records,
                                   const ItacaReference* reference) {
  std::vector<Finding> found;
  // Without a reference the per-record checks are skipped, and named() then gives bare codes.
  if (reference)
    for (std::size_t i = 0; i < records.size(); ++i) checkRecord(records[i], i, *reference, found);
  checkTeachers(records, reference, found);
  checkRooms(records, reference, found);
  // stable_sort keeps, within a kind, the order the checks produced: record order for per-record
  // kinds, first-record order for clashes.
  std::stable_sort(found.begin(), found.end(), [](const Finding& a, const Finding& b) {
    return kindRank(a.kind) < kindRank(b.kind);
  });
  return found;
}

std::size_t TimetableReview::classCount() const {
  return static_cast<std::size_t>(std::count_if(records.begin(), records.end(),
                                                [](const SessionRecord& r) { return !r.occupation; }));
}

TimetableReview reviewTimetable(const Document& timetable, std::optional<ItacaReference> reference) {
  TimetableReview review;
  const pugi::xml_node root = timetable.selectSingle("/centro");
  review.codigo = attr(root, "codigo");
  review.denominacion = attr(root, "denominacion");
  review.curso = attr(root, "curso");
  review.fechaExportacion = attr(root, "fecha_exportacion");
  review.records = readSessionRecords(timetable);
  review.reference = std::move(reference);
  review.findings = checkForItaca(review.records, review.reference ? &*review.reference : nullptr);
  return review;
}

}  // namespace tvi
