// Building the centre of each profile: its catalogue, who teaches where.

#include "gencentre/centre.h"

#include <algorithm>
#include <string_view>

#include "gencentre/pools.h"

namespace tvi::gen {

// scale is clamped to at least 1. bulk_ is seeded from the same seed XORed with a constant, so it
// differs from rnd_ yet is still fixed by the seed.
Centre::Centre(const CentreOptions& o)
    : o_(o), rnd_(o.seed), bulk_(o.seed ^ 0x5DEECE66Dull), scale_(o.scale < 1 ? 1 : o.scale) {
  if (o.profile == Profile::LargeSecondary)
    buildSecondary();
  else
    buildPrimary();
}

// This maps an index to an eight-digit number, n = 10000000 + (i·7919 + 1234567) % 90000000, plus
// the letter at n % 23. For i = 0, n is 11234567, and 11234567 % 23 = 10 selects 'X', giving
// "11234567X".
std::string Centre::dniFor(std::size_t i) {
  static const char* letters = "TRWAGMYFPDXBNJZSQVHLCKE";
  const std::uint64_t n = 10000000 + (i * 7919 + 1234567) % 90000000;
  // One index in 37 takes this branch, for example 5 or 42. It keeps the last seven digits of n,
  // zero-padded, behind an "X". For i = 5, n = 11274162, m % 23 = 8 selects 'P', and the result is
  // "X1274162P".
  if (i % 37 == 5) {  // a foreigner's NIE
    const std::uint64_t m = n % 10000000;
    return "X" + std::to_string(10000000 + m).substr(1) + letters[m % 23];
  }
  return std::to_string(n) + letters[n % 23];
}

// Sessions run back to back, each length minutes long, with 30 extra minutes after session
// breakAfter. For the secondary morning (08:00, 55 minutes, 7 sessions, break after 3), session 3
// ends at 10:45 and session 4 runs 11:15–12:10.
Template Centre::makeTemplate(std::string code, std::string turno, std::string val, std::string cas, int startMin,
                              int length, int count, int breakAfter, bool shuffled) {
  Template t{std::move(code), std::move(turno), std::move(val), std::move(cas), {}, {}};
  int at = startMin;
  for (int i = 1; i <= count; ++i) {
    t.hours.emplace_back(clock(at), clock(at + length));
    at += length;
    if (i == breakAfter) at += 30;
    t.listing.push_back(i);
  }
  if (shuffled)
    for (std::size_t i = t.listing.size(); i > 1; --i) std::swap(t.listing[i - 1], t.listing[rnd_.below(i)]);
  return t;
}

// The first cluster teachers take their names from the cluster pools. The next two get fixed names
// whose first surname begins with a particle, one in lower case and one capitalised. The rest are
// random, and about 5% of them have no second surname.
void Centre::addTeachers(std::size_t count, std::size_t cluster, const char* ensenanza) {
  for (std::size_t i = 0; i < count; ++i) {
    Teacher t;
    // The index is the global teacher count, so later calls and replicas continue the sequence
    // instead of reusing dniFor values.
    t.dni = dniFor(teachers_.size());
    if (i < cluster) {
      t.ap1 = rnd_.pick(kClusterFirst);
      t.ap2 = rnd_.pick(kClusterSecond);
      t.name = rnd_.pick(kClusterNames);
    } else if (i == cluster) {
      t.ap1 = "de la Torre", t.ap2 = "Sanchis", t.name = "Marta";
    } else if (i == cluster + 1) {
      t.ap1 = "De Miguel", t.ap2 = "Soler", t.name = "Manuel";
    } else {
      t.ap1 = rnd_.pick(kSurnames);
      t.ap2 = rnd_.chance(0.05) ? "" : rnd_.pick(kSurnames);
      t.name = rnd_.pick(kGivenNames);
    }
    // The date falls on the 1st–28th of September, in a year from 1990 to 2024.
    t.since = date(1 + static_cast<int>(rnd_.below(28)), 9, 1990 + static_cast<int>(rnd_.below(35)));
    t.ensenanza = ensenanza;
    teachers_.push_back(std::move(t));
  }
}

void Centre::addRooms(std::size_t plain, const std::vector<std::pair<const char*, const char*>>& special, int replica) {
  const std::string tag = replica ? "-" + std::to_string(replica) : "";
  for (std::size_t i = 0; i < plain; ++i) {
    // Plain rooms number on from the total room count, across replicas. For n = 7 the code is
    // "AULA007" and the name "Aula 1.07"; for n = 45 the name is "Aula 3.05", from n/20 + 1 and n
    // % 20.
    const std::size_t n = rooms_.size() + 1;
    std::string digits = std::to_string(1000 + n).substr(1);
    rooms_.push_back({"AULA" + digits, "Aula " + std::to_string(n / 20 + 1) + "." + twoDigits(static_cast<int>(n % 20))});
  }
  for (const auto& [code, name] : special) {
    const std::string c = code;
    // In replica r > 0, special rooms get "-r" on the code and " (r+1)" on the name, for example
    // "GIM-1" and "Gimnàs (2)". The entry with an empty code keeps its empty code.
    rooms_.push_back({c.empty() ? c : c + tag, name + (replica ? " (" + std::to_string(replica + 1) + ")" : "")});
  }
}

std::size_t Centre::addSubject(Course& course, const SubjectName& n, std::string code) {
  // The subject stores its course's code, and the course records the new subject's index, which is
  // also returned.
  subjects_.push_back({std::move(code), course.code, n.val, n.cas, n.specialRoom});
  course.subjects.push_back(subjects_.size() - 1);
  return subjects_.size() - 1;
}

void Centre::addGroup(std::size_t course, std::string code, std::string name, const char* turno, std::size_t tpl) {
  Group g;
  g.code = std::move(code);
  g.name = std::move(name);
  g.turno = turno;
  g.ensenanza = courses_[course].ensenanza;
  g.course = course;
  g.tpl = tpl;
  // homeRoom is drawn below plainRooms_, which is why the builders set plainRooms_ before adding
  // groups.
  g.homeRoom = rnd_.below(plainRooms_);
  // 85% of groups get only a first tutor, 15% × 70% ≈ 10.5% get only a second tutor, and the
  // remaining ≈ 4.5% get neither. Both empty tutor fields are written as they are.
  if (rnd_.chance(0.85)) {
    g.tutor1 = teachers_[rnd_.below(teachers_.size())].dni;
  } else if (rnd_.chance(0.7)) {
    g.tutor2 = teachers_[rnd_.below(teachers_.size())].dni;  // only a second tutor
  }
  groups_.push_back(std::move(g));
}

void Centre::addOccupations(int replica) {
  struct O {
    const char *code, *val, *cas;
    int weight;
  };
  static const O list[] = {
      {"GUA001", "Guàrdia", "Guardia", 12},
      {"GUA002", "Guàrdia de pati", "Guardia de patio", 5},
      {"BIB002", "Guàrdia de biblioteca", "Guardia de biblioteca", 3},
      {"RDP010", "Reunió de departament", "Reunión de departamento", 4},
      {"REE011", "Reunió d'equip educatiu", "Reunión de equipo educativo", 2},
      {"CAP020", "Cap de departament", "Jefatura de departamento", 2},
      {"COO030", "Coordinació TIC", "Coordinación TIC", 1},
      {"COO031", "Coordinació d'igualtat i convivència", "Coordinación de igualdad y convivencia", 1},
      {"TUT040", "Tutoria", "Tutoría", 2},  // named like a subject
      {"ATF041", "Atenció a famílies", "Atención a familias", 3},
      {"JES050", "Cap d'estudis", "Jefatura de estudios", 1},
      {"DIR051", "Direcció", "Dirección", 1},
      {"SEC052", "Secretaria", "Secretaría", 1},
      {"PLA060", "Pla de normalització lingüística", "Plan de normalización lingüística", 1},
      {"FCT070", "Seguiment de la FCT", "Seguimiento de la FCT", 2},
      {"ACT080", "Activitats extraescolars", "Actividades extraescolares", 1},
      {"TX345", "Projecte d'innovació", "Proyecto de innovación", 1},
      {"OC345", "Programa de reutilització de llibres", "Programa de reutilización de libros", 1},
  };
  // Replica r > 0 adds "-r" to every code, TUT040 included, and " (r+1)" to the names. For
  // example, GUA001 in replica 1 becomes "GUA001-1", "Guàrdia (2)".
  const std::string tag = replica ? "-" + std::to_string(replica) : "";
  const std::string nameTag = replica ? " (" + std::to_string(replica + 1) + ")" : "";
  for (const auto& e : list) {
    // The "Tutoria" occupation keeps its name in every replica.
    const bool likeSubject = std::string_view(e.code) == "TUT040";
    occupations_.push_back({e.code + tag, e.val + (likeSubject ? "" : nameTag),
                            e.cas + (likeSubject ? "" : nameTag), e.weight});
  }
}

void Centre::buildSecondary() {
  // The morning and afternoon templates have seven 55-minute sessions. The night template has
  // eleven 40-minute sessions and a shuffled listing, and with more than eight sessions per day it
  // gets a 35% free share in writeGroupWeek.
  templates_.push_back(makeTemplate("58231", "M", "Horari de matí", "Horario de mañana", 8 * 60, 55, 7, 3, false));
  templates_.push_back(makeTemplate("58232", "T", "Horari de vesprada", "Horario de tarde", 15 * 60, 55, 7, 3, false));
  templates_.push_back(makeTemplate("58233", "N", "Horari nocturn (FP)", "Horario nocturno (FP)", 16 * 60 + 30, 40, 11, 5, true));
  ensenanzas_ = {{"3", "ESO", "Educació Secundària Obligatòria"}, {"5", "BAT", "Batxillerat"},
                 {"6", "CFGM", "Cicles Formatius de Grau Mitjà"}, {"7", "CFGS", "Cicles Formatius de Grau Superior"},
                 {"8", "FPB", "Formació Professional Bàsica"}};

  const std::vector<std::pair<const char*, const char*>> special = {
      {"LAB-FIS", "Laboratori de Física"}, {"LAB-QUI", "Laboratori de Química"},
      {"LAB-BIO", "Laboratori de Biologia"}, {"TALLER1", "Taller de Tecnologia 1"},
      {"TALLER2", "Taller de Tecnologia 2"}, {"INF1", "Aula d'Informàtica 1"}, {"INF2", "Aula d'Informàtica 2"},
      {"INF3", "Aula d'Informàtica 3"}, {"INF4", "Aula d'Informàtica 4"}, {"GIM", "Gimnàs"},
      {"gim", "Gimnàs vell"}, {"PISTA", "Pista poliesportiva"}, {"MUS", "Aula de Música"},
      {"PLAST", "Aula de Plàstica"}, {"DIBUIX", "Aula de Dibuix"}, {"BIB", "Biblioteca"},
      {"SALA-ACTES", "Saló d'actes"}, {"DEP-MAT", "Departament de Matemàtiques"},
      {"", "Pati cobert"}};
  // Each replica adds 60 plain rooms, then the special rooms, whose range starts right after those
  // 60. It also adds 250 teachers, the first 14 from the cluster pools, and a full set of
  // occupations.
  for (int r = 0; r < scale_; ++r) {
    const std::size_t firstRoom = rooms_.size();
    addRooms(60, special, r);
    specialRooms_.push_back({firstRoom + 60, rooms_.size()});
    addTeachers(250, 14, "3");
    addOccupations(r);
  }
  // None of the special codes starts with "AULA", so this prefix test picks out just the plain
  // rooms of every replica.
  for (std::size_t i = 0; i < rooms_.size(); ++i)
    if (rooms_[i].code.rfind("AULA", 0) == 0) plainRoomIndex_.push_back(i);
  plainRooms_ = plainRoomIndex_.size();

  for (int r = 0; r < scale_; ++r) {
    // Replica r > 0 appends the digit r to group codes and " (seu r+1)" to group names.
    const std::string tag = r ? std::to_string(r) : "";
    const std::string nameTag = r ? " (seu " + std::to_string(r + 1) + ")" : "";
    std::size_t base = courses_.size();
    // ESO, with its parent course (no record: no parent, no digit first).
    courses_.push_back({std::to_string(4000 + base), "ESO", "", "3", {}});
    const std::string esoParent = courses_.back().code;
    for (int year = 1; year <= 4; ++year) {
      // Course codes are 4000 plus the course's index, which keeps them distinct across replicas.
      // In replica 0 the ESO parent is 4000 and 1ESO to 4ESO are 4001–4004.
      Course c{std::to_string(4000 + courses_.size()), std::to_string(year) + "ESO", esoParent, "3", {}};
      courses_.push_back(c);
      Course& course = courses_.back();
      for (const auto& n : kEsoSubjects) addSubject(course, n, numericCode());
      if (year == 1 && r == 0) {
        // Two optional subjects whose codes differ only in letter case.
        addSubject(course, {"Taller de lectura", "Taller de lectura", false}, "TLECT");
        addSubject(course, {"Taller de Lectura i Escriptura", "Taller de Lectura y Escritura", false}, "tlect");
      }
      const std::size_t ci = courses_.size() - 1;
      // The first year has twelve lettered groups, A to L, and the other years have eight each.
      // All of them use the morning template.
      const int letters = year == 1 ? 12 : 8;
      for (int l = 0; l < letters; ++l) {
        const char letter = static_cast<char>('A' + l);
        addGroup(ci, std::to_string(year) + "ESO" + letter + tag,
                 std::to_string(year) + (year == 1 ? "r" : year == 2 ? "n" : year == 3 ? "r" : "t") + " ESO " +
                     letter + nameTag,
                 "M", 0);
      }
      if (year == 1) {
        // Reinforcement groups: twelve keys that all give the short code 1ESR.
        for (int l = 0; l < 12; ++l) {
          const char letter = static_cast<char>('A' + l);
          addGroup(ci, "1ESO" + std::string(1, letter) + "R" + tag, "1r ESO " + std::string(1, letter) + " Reforç" + nameTag,
                   "M", 0);
        }
      }
    }
    for (int year = 1; year <= 2; ++year) {
      // Batxillerat courses have no parent and six morning groups per year.
      courses_.push_back({std::to_string(4000 + courses_.size()), std::to_string(year) + "BAT", "", "5", {}});
      Course& course = courses_.back();
      for (const auto& n : kBatSubjects) addSubject(course, n, numericCode());
      const std::size_t ci = courses_.size() - 1;
      for (int l = 0; l < 6; ++l) {
        const char letter = static_cast<char>('A' + l);
        addGroup(ci, std::to_string(year) + "BAT" + letter + tag,
                 std::to_string(year) + (year == 1 ? "r" : "n") + " Batxillerat " + letter + nameTag, "M", 0);
      }
    }
    std::size_t cycleIndex = 0;
    for (const char* cycle : kCycles) {
      // Cycles alternate: even positions in kCycles are grau mitjà (ensenanza "6") and odd
      // positions grau superior ("7").
      const bool superior = cycleIndex % 2 == 1;
      for (int year = 1; year <= 2; ++year) {
        courses_.push_back({std::to_string(4000 + courses_.size()), std::to_string(year) + cycle, "",
                            superior ? "7" : "6", {}});
        Course& course = courses_.back();
        int module = 0;
        for (const auto& n : kFpModules) {
          // Module codes of eleven or twelve characters.
          addSubject(course, n,
                     "MP" + std::to_string(1000 + (cycleIndex * 40 + static_cast<std::size_t>(year) * 10 + static_cast<std::size_t>(module)) % 9000) +
                         "_" + cycle + std::to_string(year) + tag);
          ++module;
        }
        const std::size_t ci = courses_.size() - 1;
        for (int l = 0; l < 2; ++l) {
          // which is 0–1 for the morning, 2–3 for the afternoon and 4 for the night template.
          // Cycle 0, year 1, group A gives 2, so that group is on the afternoon template "T";
          // cycle 1, year 1, group A gives 6 % 5 = 1, the morning template.
          const std::size_t which = (cycleIndex * 4 + static_cast<std::size_t>(year) * 2 + static_cast<std::size_t>(l)) % 5;
          const std::size_t tpl = which < 2 ? 0 : which < 4 ? 1 : 2;
          const char letter = static_cast<char>('A' + l);
          addGroup(ci, std::to_string(year) + cycle + letter + tag,
                   std::to_string(year) + "r " + cycle + " " + letter + nameTag, tpl == 0 ? "M" : tpl == 1 ? "T" : "N",
                   tpl);
        }
      }
      ++cycleIndex;
    }
    courses_.push_back({std::to_string(4000 + courses_.size()), "1FPB", "", "8", {}});
    {
      Course& course = courses_.back();
      // This takes the first six FP modules, so kFpModules must hold at least six entries. Their
      // codes come from numericCode rather than the MP pattern.
      for (std::size_t m = 0; m < 6; ++m) addSubject(course, kFpModules[m], numericCode());
      const std::size_t ci = courses_.size() - 1;
      addGroup(ci, "1FPBA" + tag, "1r FP Bàsica A" + nameTag, "T", 1);
      addGroup(ci, "1FPBB" + tag, "1r FP Bàsica B" + nameTag, "T", 1);
    }
  }
  // The weights 20/30/28/22 give 1 to 4 parallel sessions per slot. Pupils number 2000 per
  // replica, with a mean of 80 absences each and 4–12 occupation sessions per teacher.
  pupilsPerScale_ = 2000;
  absencesPerPupil_ = 80;
  parallel_ = {20, 30, 28, 22};
  occupationSessionsPerTeacher_ = 8;
}

void Centre::buildPrimary() {
  // Both templates start at 09:00 on the morning shift, with six 45-minute sessions or five
  // 50-minute ones.
  templates_.push_back(makeTemplate("41001", "M", "Jornada contínua", "Jornada continua", 9 * 60, 45, 6, 3, false));
  templates_.push_back(makeTemplate("41002", "M", "Jornada reduïda (juny i setembre)",
                                    "Jornada reducida (junio y septiembre)", 9 * 60, 50, 5, 3, false));
  ensenanzas_ = {{"1", "INF", "Educació Infantil"}, {"2", "PRI", "Educació Primària"}};
  const std::vector<std::pair<const char*, const char*>> special = {
      {"GIM", "Gimnàs"}, {"MUS", "Aula de Música"}, {"BIB", "Biblioteca"}, {"INF", "Aula d'Informàtica"}};
  // Each replica adds 12 plain rooms, four special ones and 22 teachers, the first four from the
  // cluster pools.
  for (int r = 0; r < scale_; ++r) {
    const std::size_t firstRoom = rooms_.size();
    addRooms(12, special, r);
    specialRooms_.push_back({firstRoom + 12, rooms_.size()});
    addTeachers(22, 4, "2");
    addOccupations(r);
  }
  for (std::size_t i = 0; i < rooms_.size(); ++i)
    if (rooms_[i].code.rfind("AULA", 0) == 0) plainRoomIndex_.push_back(i);
  plainRooms_ = plainRoomIndex_.size();
  for (int r = 0; r < scale_; ++r) {
    const std::string tag = r ? std::to_string(r) : "";
    // Course codes are 3000 plus the index. Group codes carry the replica digit, while group names
    // do not.
    courses_.push_back({std::to_string(3000 + courses_.size()), "INF", "", "1", {}});
    const std::string infParent = courses_.back().code;
    for (int age = 3; age <= 5; ++age) {
      courses_.push_back({std::to_string(3000 + courses_.size()), "I" + std::to_string(age), infParent, "1", {}});
      Course& course = courses_.back();
      addSubject(course, {"Creixement en harmonia", "Crecimiento en armonía", false}, numericCode());
      addSubject(course, {"Descoberta i exploració de l'entorn", "Descubrimiento y exploración del entorno", false},
                 numericCode());
      addSubject(course, {"Comunicació i representació de la realitat", "Comunicación y representación de la realidad", false},
                 numericCode());
      addSubject(course, {"Anglés", "Inglés", false}, numericCode());
      addGroup(courses_.size() - 1, "I" + std::to_string(age) + "A" + tag, "Infantil " + std::to_string(age) + " anys A", "M", 0);
    }
    courses_.push_back({std::to_string(3000 + courses_.size()), "PRI", "", "2", {}});
    const std::string priParent = courses_.back().code;
    for (int year = 1; year <= 6; ++year) {
      courses_.push_back({std::to_string(3000 + courses_.size()), std::to_string(year) + "PRI", priParent, "2", {}});
      Course& course = courses_.back();
      for (const auto& n : kPrimarySubjects) addSubject(course, n, numericCode());
      const std::size_t ci = courses_.size() - 1;
      addGroup(ci, std::to_string(year) + "PRIA" + tag, std::to_string(year) + "r Primària A", "M", 0);
      // Only years 1–3 get a second group, B.
      if (year <= 3) addGroup(ci, std::to_string(year) + "PRIB" + tag, std::to_string(year) + "r Primària B", "M", 0);
    }
  }
  // Every primary group is also written a week on template 1 by writeClassSessions.
  for (auto& g : groups_) g.alsoSecondTemplate = true;
  pupilsPerScale_ = 300;
  absencesPerPupil_ = 30;
  // 90% of slots hold one session and 10% hold two.
  parallel_ = {90, 10, 0, 0};
  occupationSessionsPerTeacher_ = 5;
}

}  // namespace tvi::gen
