// Steps 1 to 5: the catalogue tables ASIGNOMT, PROFT, AULAT, CURSOST and
// GRUPOST, each rebuilt from nothing.

#include <unordered_map>

#include "import/short_codes.h"
#include "import/step_support.h"
#include "import/steps.h"
#include "tables/catalogue.h"

namespace tvi {

using steps::ansiAttr;
using steps::inQuotes;
using steps::stepTable;

// Three passes over the document's contenido elements: the first settles each subject's code by
// the rule alone and records every name, the second gives spare codes to the subjects the rule
// left out, and the third writes ASIGNOMT in document order. The returned sets hold every code and
// name given out, and step 2 must receive them to keep its occupations clear of these.
GivenOut TransformarContenidos(const ImportContext& c) {
  GivenOut given;
  // ASIGNOMT starts empty on each run; step 2 then appends to this same table without recreating
  // it.
  recreateTable(c.folder, TableId::ASIGNOMT);
  auto table = stepTable(c.folder, TableId::ASIGNOMT, false);
  table->open();
  const std::string nameAttribute =
      inLanguage("nombre", *languageFor(LanguageUse::Names, c.language));

  // Record keeps its rule code; Spare has a new name but a blocked code and gets a spare in the
  // second pass; NoRecord has a repeated name and a blocked code and gets no row at all.
  enum class Fate { Record, Spare, NoRecord };
  struct Subject {
    std::string code, name, cod;  // cod: the candidate until a code is settled
    Fate fate;
    std::string taken;  // the code given out before that cost the record
  };
  std::vector<Subject> subjects;

  // First the rule alone, so every code it gives is exactly its own.
  for (const pugi::xml_node& node : c.DocXML.select("/centro/contenidos/contenido")) {
    Subject s{ansiAttr(node, "codigo"), ansiAttr(node, nameAttribute.c_str()), {}, Fate::NoRecord, {}};
    const std::string stem = leftAnsi(s.code, 4);
    // Only codes given earlier in this pass count, so the first subject in document order keeps a
    // contested code. A taken stem blocks even when the candidate differs: after ABCD is given,
    // ABCDXY is blocked although its candidate ABXY is free.
    const bool stemTaken = given.CodigosUsados.count(stem) > 0;
    // The name is recorded whatever the code's fate, so a later subject with this name counts as
    // repeated even if this one ends with no record.
    const bool newName = given.NombresUsados.insert(s.name).second;
    // A repeated name takes the first four characters; a new name keeps a code of up to four
    // characters, or else its first two and last two. For example codigo ABCDEF gives ABEF with a
    // new name and ABCD with a repeated one; codigo MAT gives MAT.
    s.cod = !newName ? stem
            : s.code.size() <= 4 ? s.code
                                 : leftAnsi(s.code, 2) + rightAnsi(s.code, 2);
    if (!stemTaken && given.CodigosUsados.count(s.cod) == 0) {
      given.CodigosUsados.insert(s.cod);
      s.fate = Fate::Record;
    } else {
      // Notes the code that blocked it, for the report: the stem when it was taken, else the
      // candidate.
      s.taken = stemTaken ? stem : s.cod;
      // A repeated name with a blocked code stays NoRecord; a repeated name whose stem and
      // candidate are free still gets a record, with the stem as its code.
      if (newName) s.fate = Fate::Spare;
    }
    subjects.push_back(std::move(s));
  }

  // A subject with a new name whose stem or candidate was taken would lose
  // every class (step 6 finds it neither by code nor by name): it gets a
  // spare code that no other subject holds.
  for (Subject& s : subjects) {
    if (s.fate != Fate::Spare) continue;
    // Runs only after every rule code is settled, so a spare never takes a code the rule gives a
    // later subject; inserting each spare at once keeps the spares apart from each other too.
    std::string spare = spareSubjectCode(s.cod, given.CodigosUsados);
    c.report.add("asignatura_codigo_alternativo",
                 "La asignatura " + inQuotes(s.name) + " (código " + inQuotes(s.code) +
                     ") recibe el código " + inQuotes(spare) + " porque " + inQuotes(s.taken) +
                     " ya estaba dado.");
    s.cod = std::move(spare);
    given.CodigosUsados.insert(s.cod);
  }

  for (const Subject& s : subjects) {
    if (s.fate == Fate::NoRecord) {
      c.report.add("asignatura_sin_registro",
                   "La asignatura " + inQuotes(s.name) + " (código " + inQuotes(s.code) +
                       ") no recibe registro en ASIGNOMT: su nombre ya estaba dado y el código " +
                       inQuotes(s.taken) + " también; sus clases se buscan por el nombre.");
      continue;
    }
    table->append();
    table->setString("COD", s.cod);
    // CODLARGO is the name cut to eight characters; ABREV_ITACA keeps the document's code, by
    // which step 6 first looks for the subject.
    table->setString("CODLARGO", leftAnsi(s.name, 8));
    table->setString("NOMBRE", s.name);
    table->setBool("ESTAREA", false);
    table->setString("ABREV_ITACA", s.code);
    table->post();
  }
  table->close();
  return given;
}

// Appends to the ASIGNOMT that step 1 wrote, so it must run after step 1 and receive the sets that
// step 1 returned. A repeated name is reported but does not stop the record, and each occupation's
// new code joins the set.
void TransformarOcupaciones(const ImportContext& c, GivenOut& given) {
  auto table = stepTable(c.folder, TableId::ASIGNOMT, false);
  table->open();
  const std::string nameAttribute =
      inLanguage("nombre", *languageFor(LanguageUse::Names, c.language));

  for (const pugi::xml_node& node : c.DocXML.select("/centro/ocupaciones/ocupacion")) {
    const std::string code = ansiAttr(node, "codigo");
    const std::string name = ansiAttr(node, nameAttribute.c_str());
    // An occupation is found later only by its ITACA code (step 8), never
    // by name: one that took no record because a subject or an occupation
    // already had its name would enter every session without a task code.
    // It keeps a record of its own; the name is only noted.
    if (!given.NombresUsados.insert(name).second)
      c.report.add(
          "ocupacion_nombre_repetido",
          "La ocupación " + inQuotes(name) + " (código " + inQuotes(code) +
              ") tiene el nombre de otra asignatura u ocupación; recibe un código propio.");
    // The candidate is an asterisk followed by the code's last three characters, or by the whole
    // code when it is shorter: 12345 gives *345, and 7 gives *7.
    std::string candidate = "*" + (code.size() < 3 ? code : rightAnsi(code, 3));
    if (given.CodigosUsados.count(candidate)) {
      // On a clash the first three characters stay and the fourth walks from A up to character
      // code 255. If *345 is taken, the tries are *34A, *34B and so on; for *7 they are *7A, *7B.
      // Inside the loop, c is that character code and hides the context.
      const std::string stem = leftAnsi(candidate, 3);
      std::string found;
      for (int c = 'A'; c <= 255 && found.empty(); ++c) {
        std::string next = stem + static_cast<char>(c);
        if (!given.CodigosUsados.count(next)) found = std::move(next);
      }
      // Past the last character code the rule has nothing left to try.
      candidate = found.empty() ? spareSubjectCode(candidate, given.CodigosUsados) : found;
    }
    // Recorded before the next occupation, so two occupations with the same last three characters
    // get different codes.
    given.CodigosUsados.insert(candidate);
    table->append();
    table->setString("COD", candidate);
    table->setString("CODLARGO", leftAnsi(name, 8));
    table->setString("NOMBRE", name);
    // CODTAREA and ABREV_ITACA both hold the document code; ESTAREA true sets occupations apart
    // from step 1's subjects.
    table->setString("CODTAREA", code);
    table->setBool("ESTAREA", true);
    table->setString("ABREV_ITACA", code);
    table->post();
  }
  table->close();
}

namespace {

// ruleCode is what the rule would have given, and code is the one actually written.
void reportSpare(Report& report, const char* table, const std::string& who,
                 const ShortCode& code) {
  report.add("codigo_corto_alternativo",
             std::string(table) + ": " + who + " recibe el código " + inQuotes(code.code) +
                 " en lugar de " + inQuotes(code.ruleCode) +
                 ", que sería más largo de cuatro caracteres o ya estaría dado.");
}

}  // namespace

// Reads every teacher before writing, because assignShortCodes takes the whole list of initials at
// once. The name is written as surname1 surname2, given, and the initials are the first letters of
// those three, so García López, Ana yields GLA.
void TransformarDocentes(const ImportContext& c) {
  recreateTable(c.folder, TableId::PROFT);
  struct Teacher {
    std::string name, dni, joined, teaching;
  };
  std::vector<Teacher> teachers;
  std::vector<std::string> initials;
  for (const pugi::xml_node& node : c.DocXML.select("/centro/docentes/docente")) {
    const std::string surname1 = ansiAttr(node, "apellido1");
    const std::string surname2 = ansiAttr(node, "apellido2");
    const std::string given = ansiAttr(node, "nombre");
    teachers.push_back({surname1 + " " + surname2 + ", " + given, ansiAttr(node, "documento"),
                        ansiAttr(node, "fecha_ingreso"), ansiAttr(node, "ensenanza")});
    initials.push_back(leftAnsi(surname1, 1) + leftAnsi(surname2, 1) + leftAnsi(given, 1));
  }
  // The write loop reads codes[i] for teachers[i], so it relies on one code per initials entry, in
  // the same order.
  const auto codes = assignShortCodes(ShortCodeRule::Teacher, initials, "PROFT");

  auto table = stepTable(c.folder, TableId::PROFT, false);
  table->open();
  for (std::size_t i = 0; i < teachers.size(); ++i) {
    const Teacher& t = teachers[i];
    table->append();
    table->setString("ABREV", codes[i].code);
    table->setString("NOMBRE", t.name);
    table->setString("DNI", t.dni);
    table->setString("F_TOMAPOS", t.joined);
    table->setString("ENSENANZA", t.teaching);
    table->post();
    if (codes[i].spare)
      reportSpare(c.report, "PROFT",
                  "el profesor " + inQuotes(t.name) + " (DNI " + inQuotes(t.dni) + ")", codes[i]);
  }
  table->close();
}

// The short-code base is the document code cut to four characters, or the name cut to four when
// the code is empty: a room with no code named Laboratorio starts from Labo.
void TransformarAulas(const ImportContext& c) {
  recreateTable(c.folder, TableId::AULAT);
  struct Room {
    std::string name, code;
  };
  std::vector<Room> rooms;
  std::vector<std::string> bases;
  for (const pugi::xml_node& node : c.DocXML.select("/centro/aulas/aula")) {
    Room r{ansiAttr(node, "nombre"), ansiAttr(node, "codigo")};
    bases.push_back(leftAnsi(r.code.empty() ? r.name : r.code, 4));
    rooms.push_back(std::move(r));
  }
  const auto codes = assignShortCodes(ShortCodeRule::Room, bases, "AULAT");

  auto table = stepTable(c.folder, TableId::AULAT, false);
  table->open();
  for (std::size_t i = 0; i < rooms.size(); ++i) {
    table->append();
    table->setString("ABREV", codes[i].code);
    table->setString("NOMBRE", rooms[i].name);
    // ABREV_ITACA keeps the document code, by which step 7 finds the room of a session.
    table->setString("ABREV_ITACA", rooms[i].code);
    table->post();
    if (codes[i].spare)
      reportSpare(
          c.report, "AULAT",
          "el aula " + inQuotes(rooms[i].name) + " (código " + inQuotes(rooms[i].code) + ")",
          codes[i]);
  }
  table->close();
}

namespace {

// The first element of a collection for each value of `keyAttr` gives the
// value of `valueAttr`, as a walk in document order would find it.
std::unordered_map<std::string, std::string> firstByKey(const Document& doc, const char* path,
                                                        const char* keyAttr,
                                                        const char* valueAttr) {
  // try_emplace keeps the first value for each key, so later duplicates in document order are
  // ignored; an empty key is stored like any other.
  std::unordered_map<std::string, std::string> map;
  for (const pugi::xml_node& node : doc.select(path))
    map.try_emplace(ansiAttr(node, keyAttr), ansiAttr(node, valueAttr));
  return map;
}

std::string valueOf(const std::unordered_map<std::string, std::string>& map,
                    const std::string& key) {
  const auto it = map.find(key);
  // An absent key gives an empty string, so a course or group with an unknown teaching gets an
  // empty NIVEL.
  return it == map.end() ? std::string() : it->second;
}

}  // namespace

// Writes CURSOST from cursos and GRUPOST from grupos. It reads PROFT for the tutors, so step 3
// must have run first. Both tables are recreated here, before either is written.
void TransformarCursosGrupos(const ImportContext& c) {
  recreateTable(c.folder, TableId::GRUPOST);
  recreateTable(c.folder, TableId::CURSOST);
  const auto teachings =
      firstByKey(c.DocXML, "/centro/ensenanzas/ensenanza", "ensenanza", "abreviatura");
  // Every course gets the settled template's shift, or an empty one when the template has none.
  const std::string turno = toAnsi(c.plantilla.shift.value_or(std::string()));

  auto courses = stepTable(c.folder, TableId::CURSOST, false);
  courses->open();
  for (const pugi::xml_node& node : c.DocXML.select("/centro/cursos/curso")) {
    const std::string parent = ansiAttr(node, "padre");
    const std::string abbreviation = ansiAttr(node, "abreviatura");
    // A top-level course whose abbreviation does not start with its year
    // is a teaching's heading, not a course of pupils.
    const bool startsWithDigit =
        !abbreviation.empty() && abbreviation[0] >= '0' && abbreviation[0] <= '9';
    // For example, a top-level ESO is skipped and 1ESO is kept; any course with a padre is kept
    // whatever its abbreviation.
    if (parent.empty() && !startsWithDigit) continue;
    courses->append();
    // ABREV is the abbreviation cut to three characters and CURSO is its first character; ESTUD
    // keeps it whole.
    courses->setString("ABREV", leftAnsi(abbreviation, 3));
    courses->setString("TURNO", turno);
    courses->setString("NIVEL", valueOf(teachings, ansiAttr(node, "ensenanza")));
    courses->setString("CURSO", leftAnsi(abbreviation, 1));
    courses->setString("CLAVE", ansiAttr(node, "codigo"));
    courses->setString("ESTUD", abbreviation);
    courses->post();
  }
  courses->close();

  // The first curso listed for each grupo becomes the group's CLAVECURSO, which step 6 uses to
  // find the groups of each course.
  const auto courseOfGroup =
      firstByKey(c.DocXML, "/centro/cursos_grupo/curso_grupo", "grupo", "curso");
  struct Group {
    std::string key, name, shift, teaching, tutor;
  };
  std::vector<Group> groups;
  std::vector<std::string> bases;
  {
    // PROFT is open only inside this block and is closed before GRUPOST is written.
    auto teachers = stepTable(c.folder, TableId::PROFT);
    teachers->open();
    for (const pugi::xml_node& node : c.DocXML.select("/centro/grupos/grupo")) {
      Group g{ansiAttr(node, "codigo"), ansiAttr(node, "nombre"), ansiAttr(node, "turno"),
              ansiAttr(node, "ensenanza"), {}};
      // The principal tutor wins; the secondary one is used only when the principal is empty.
      // Either is turned from a DNI into the teacher's PROFT short code.
      std::string tutor = ansiAttr(node, "tutor_ppal");
      if (tutor.empty()) tutor = ansiAttr(node, "tutor_sec");
      g.tutor = steps::lookup(*teachers, "DNI", tutor, "ABREV");
      // The base is the key's first three characters and its last one: 1ESOA gives 1ESA. The same
      // last character is written as GRUPO, and the first as CURSO.
      bases.push_back(leftAnsi(g.key, 3) + rightAnsi(g.key, 1));
      groups.push_back(std::move(g));
    }
    teachers->close();
  }
  const auto codes = assignShortCodes(ShortCodeRule::Group, bases, "GRUPOST");

  auto table = stepTable(c.folder, TableId::GRUPOST, false);
  table->open();
  for (std::size_t i = 0; i < groups.size(); ++i) {
    const Group& g = groups[i];
    table->append();
    table->setString("ABREV", codes[i].code);
    table->setString("TURNO", g.shift);
    table->setString("NIVEL", valueOf(teachings, g.teaching));
    table->setString("CURSO", leftAnsi(g.key, 1));
    table->setString("GRUPO", rightAnsi(g.key, 1));
    table->setString("CLAVE", g.key);
    table->setString("CLAVECURSO", valueOf(courseOfGroup, g.key));
    table->setString("DESCRIP", g.name);
    table->setString("ENSENANZA", g.teaching);
    table->setString("TUTOR", g.tutor);
    table->post();
    if (codes[i].spare)
      reportSpare(c.report, "GRUPOST",
                  "el grupo " + inQuotes(g.key) + " (" + inQuotes(g.name) + ")", codes[i]);
  }
  table->close();
}

}  // namespace tvi
