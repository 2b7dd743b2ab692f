/*
 * Builds an ItacaReference's lookup tables from an ITACA document in one constructor pass. It
 * keeps each kind's codes with a name (and, for subjects, their courses), each group's courses,
 * and the template sessions with an index by template, day and order. The queries then only search
 * these maps, returning shared empty objects for codes the document lacks, so callers can always
 * take a reference.
 */
#include "export/itaca_reference.h"

#include "export/session_records.h"

namespace tvi {

namespace {

// Where each kind of code is listed, and how its name is read.
struct Source {
  ItacaReference::Kind kind;
  const char* path;
  const char* code;
  // Selects how the name is read: a plain nombre, a name in the chosen language with the other as
  // fallback, or a person's surnames and given name.
  enum Name { Plain, ByLanguage, Person } name;
};

// Each entry fills entries_[kind], so the order of this list does not affect lookups.
constexpr Source kSources[] = {
    {ItacaReference::Grupo, "/centro/grupos/grupo", "codigo", Source::Plain},
    {ItacaReference::Contenido, "/centro/contenidos/contenido", "codigo", Source::ByLanguage},
    {ItacaReference::Docente, "/centro/docentes/docente", "documento", Source::Person},
    {ItacaReference::Aula, "/centro/aulas/aula", "codigo", Source::Plain},
    {ItacaReference::Ocupacion, "/centro/ocupaciones/ocupacion", "codigo", Source::ByLanguage},
};

constexpr const char* kCursosGrupo = "/centro/cursos_grupo/curso_grupo";
constexpr const char* kSesiones = "/centro/sesiones_horario/sesion_horario";

// "Apellido1 Apellido2, Nombre", leaving out what is empty.
std::string personName(pugi::xml_node node) {
  std::string surnames = attr(node, "apellido1");
  const std::string second = attr(node, "apellido2");
  if (!second.empty()) surnames += (surnames.empty() ? "" : " ") + second;
  const std::string given = attr(node, "nombre");
  // For example, apellido1 García, an empty apellido2 and nombre Ana give "García, Ana"; with no
  // nombre the result is just "García".
  if (surnames.empty() || given.empty()) return surnames + given;
  return surnames + ", " + given;
}

std::string readName(pugi::xml_node node, Source::Name how, Language language) {
  switch (how) {
    case Source::Plain:
      return attr(node, "nombre");
    case Source::Person:
      return personName(node);
    case Source::ByLanguage: {
      // For example, with Valencian chosen and the Valencian name empty, the Castilian one is
      // returned; if both are empty, the name is empty.
      const Language other =
          language == Language::Valencian ? Language::Castilian : Language::Valencian;
      std::string name = attr(node, inLanguage("nombre", language).c_str());
      return name.empty() ? attr(node, inLanguage("nombre", other).c_str()) : name;
    }
  }
  return {};
}

std::string sessionKey(const std::string& plantilla, const std::string& dia,
                       const std::string& orden) {
  std::string key = plantilla;
  // Separating the parts with 0x1F makes template "A" with day "BC" and template "AB" with day "C"
  // give different keys.
  key += '\x1f';
  key += dia;
  key += '\x1f';
  key += orden;
  return key;
}

void addOnce(std::vector<std::string>& list, std::string value) {
  if (value.empty()) return;
  for (const auto& v : list)
    if (v == value) return;
  list.push_back(std::move(value));
}

const std::vector<std::string> kNoCourses;
const std::string kNoName;

}  // namespace

ItacaReference::ItacaReference(const Document& doc, Language names) {
  for (const Source& source : kSources) {
    auto& entries = entries_[source.kind];
    for (const pugi::xml_node node : doc.select(source.path)) {
      std::string code = attr(node, source.code);
      auto [entry, added] = entries.try_emplace(std::move(code));
      // The first element of a code names it; a subject may come once per
      // course.
      if (added) entry->second.name = readName(node, source.name, names);
      // Each subject element adds its curso, so a code listed once per course gathers all its
      // courses, with empty and repeated ones dropped by addOnce.
      if (source.kind == Contenido) addOnce(entry->second.courses, attr(node, "curso"));
    }
  }
  for (const pugi::xml_node node : doc.select(kCursosGrupo))
    addOnce(groupCourses_[attr(node, "grupo")], attr(node, "curso"));
  for (const pugi::xml_node node : doc.select(kSesiones)) {
    TemplateSession session{attr(node, "plantilla"), attr(node, "dia_semana"),
                            sessionOrderKey(attr(node, "sesion_orden")), attr(node, "hora_desde"),
                            attr(node, "hora_hasta")};
    templates_.insert(session.plantilla);
    // The index stores positions, not pointers, because sessions_ still grows during construction
    // and would invalidate them.
    sessionIndex_[sessionKey(session.plantilla, session.dia, session.orden)].push_back(
        sessions_.size());
    sessions_.push_back(std::move(session));
  }
}

bool ItacaReference::describes(const Document& doc) {
  for (const Source& source : kSources)
    if (doc.selectSingle(source.path)) return true;
  // Any single element of any collection is enough.
  return doc.selectSingle(kCursosGrupo) || doc.selectSingle(kSesiones);
}

bool ItacaReference::has(Kind kind, const std::string& code) const {
  return entries_[kind].count(code) != 0;
}

const std::string& ItacaReference::name(Kind kind, const std::string& code) const {
  const auto it = entries_[kind].find(code);
  return it == entries_[kind].end() ? kNoName : it->second.name;
}

const std::vector<std::string>& ItacaReference::subjectCourses(const std::string& contenido) const {
  const auto it = entries_[Contenido].find(contenido);
  return it == entries_[Contenido].end() ? kNoCourses : it->second.courses;
}

const std::vector<std::string>& ItacaReference::groupCourses(const std::string& grupo) const {
  const auto it = groupCourses_.find(grupo);
  return it == groupCourses_.end() ? kNoCourses : it->second;
}

std::vector<const TemplateSession*> ItacaReference::sessions(const std::string& plantilla,
                                                             const std::string& dia,
                                                             const std::string& orden) const {
  std::vector<const TemplateSession*> out;
  const auto it = sessionIndex_.find(sessionKey(plantilla, dia, orden));
  if (it != sessionIndex_.end())
    for (std::size_t i : it->second) out.push_back(&sessions_[i]);
  return out;
}

bool ItacaReference::hasTemplate(const std::string& plantilla) const {
  return templates_.count(plantilla) != 0;
}

}  // namespace tvi
