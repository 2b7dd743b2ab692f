// Writing the centre: the templates, the catalogue and the two timetables.

#include "gencentre/centre.h"

#include <algorithm>
#include <string_view>

namespace tvi::gen {

// summary_ is reset, its counts are filled from the model, and the session counters grow while
// writing. rnd_ is not reseeded, so a second call on the same Centre draws different sessions.
CentreSummary Centre::write(std::ostream& out) {
  XmlWriter w(out, o_.oneLine);
  summary_ = {};
  summary_.templates = templates_.size();
  summary_.teachers = teachers_.size();
  summary_.rooms = rooms_.size();
  summary_.courses = courses_.size();
  summary_.groups = groups_.size();
  summary_.subjects = subjects_.size();
  summary_.occupations = occupations_.size();
  // Both builders add at least one template, so front() has an element.
  summary_.firstTemplate = templates_.front().code;

  w.raw("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
  if (!o_.oneLine) w.raw("\n");
  w.start("centro");
  w.attr("codigo", secondary() ? "46999902" : "46999903");
  w.attr("denominacion", secondary() ? "IES Les Moreres de la Ribera" : "CEIP Mestre Ramon Llull");
  w.attr("curso", "2024");
  w.attr("version", "3.2.1");
  w.attr("fecha_exportacion", "14/10/2024 09:12:37");
  w.attr("tipo_centro", secondary() ? "IES" : "CEIP");
  w.endStart();
  writeTemplates(w);
  writeCatalogue(w);
  // The sections come in a fixed order: templates, catalogue, pupils, class sessions, occupation
  // sessions, absences. Pupils and absences use bulk_, so including them leaves the rnd_ draws of
  // the sessions unchanged.
  if (o_.bulk) writePupils(w);
  writeClassSessions(w);
  writeOccupationSessions(w);
  if (o_.bulk) writeAbsences(w);
  w.close("centro");
  w.finish();
  summary_.bytes = w.bytes();
  return summary_;
}

void Centre::writeTemplates(XmlWriter& w) {
  w.open("plantillas_horario");
  for (const auto& t : templates_) {
    w.start("plantilla_horario");
    w.attr("codigo", t.code);
    w.attr("turno", t.turno);
    w.attr("descripcion_val", t.val);
    w.attr("descripcion_cas", t.cas);
    w.end();
  }
  w.close("plantillas_horario");
  w.open("sesiones_horario");
  static const char* days = "LMXJV";
  for (const auto& t : templates_) {
    for (int d = 0; d < 5; ++d) {
      // Each template is written for five days in listing order, so the night template appears
      // shuffled. Its times are still looked up by order.
      for (int order : t.listing) {
        w.start("sesion_horario");
        w.attr("plantilla", t.code);
        w.attr("dia_semana", std::string_view(days + d, 1));
        w.attr("sesion_orden", static_cast<std::uint64_t>(order));
        w.attr("hora_desde", t.hours[static_cast<std::size_t>(order - 1)].first);
        w.attr("hora_hasta", t.hours[static_cast<std::size_t>(order - 1)].second);
        w.end();
      }
    }
  }
  w.close("sesiones_horario");
}

void Centre::writeCatalogue(XmlWriter& w) {
  w.open("contenidos");
  for (const auto& s : subjects_) {
    w.start("contenido");
    w.attr("codigo", s.code);
    w.attr("curso", s.course);
    w.attr("nombre_val", s.val);
    w.attr("nombre_cas", s.cas);
    w.end();
  }
  w.close("contenidos");
  w.open("ocupaciones");
  for (const auto& o : occupations_) {
    w.start("ocupacion");
    w.attr("codigo", o.code);
    w.attr("nombre_val", o.val);
    w.attr("nombre_cas", o.cas);
    w.end();
  }
  w.close("ocupaciones");
  w.open("docentes");
  for (const auto& t : teachers_) {
    w.start("docente");
    w.attr("documento", t.dni);
    w.attr("apellido1", t.ap1);
    w.attr("apellido2", t.ap2);
    w.attr("nombre", t.name);
    w.attr("fecha_ingreso", t.since);
    w.attr("ensenanza", t.ensenanza);
    w.end();
  }
  w.close("docentes");
  w.open("aulas");
  for (const auto& r : rooms_) {
    w.start("aula");
    w.attr("codigo", r.code);
    w.attr("nombre", r.name);
    w.end();
  }
  w.close("aulas");
  w.open("ensenanzas");
  for (const auto& e : ensenanzas_) {
    w.start("ensenanza");
    w.attr("ensenanza", e[0]);
    w.attr("abreviatura", e[1]);
    w.attr("nombre_val", e[2]);
    w.end();
  }
  w.close("ensenanzas");
  w.open("cursos");
  for (const auto& c : courses_) {
    w.start("curso");
    w.attr("codigo", c.code);
    w.attr("abreviatura", c.abrev);
    // This is empty for courses with no parent.
    w.attr("padre", c.padre);
    w.attr("ensenanza", c.ensenanza);
    w.end();
  }
  w.close("cursos");
  w.open("cursos_grupo");
  for (const auto& g : groups_) {
    w.start("curso_grupo");
    w.attr("grupo", g.code);
    w.attr("curso", courses_[g.course].code);
    w.end();
  }
  w.close("cursos_grupo");
  w.open("grupos");
  for (const auto& g : groups_) {
    w.start("grupo");
    w.attr("codigo", g.code);
    w.attr("nombre", g.name);
    w.attr("turno", g.turno);
    w.attr("ensenanza", g.ensenanza);
    w.attr("tutor_ppal", g.tutor1);
    w.attr("tutor_sec", g.tutor2);
    w.end();
  }
  w.close("grupos");
}

// The teacher of a subject in a group: departments are not modelled, a
// stable spread over the teachers who teach (the last 3% teach nothing).
const std::string& Centre::teacherOf(std::size_t subject, std::size_t group) const {
  // 3% of teachers, rounded down, teach nothing: with 250 teachers, 250 × 3 / 100 = 7, leaving
  // 243.
  const std::size_t teaching = teachers_.size() - teachers_.size() * 3 / 100;
  // Groups 2k and 2k+1 share group / 2, so both get the same teacher for a given subject. The
  // unsigned arithmetic wraps, but the result is fixed for the same inputs.
  const std::size_t i = (subject * 2654435761u + (group / 2) * 40503u) % teaching;
  return teachers_[i].dni;
}

std::size_t Centre::roomFor(const Group& g, const Subject& s, std::size_t parallelIndex) {
  // The first session of a plain subject uses the group's home room. A special subject takes a
  // random room from a random replica's special range, and later parallel sessions take a random
  // plain room. The range draw is made on both of those paths.
  if (s.specialRoom || parallelIndex > 0) {
    const auto& [from, to] = specialRooms_[rnd_.below(specialRooms_.size())];
    if (s.specialRoom && to > from) return from + rnd_.below(to - from);
    return plainRoomIndex_[rnd_.below(plainRoomIndex_.size())];
  }
  return plainRoomIndex_[g.homeRoom % plainRoomIndex_.size()];
}

void Centre::writeClassSessions(XmlWriter& w) {
  w.open("horarios_grupo");
  for (std::size_t gi = 0; gi < groups_.size(); ++gi) {
    writeGroupWeek(w, gi, groups_[gi].tpl);
    if (groups_[gi].alsoSecondTemplate) writeGroupWeek(w, gi, 1);
  }
  w.close("horarios_grupo");
}

void Centre::writeGroupWeek(XmlWriter& w, std::size_t gi, std::size_t tpl) {
  static const char* days = "LMXJV";
  {
    const Group& g = groups_[gi];
    const Course& c = courses_[g.course];
    const Template& t = templates_[tpl];
    const std::size_t perDay = t.hours.size();
    // The free share is 35% for templates with more than eight sessions a day, as the secondary
    // night template with its eleven has, and 15% otherwise.
    const double free = perDay > 8 ? 0.35 : 0.15;
    for (int d = 0; d < 5; ++d) {
      for (std::size_t order = 1; order <= perDay; ++order) {
        if (rnd_.chance(free)) continue;
        std::size_t k = 1;
        // The roll is compared with running sums of parallel_. With {20, 30, 28, 22}, rolls 0–19
        // give 1, 20–49 give 2, 50–77 give 3 and 78–99 give 4, and the result is then capped by
        // the course's subject count.
        const std::size_t roll = rnd_.below(100);
        for (std::size_t acc = 0, i = 0; i < parallel_.size(); ++i) {
          acc += parallel_[i];
          if (roll < acc) {
            k = i + 1;
            break;
          }
        }
        k = std::min(k, c.subjects.size());
        const std::size_t first = rnd_.below(c.subjects.size());
        for (std::size_t p = 0; p < k; ++p) {
          // Parallel sessions take subjects at steps of 3 from a random start, wrapping around the
          // course's list.
          const std::size_t si = c.subjects[(first + p * 3) % c.subjects.size()];
          const Subject& s = subjects_[si];
          std::string teacher = teacherOf(si, gi);
          if (rnd_.chance(0.01)) teacher = "99999999R";           // a teacher in no "docente"
          else if (rnd_.chance(0.005)) teacher.clear();           // no teacher yet
          std::string subjectCode = s.code;
          if (rnd_.chance(0.002)) subjectCode = "BAIXA" + s.code;  // a subject since removed
          const bool noRoom = rnd_.chance(0.05);
          // roomFor runs even when noRoom is set, so the number of rnd_ draws does not depend on
          // it.
          const std::size_t room = roomFor(g, s, p);
          w.start("horario_grupo");
          w.attr("plantilla", t.code);
          w.attr("dia_semana", std::string_view(days + d, 1));
          w.attr("sesion_orden", static_cast<std::uint64_t>(order));
          w.attr("hora_desde", t.hours[order - 1].first);
          w.attr("hora_hasta", t.hours[order - 1].second);
          w.attr("grupo", g.code);
          w.attr("ensenanza", g.ensenanza);
          w.attr("curso", c.code);
          w.attr("contenido", subjectCode);
          w.attr("docente", teacher);
          w.attr("aula", noRoom ? std::string_view() : std::string_view(rooms_[room].code));
          w.attr("idioma", "");
          w.end();
          ++summary_.classSessions;
          // Only sessions on template 0 are counted here, so primary groups' second weeks count in
          // classSessions alone.
          if (tpl == 0) ++summary_.classSessionsFirst;
        }
      }
    }
  }
}

void Centre::writeOccupationSessions(XmlWriter& w) {
  static const char* days = "LMXJV";
  int totalWeight = 0;
  // Each replica contributes 44 weight. The pick below is drawn in [0, totalWeight), which keeps
  // the walk inside occupations_.
  for (const auto& o : occupations_) totalWeight += o.weight;
  w.open("horarios_ocupaciones");
  for (const auto& teacher : teachers_) {
    // This gives 4–12 sessions per teacher for secondary (8/2 + 0..8) and 2–7 for primary (5/2 +
    // 0..5).
    const std::size_t n = occupationSessionsPerTeacher_ / 2 + rnd_.below(occupationSessionsPerTeacher_ + 1);
    for (std::size_t i = 0; i < n; ++i) {
      const std::size_t roll = rnd_.below(100);
      // The split is 70% template 0, 20% template 1 and 10% template 2. With two templates the
      // last 30% all go to template 1, and with one template everything goes to template 0.
      const std::size_t tpl = roll < 70 || templates_.size() == 1 ? 0 : (roll < 90 || templates_.size() == 2 ? 1 : 2);
      const Template& t = templates_[tpl];
      int pick = static_cast<int>(rnd_.below(static_cast<std::size_t>(totalWeight)));
      std::size_t oi = 0;
      while (pick >= occupations_[oi].weight) pick -= occupations_[oi++].weight;
      const std::size_t order = 1 + rnd_.below(t.hours.size());
      w.start("horario_ocupacion");
      w.attr("plantilla", t.code);
      w.attr("dia_semana", std::string_view(days + rnd_.below(5), 1));
      w.attr("sesion_orden", static_cast<std::uint64_t>(order));
      w.attr("hora_desde", t.hours[order - 1].first);
      w.attr("hora_hasta", t.hours[order - 1].second);
      // About 0.5% of sessions name a document that belongs to no listed teacher.
      w.attr("docente", rnd_.chance(0.005) ? std::string_view("99999999R") : std::string_view(teacher.dni));
      w.attr("ensenanza", teacher.ensenanza);
      w.attr("ocupacion", occupations_[oi].code);
      w.end();
      ++summary_.occupationSessions;
    }
  }
  w.close("horarios_ocupaciones");
}

}  // namespace tvi::gen
