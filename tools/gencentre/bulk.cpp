// What a real export carries besides the timetable (pupils, their families
// and absences), which the converter never reads.

#include "gencentre/centre.h"

#include <string_view>

#include "gencentre/pools.h"

namespace tvi::gen {

// Pupils are spread over the groups in turn, and every random value is drawn from bulk_ rather
// than rnd_, so turning bulk on or off leaves the timetable sections unchanged. The count is
// pupilsPerScale_ times scale_, for example 2000 × 2 = 4000 pupils for a two-site secondary
// centre, and it is also recorded in summary_.pupils.
void Centre::writePupils(XmlWriter& w) {
  const std::size_t pupils = pupilsPerScale_ * static_cast<std::size_t>(scale_);
  summary_.pupils = pupils;
  w.open("alumnos");
  for (std::size_t i = 0; i < pupils; ++i) {
    // Pupil i joins group i % groups_.size(), so at least one group must exist. With 70 groups,
    // pupil 75 goes to group 5; writeAbsences uses the same mapping, so a pupil's absences name
    // the group they were enrolled in.
    const Group& g = groups_[i % groups_.size()];
    const bool girl = bulk_.chance(0.5);
    w.start("alumno");
    w.attr("nia", pupilNia(i));
    w.attr("tipo_documento", "1");
    // Every fifth pupil, pupil 0 included, has an empty document. The rest get a dniFor number
    // from index 500000 up, a range shifted away from the teacher indexes, which count from 0.
    w.attr("documento", i % 5 == 0 ? std::string() : dniFor(500000 + i));
    w.attr("nombre", bulk_.pick(kGivenNames));
    w.attr("apellido1", bulk_.pick(kSurnames));
    w.attr("apellido2", bulk_.pick(kSurnames));
    w.attr("sexo", girl ? "M" : "H");
    // The day is drawn from 1..28 so that every month gives a real date. Months run 1..12 and
    // years 2005..2018, since below(14) yields 0..13.
    w.attr("fecha_nacimiento", date(1 + static_cast<int>(bulk_.below(28)), 1 + static_cast<int>(bulk_.below(12)),
                                    2005 + static_cast<int>(bulk_.below(14))));
    w.attr("nacionalidad", "ESPAÑOLA");
    w.attr("pais_nacimiento", "ESPAÑA");
    w.attr("provincia_nacimiento", "VALÈNCIA");
    w.attr("municipio_nacimiento", bulk_.pick(kTowns));
    w.attr("domicilio", bulk_.pick(kStreets));
    w.attr("numero", static_cast<std::uint64_t>(1 + bulk_.below(120)));
    w.attr("escalera", "");
    w.attr("piso", static_cast<std::uint64_t>(bulk_.below(9)));
    w.attr("puerta", static_cast<std::uint64_t>(1 + bulk_.below(20)));
    // 100 + below(900) is 100..999, so the postal code is always five digits, from 46100 to 46999.
    w.attr("codigo_postal", "46" + std::to_string(100 + bulk_.below(900)));
    w.attr("municipio", bulk_.pick(kTowns));
    w.attr("provincia", "VALÈNCIA");
    // Both numbers come out at nine digits: "96" plus 1000000..9999999, and "6" plus
    // 10000000..99999999 on the next line.
    w.attr("telefono", "96" + std::to_string(1000000 + bulk_.below(9000000)));
    w.attr("telefono_movil", "6" + std::to_string(10000000 + bulk_.below(90000000)));
    w.attr("email", "alumne" + std::to_string(i) + "@alu.edu.gva.es");
    w.attr("grupo", g.code);
    w.attr("curso", courses_[g.course].code);
    w.attr("ensenanza", g.ensenanza);
    w.attr("fecha_matricula", date(1 + static_cast<int>(bulk_.below(28)), 7, 2024));
    w.attr("repetidor", bulk_.chance(0.08) ? "S" : "N");
    // Every 17th pupil gets a remark holding the characters ", & and <>, which XML markup has to
    // escape.
    w.attr("observaciones", i % 17 == 0 ? "Necessita adaptació curricular: \"lectura fàcil\" & suport <TEA>" : "");
    w.end();
  }
  w.close("alumnos");
  w.open("familiares");
  // Relatives are written only after the pupils are closed, two per pupil: f = 0 is the mother and
  // f = 1 the father. Their document indexes are 900000 + 2i + f, so pupil 3 gets 900006 and
  // 900007.
  for (std::size_t i = 0; i < pupils; ++i) {
    for (int f = 0; f < 2; ++f) {
      w.start("familiar");
      w.attr("nia", pupilNia(i));
      w.attr("parentesco", f == 0 ? "MARE" : "PARE");
      w.attr("documento", dniFor(900000 + i * 2 + static_cast<std::size_t>(f)));
      w.attr("nombre", bulk_.pick(kGivenNames));
      w.attr("apellido1", bulk_.pick(kSurnames));
      w.attr("apellido2", bulk_.pick(kSurnames));
      w.attr("telefono", "6" + std::to_string(10000000 + bulk_.below(90000000)));
      w.attr("email", "familia" + std::to_string(i) + "_" + std::to_string(f) + "@correu.example");
      w.attr("domicilio", bulk_.pick(kStreets));
      w.attr("municipio", bulk_.pick(kTowns));
      w.attr("custodia", "S");
      w.attr("recibe_comunicaciones", f == 0 ? "S" : "N");
      w.end();
    }
  }
  w.close("familiares");
}

// The absence count per pupil is absencesPerPupil_/2 + below(absencesPerPupil_ + 1). For 80 this
// gives 40..120 with a mean of 80, and for 30 it gives 15..45.
void Centre::writeAbsences(XmlWriter& w) {
  static const char* days = "LMXJV";
  const std::size_t pupils = pupilsPerScale_ * static_cast<std::size_t>(scale_);
  w.open("faltas_asistencia");
  for (std::size_t i = 0; i < pupils; ++i) {
    const Group& g = groups_[i % groups_.size()];
    const Course& c = courses_[g.course];
    const Template& t = templates_[g.tpl];
    const std::string nia = pupilNia(i);
    const std::size_t n = absencesPerPupil_ / 2 + bulk_.below(absencesPerPupil_ + 1);
    for (std::size_t a = 0; a < n; ++a) {
      // The session order is drawn from 1..hours.size() of the group's own template, so
      // hours[order - 1] is always in range.
      const std::size_t order = 1 + bulk_.below(t.hours.size());
      // The subject comes from the pupil's own course, so the content code belongs to that group's
      // curriculum.
      const std::size_t si = c.subjects[bulk_.below(c.subjects.size())];
      w.start("falta");
      w.attr("nia", nia);
      w.attr("fecha", date(1 + static_cast<int>(bulk_.below(28)), 1 + static_cast<int>(bulk_.below(12)), 2024));
      // The weekday is one of the five letters L M X J V, drawn separately from fecha.
      w.attr("dia_semana", std::string_view(days + bulk_.below(5), 1));
      w.attr("sesion_orden", static_cast<std::uint64_t>(order));
      w.attr("hora_desde", t.hours[order - 1].first);
      w.attr("hora_hasta", t.hours[order - 1].second);
      w.attr("grupo", g.code);
      w.attr("contenido", subjects_[si].code);
      // This passes the same group index that writeGroupWeek passes, so the teacher matches the
      // one the class timetable gives that group for the subject.
      w.attr("docente", teacherOf(si, i % groups_.size()));
      w.attr("tipo", bulk_.chance(0.8) ? "F" : "R");
      w.attr("justificada", bulk_.chance(0.6) ? "S" : "N");
      w.attr("motivo", bulk_.chance(0.3) ? "Malaltia" : "");
      w.end();
    }
  }
  w.close("faltas_asistencia");
}

}  // namespace tvi::gen
