#pragma once
// What an ITACA document knows of the codes a timetable names: the groups,
// subjects, teachers, rooms and occupations it has, with the names a person
// knows them by; the courses each subject is given for and each group
// belongs to; and the sessions of each template, day by day.
//
// The export takes it from the document it read, before the root is
// replaced; the check compares the records written against it and the
// preview draws names and the templates' weeks from it.

#include <array>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "app/language.h"
#include "itaca/document.h"

namespace tvi {

// One "sesion_horario"; `orden` as sessionOrderKey gives it.
struct TemplateSession {
  std::string plantilla, dia, orden, desde, hasta;
};

class ItacaReference {
 public:
  enum Kind { Grupo, Contenido, Docente, Aula, Ocupacion };

  // Subjects and occupations are named in `names` ("nombre_val" or
  // "nombre_cas"; the run's languageFor(LanguageUse::Names, ...), as the
  // import names them), the other language's name standing in for an
  // empty one.
  ItacaReference(const Document& doc, Language names);

  // Whether a document has anything to compare a timetable with: one of
  // the collections read here. An exported file has none.
  static bool describes(const Document& doc);

  bool has(Kind kind, const std::string& code) const;
  // The name of a code, or empty when the document has none.
  const std::string& name(Kind kind, const std::string& code) const;
  // The courses a subject is given for, without empty ones.
  const std::vector<std::string>& subjectCourses(const std::string& contenido) const;
  // The courses of a group ("cursos_grupo").
  const std::vector<std::string>& groupCourses(const std::string& grupo) const;

  // Every session of the templates, in document order.
  const std::vector<TemplateSession>& sessions() const { return sessions_; }
  // The sessions of one template on one day with one order (a key of
  // sessionOrderKey); usually one, none when the template lacks it.
  std::vector<const TemplateSession*> sessions(const std::string& plantilla, const std::string& dia,
                                               const std::string& orden) const;
  // Whether the document gives any session of a template.
  bool hasTemplate(const std::string& plantilla) const;

 private:
  struct Entry {
    std::string name;
    std::vector<std::string> courses;  // subjects: the courses given for
  };
  std::array<std::unordered_map<std::string, Entry>, 5> entries_;
  std::unordered_map<std::string, std::vector<std::string>> groupCourses_;
  std::vector<TemplateSession> sessions_;
  // Index into sessions_ by template, day and order.
  std::unordered_map<std::string, std::vector<std::size_t>> sessionIndex_;
  std::unordered_set<std::string> templates_;
};

}  // namespace tvi
