// Steps 6 to 10: the assignment table ASIGT (base rows, the groups'
// classes, the teachers' occupations), the pruning of groups and teachers
// left without classes, and the slot table.

#include <cmath>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "import/step_support.h"
#include "import/steps.h"
#include "tables/catalogue.h"

namespace tvi {

using steps::ansiAttr;
using steps::fillIfEmpty;
using steps::inQuotes;
using steps::stepTable;

namespace {

// Field lists for ASIGT's locate: a class is found by group key, course key and document content
// code, and one teacher's row of that class adds CPROF.
constexpr const char* kClassKey = "CLAVE;CLAVECURSO;ASIG_ITACA";
constexpr const char* kClassTeacherKey = "CLAVE;CLAVECURSO;ASIG_ITACA;CPROF";

// The weekly pattern Velmaran reads from a class's hours: up to 13 sessions
// one "1" each; past that the excess in digits, then 13 "1".
std::string sessionPattern(long hours) {
  // No hours give an empty pattern. For example, 5 hours give 11111, 13 give thirteen 1, and 16
  // give 3 followed by thirteen 1.
  if (hours <= 0) return {};
  if (hours <= 13) return std::string(static_cast<std::size_t>(hours), '1');
  return std::to_string(hours - 13) + std::string(13, '1');
}

// One more session for a class row: its hours, and the teacher and room
// where the row has none yet.
void countSession(Table& asig, const std::string& teacher, const std::string& room) {
  // Edits whatever row asig stands on, so the caller must have located the class row first.
  // fillIfEmpty keeps the first teacher and room that a row received.
  asig.edit();
  asig.setFloat("HORAS", asig.asFloat("HORAS") + 1);
  fillIfEmpty(asig, "CPROF", teacher);
  fillIfEmpty(asig, "CAULA", room);
  asig.post();
}

}  // namespace

// Needs ASIGNOMT from steps 1 and 2 and GRUPOST from step 5. Each contenido whose subject code is
// found yields one row per group of its course, with four placeholder hours that step 7 replaces
// when it runs.
void CrearAsignaciones(const ImportContext& c) {
  recreateTable(c.folder, TableId::ASIGT);
  auto asig = stepTable(c.folder, TableId::ASIGT, false);
  asig->open();
  auto grupos = stepTable(c.folder, TableId::GRUPOST);
  grupos->open();
  auto nomAsg = stepTable(c.folder, TableId::ASIGNOMT);
  nomAsg->open();

  // GRUPOST does not change during the step: its rows are read once, per
  // course, in the table's order.
  struct GroupRow {
    std::string clave, abrev, turno, nivel, curso, grupo;
  };
  std::unordered_map<std::string, std::vector<GroupRow>> groupsOfCourse;
  // Groups are keyed by CLAVECURSO from step 5, so a content reaches only the groups whose
  // curso_grupo named its course.
  for (grupos->first(); !grupos->eof(); grupos->next())
    groupsOfCourse[grupos->asString("CLAVECURSO")].push_back(
        {grupos->asString("CLAVE"), grupos->asString("ABREV"), grupos->asString("TURNO"),
         grupos->asString("NIVEL"), grupos->asString("CURSO"), grupos->asString("GRUPO")});

  // A subject without a code of its own is looked for by its name, in the
  // language typed; a text naming neither tries no name.
  const std::optional<Language> byName = languageFor(LanguageUse::NameSearch, c.language);
  // When languageFor gives nothing, nameAttribute stays empty and the name search below is never
  // tried.
  const std::string nameAttribute = byName ? inLanguage("nombre", *byName) : std::string();
  std::set<std::string> coursesReported;

  for (const pugi::xml_node& node : c.DocXML.select("/centro/contenidos/contenido")) {
    const std::string curso = ansiAttr(node, "curso");
    const std::string codigo = ansiAttr(node, "codigo");
    std::string cod;
    // The document code is tried first against ABREV_ITACA. The name is tried only when that finds
    // no COD; this is how subjects that step 1 left without a record reach the code of the subject
    // whose name they share.
    if (nomAsg->locate("ABREV_ITACA", codigo)) cod = nomAsg->asString("COD");
    if (cod.empty() && byName &&
        nomAsg->locate("NOMBRE", ansiAttr(node, nameAttribute.c_str())))
      cod = nomAsg->asString("COD");
    if (cod.empty()) {
      c.report.add("contenido_sin_codigo",
                   "El contenido " + inQuotes(codigo) + " del curso " + inQuotes(curso) +
                       " no tiene código en ASIGNOMT (ni por su código ni por su nombre): "
                       "no da clases.");
      continue;
    }
    const auto found = groupsOfCourse.find(curso);
    if (found == groupsOfCourse.end()) {
      // Reported once per course, though every content of that course is skipped.
      if (coursesReported.insert(curso).second)
        c.report.add("curso_sin_grupos", "El curso " + inQuotes(curso) +
                                             " no tiene grupos en GRUPOST: sus contenidos no "
                                             "dan clases.");
      continue;
    }
    for (const GroupRow& g : found->second) {
      asig->append();
      asig->setString("CASIG", cod);
      asig->setString("CGRUP", g.abrev);
      asig->setString("CAULA", "");
      asig->setString("TURNO", g.turno);
      asig->setString("NIVEL", g.nivel);
      asig->setString("CURSO", g.curso);
      asig->setString("GRUPO", g.grupo);
      // HORAS 4 and SESIONES 1111 agree with sessionPattern(4); these placeholder values stay when
      // step 7 does not run.
      asig->setFloat("HORAS", 4);
      asig->setString("SESIONES", "1111");
      asig->setString("CLAVE", g.clave);
      asig->setString("CLAVECURSO", curso);
      asig->setString("CTAREA", "*479");
      asig->setString("ASIG_ITACA", codigo);
      asig->post();
    }
  }
  asig->close();
  grupos->close();
  nomAsg->close();
}

constexpr const char* kGroupSessionsPath = "/centro/horarios_grupo/horario_grupo";

bool hasGroupSessions(const ImportContext& c) {
  // One matching element is enough; the sessions' plantilla is not checked here.
  return static_cast<bool>(c.DocXML.selectSingle(kGroupSessionsPath));
}

// Walks only the group sessions of the settled template. Each session is matched to its class row,
// and RegistrosUsados holds the record numbers of the rows that some session reached. A row's
// first session resets its hours to 1 and later ones add 1. A different teacher gets a row of its
// own. Rows never reached are deleted before SESIONES is rebuilt from HORAS. For example, sessions
// T1, T1, T2, T2 leave the base row with T1 and 2 hours and a new row with T2 and 2 hours.
void TransformarHorariosGrupo(const ImportContext& c) {
  const auto sessions = c.DocXML.select(kGroupSessionsPath);

  auto asig = stepTable(c.folder, TableId::ASIGT);
  asig->open();
  auto grupos = stepTable(c.folder, TableId::GRUPOST);
  grupos->open();
  auto prof = stepTable(c.folder, TableId::PROFT);
  prof->open();
  auto aulas = stepTable(c.folder, TableId::AULAT);
  aulas->open();

  std::unordered_set<int> RegistrosUsados;
  const std::string plantilla = toAnsi(c.plantilla.code);
  steps::SessionTally tally;

  for (const pugi::xml_node& node : sessions) {
    if (ansiAttr(node, "plantilla") != plantilla) continue;
    const std::string grupo = ansiAttr(node, "grupo");
    const std::string curso = ansiAttr(node, "curso");
    const std::string contenido = ansiAttr(node, "contenido");
    const std::string docente = ansiAttr(node, "docente");
    const std::string aula = ansiAttr(node, "aula");

    if (!asig->locate(kClassKey, std::vector<std::string>{grupo, curso, contenido})) {
      // The key joins the fields with a unit separator, so different ways of splitting the same
      // text never make the same key.
      tally.note("sesion_sin_clase", grupo + '\x1f' + curso + '\x1f' + contenido,
                 "Grupo " + inQuotes(grupo) + ", curso " + inQuotes(curso) + ", contenido " +
                     inQuotes(contenido) +
                     ": no hay clase en ASIGT (el contenido no tiene código en ASIGNOMT o el "
                     "grupo no es de ese curso); sesiones pasadas por alto");
      continue;
    }
    const std::string teacher = steps::lookup(*prof, "DNI", docente, "ABREV");
    const std::string room = steps::lookup(*aulas, "ABREV_ITACA", aula, "ABREV");
    if (!docente.empty() && teacher.empty())
      tally.note("sesion_docente_desconocido", docente,
                 "El docente con documento " + inQuotes(docente) +
                     " no está en PROFT: sus sesiones de grupo quedan sin profesor");
    if (!aula.empty() && room.empty())
      tally.note("sesion_aula_desconocida", aula,
                 "El aula " + inQuotes(aula) + " no está en AULAT: sus sesiones quedan sin aula");

    // recNo is the row that locate just stood on; a false insert means that row has already
    // counted a session.
    if (RegistrosUsados.insert(asig->recNo()).second) {
      // The class's first session: its hours count from here.
      asig->edit();
      // Setting 1 here, rather than adding, discards step 6's four placeholder hours.
      asig->setFloat("HORAS", 1);
      fillIfEmpty(*asig, "CPROF", teacher);
      fillIfEmpty(*asig, "CAULA", room);
      asig->post();
      continue;
    }
    // Read before the locate below, which may move the cursor off the class row.
    const std::string casig = asig->asString("CASIG");
    const std::string cgrup = asig->asString("CGRUP");
    // The row's teacher matches; an empty CPROF matches only a session with no known teacher.
    if (asig->asString("CPROF") == teacher) {
      countSession(*asig, teacher, room);
      continue;
    }
    // Otherwise, this teacher may already have a row of the class from an earlier session.
    if (asig->locate(kClassTeacherKey,
                     std::vector<std::string>{grupo, curso, contenido, teacher})) {
      countSession(*asig, teacher, room);
      continue;
    }
    // Positions grupos on the class's group, whose TURNO, NIVEL, CURSO and GRUPO the new row
    // copies.
    if (!grupos->locate("ABREV", cgrup)) {
      tally.note("sesion_sin_grupo", grupo + '\x1f' + curso + '\x1f' + contenido + '\x1f' + teacher,
                 "Grupo " + inQuotes(grupo) + ", contenido " + inQuotes(contenido) +
                     ": el grupo " + inQuotes(cgrup) +
                     " no está en GRUPOST, la clase del profesor " + inQuotes(teacher) +
                     " no se añade; sesiones pasadas por alto");
      continue;
    }
    // A further teacher of the class gets a row of its own.
    asig->append();
    asig->setString("CASIG", casig);
    asig->setString("CPROF", teacher);
    asig->setString("CGRUP", cgrup);
    asig->setString("CAULA", room);
    asig->setString("TURNO", grupos->asString("TURNO"));
    asig->setString("NIVEL", grupos->asString("NIVEL"));
    asig->setString("CURSO", grupos->asString("CURSO"));
    asig->setString("GRUPO", grupos->asString("GRUPO"));
    asig->setFloat("HORAS", 1);
    asig->setString("SESIONES", "1111");
    asig->setString("CLAVE", grupo);
    asig->setString("CLAVECURSO", curso);
    asig->setString("CTAREA", "*479");
    asig->setString("ASIG_ITACA", contenido);
    asig->post();
    // The new row's number joins the set, so the sweep keeps the row and its next session adds to
    // it rather than resetting it.
    RegistrosUsados.insert(asig->recNo());
  }

  // Base rows no session of the template reached are not classes.
  asig->first();
  // The cursor advances only when a row is kept, so the loop relies on deleteRecord leaving it on
  // the following row. Record numbers still match the set because pack comes after.
  while (!asig->eof()) {
    if (RegistrosUsados.count(asig->recNo()) == 0)
      asig->deleteRecord();
    else
      asig->next();
  }
  asig->pack();
  for (asig->first(); !asig->eof(); asig->next()) {
    // Hours are rounded to a whole number before the pattern is built from them.
    const long hours = std::lround(asig->asFloat("HORAS"));
    asig->edit();
    asig->setString("SESIONES", sessionPattern(hours));
    asig->post();
  }

  asig->close();
  grupos->close();
  prof->close();
  aulas->close();
  tally.flushInto(c.report);
}

// Without any occupation session, the tables are left as they are. Each session is counted on one
// row per teacher short code and document occupation code; an unknown occupation or teacher is
// noted and still counted, with an empty code.
void TransformarHorariosOcupaciones(const ImportContext& c, bool soloUnaPlantilla) {
  const auto sessions = c.DocXML.select("/centro/horarios_ocupaciones/horario_ocupacion");
  if (sessions.empty()) return;

  auto nomAsg = stepTable(c.folder, TableId::ASIGNOMT);
  nomAsg->open();
  auto asig = stepTable(c.folder, TableId::ASIGT);
  asig->open();
  auto prof = stepTable(c.folder, TableId::PROFT);
  prof->open();

  const std::string plantilla = toAnsi(c.plantilla.code);
  steps::SessionTally tally;
  for (const pugi::xml_node& node : sessions) {
    const std::string ocupacion = ansiAttr(node, "ocupacion");
    const std::string docente = ansiAttr(node, "docente");
    const std::string sessionTemplate = ansiAttr(node, "plantilla");
    const std::string occupation = steps::lookup(*nomAsg, "ABREV_ITACA", ocupacion, "COD");
    const std::string teacher = steps::lookup(*prof, "DNI", docente, "ABREV");
    // When soloUnaPlantilla is false, sessions of every template are counted.
    if (soloUnaPlantilla && sessionTemplate != plantilla) continue;

    if (occupation.empty())
      tally.note("ocupacion_desconocida", ocupacion,
                 "La ocupación " + inQuotes(ocupacion) +
                     " no está en ASIGNOMT: sus sesiones entran sin código de tarea");
    if (!docente.empty() && teacher.empty())
      tally.note("sesion_docente_desconocido", docente,
                 "El docente con documento " + inQuotes(docente) +
                     " no está en PROFT: sus sesiones de ocupación quedan sin profesor");

    // Sessions whose teacher is not in PROFT share one row per occupation, since their CPROF is
    // empty.
    if (asig->locate("CPROF;ASIG_ITACA", std::vector<std::string>{teacher, ocupacion})) {
      asig->edit();
      asig->setFloat("HORAS", asig->asFloat("HORAS") + 1);
      // Here SESIONES grows by one 1 per session and is not rebuilt by sessionPattern: fifteen
      // sessions give fifteen 1.
      asig->setString("SESIONES", asig->asString("SESIONES") + "1");
      asig->post();
      continue;
    }
    asig->append();
    // CASIG and CTAREA both take the ASIGNOMT code, which is empty when the occupation was not
    // found.
    asig->setString("CASIG", occupation);
    asig->setString("CPROF", teacher);
    asig->setFloat("HORAS", 1);
    asig->setString("SESIONES", "1");
    asig->setString("CTAREA", occupation);
    asig->setString("ASIG_ITACA", ocupacion);
    asig->post();
  }
  nomAsg->close();
  asig->close();
  prof->close();
  tally.flushInto(c.report);
}

namespace {

// Deletes every record of `table` whose ABREV no ASIGT row names in
// `asigField` (after `describe` has seen it), then packs.
template <class Describe>
void pruneWithoutClasses(Table& table, Table& asig, const char* asigField, Describe describe) {
  // describe runs while the cursor still stands on the record, so it can read its fields; the loop
  // advances only on records that are kept.
  table.first();
  while (!table.eof()) {
    if (asig.locate(asigField, table.asString("ABREV"))) {
      table.next();
      continue;
    }
    describe(table);
    table.deleteRecord();
  }
  table.pack();
}

}  // namespace

bool hasGroupWithoutClasses(const ImportContext& c) {
  auto asig = stepTable(c.folder, TableId::ASIGT);
  asig->open();
  auto grupos = stepTable(c.folder, TableId::GRUPOST);
  grupos->open();
  bool found = false;
  // Stops at the first group that no ASIGT row names in CGRUP; an empty GRUPOST gives false.
  for (grupos->first(); !grupos->eof() && !found; grupos->next())
    found = !asig->locate("CGRUP", grupos->asString("ABREV"));
  grupos->close();
  asig->close();
  return found;
}

// Prunes GRUPOST against CGRUP and PROFT against CPROF. ASIGT is only read, so neither pruning
// depends on the other. A teacher with occupation rows from step 8 keeps their record, so this
// step must come after step 8 for those rows to count.
void QuitarSinClases(const ImportContext& c) {
  auto asig = stepTable(c.folder, TableId::ASIGT);
  asig->open();
  auto prof = stepTable(c.folder, TableId::PROFT);
  prof->open();
  auto grupos = stepTable(c.folder, TableId::GRUPOST);
  grupos->open();

  const std::string plantilla = " en la plantilla «" + c.plantilla.code + "».";
  pruneWithoutClasses(*grupos, *asig, "CGRUP", [&](Table& g) {
    c.report.add("grupo_quitado", "Se quita de GRUPOST el grupo " + inQuotes(g.asString("ABREV")) +
                                      " (" + inQuotes(g.asString("CLAVE")) + ", " +
                                      inQuotes(g.asString("DESCRIP")) + "): no tiene clases" +
                                      plantilla);
  });
  grupos->close();
  pruneWithoutClasses(*prof, *asig, "CPROF", [&](Table& p) {
    c.report.add("profesor_quitado",
                 "Se quita de PROFT el profesor " + inQuotes(p.asString("ABREV")) + " (" +
                     inQuotes(p.asString("NOMBRE")) + ", DNI " + inQuotes(p.asString("DNI")) +
                     "): no tiene clases ni ocupaciones" + plantilla);
  });
  prof->close();
  asig->close();
}

}  // namespace tvi
