/*
 * Declares the model of a generated school centre, together with small helpers that format clock
 * times and dates. The constructor builds the whole model from CentreOptions with rnd_, and
 * write() then streams it as one XML document through XmlWriter, returning a CentreSummary of
 * counts and bytes. Groups, courses, subjects and rooms refer to one another by index into the
 * member vectors, so those vectors may only grow while building. Pupils and absences draw on a
 * second stream, bulk_, kept apart from the one that shapes the timetable.
 */
#pragma once
// The centre the generator writes: its model (templates, teachers, rooms,
// courses, groups, subjects, occupations), built from the options, then
// written element by element.

#include <array>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "gencentre/generator.h"
#include "gencentre/pools.h"
#include "gencentre/random.h"
#include "gencentre/xml_writer.h"

namespace tvi::gen {

inline std::string twoDigits(int n) {
  std::string s = std::to_string(n);
  // Pads a single digit with a zero, so 7 becomes "07" while 12 stays "12".
  return s.size() < 2 ? "0" + s : s;
}

// Takes minutes since midnight: 545 gives "09:05".
inline std::string clock(int minutes) { return twoDigits(minutes / 60) + ":" + twoDigits(minutes % 60); }

// Produces dd/mm/yyyy: date(3, 9, 2024) gives "03/09/2024".
inline std::string date(int day, int month, int year) {
  return twoDigits(day) + "/" + twoDigits(month) + "/" + std::to_string(year);
}

struct Template {
  std::string code, turno, val, cas;
  std::vector<std::pair<std::string, std::string>> hours;  // by order 1..n
  // This is the order in which writeTemplates emits sessions, a permutation of 1..n that
  // makeTemplate may shuffle. The hours vector is still indexed by order.
  std::vector<int> listing;                                 // orders as written
};

struct Teacher {
  std::string dni, ap1, ap2, name, since, ensenanza;
};

struct Room {
  std::string code, name;
};

struct Subject {
  std::string code, course, val, cas;
  bool specialRoom = false;
};

struct Course {
  std::string code, abrev, padre, ensenanza;
  std::vector<std::size_t> subjects;
};

struct Group {
  std::string code, name, turno, ensenanza, tutor1, tutor2;
  // course and tpl index courses_ and templates_. homeRoom indexes plainRoomIndex_ and is taken
  // modulo its size in roomFor.
  std::size_t course = 0, tpl = 0, homeRoom = 0;
  bool alsoSecondTemplate = false;  // sessions in template 2 as well
};

struct Occupation {
  std::string code, val, cas;
  // This is a relative frequency for the weighted pick in writeOccupationSessions.
  int weight = 1;
};

class Centre {
 public:
  explicit Centre(const CentreOptions& o);
  CentreSummary write(std::ostream& out);

 private:
  bool secondary() const { return o_.profile == Profile::LargeSecondary; }

  // Building the centre (centre_build.cpp).
  std::string dniFor(std::size_t i);
  Template makeTemplate(std::string code, std::string turno, std::string val, std::string cas, int startMin,
                        int length, int count, int breakAfter, bool shuffled);
  void addTeachers(std::size_t count, std::size_t cluster, const char* ensenanza);
  void addRooms(std::size_t plain, const std::vector<std::pair<const char*, const char*>>& special, int replica);
  std::size_t addSubject(Course& course, const SubjectName& n, std::string code);
  void addGroup(std::size_t course, std::string code, std::string name, const char* turno, std::size_t tpl);
  void addOccupations(int replica);
  void buildSecondary();
  void buildPrimary();
  // The code depends on subjects_.size() at the moment of the call. Passed as an addSubject
  // argument, it is evaluated before the push, so the first subject gets (0 × 104729 + 17) %
  // 1000000 = 17, giving "29000017".
  std::string numericCode() { return std::to_string(29000000 + (subjects_.size() * 104729 + 17) % 1000000); }

  // Writing it (centre_write.cpp).
  void writeTemplates(XmlWriter& w);
  void writeCatalogue(XmlWriter& w);
  const std::string& teacherOf(std::size_t subject, std::size_t group) const;
  std::size_t roomFor(const Group& g, const Subject& s, std::size_t parallelIndex);
  void writeClassSessions(XmlWriter& w);
  void writeGroupWeek(XmlWriter& w, std::size_t gi, std::size_t tpl);
  void writeOccupationSessions(XmlWriter& w);

  // What a real export carries besides, never read (bulk.cpp).
  std::string pupilNia(std::size_t i) const { return std::to_string(1000000000ull + i * 7 + 3); }
  void writePupils(XmlWriter& w);
  void writeAbsences(XmlWriter& w);

  CentreOptions o_;
  Random rnd_;
  Random bulk_;  // pupils and absences draw apart, so bulk leaves the timetable as it is
  int scale_;
  std::vector<Template> templates_;
  std::vector<Teacher> teachers_;
  std::vector<Room> rooms_;
  // These are the indexes into rooms_ of rooms whose code starts with "AULA", collected once every
  // replica's rooms exist.
  std::vector<std::size_t> plainRoomIndex_;
  // This holds one [from, to) range of special rooms in rooms_ for each replica.
  std::vector<std::pair<std::size_t, std::size_t>> specialRooms_;
  // This is the bound addGroup uses when drawing homeRoom. The builders reset it to the real
  // plain-room count before any group is added.
  std::size_t plainRooms_ = 1;
  std::vector<Subject> subjects_;
  std::vector<Course> courses_;
  std::vector<Group> groups_;
  std::vector<Occupation> occupations_;
  // Each entry holds a code, an abbreviation and a Valencian name, written in that order by
  // writeCatalogue.
  std::vector<std::array<std::string, 3>> ensenanzas_;
  std::size_t pupilsPerScale_ = 0;
  std::size_t absencesPerPupil_ = 0;
  // These are percentage weights for writing 1, 2, 3 or 4 parallel sessions in one slot, compared
  // against a below(100) roll. The default means one session, and both builders set values summing
  // to 100.
  std::array<std::size_t, 4> parallel_{100, 0, 0, 0};
  std::size_t occupationSessionsPerTeacher_ = 0;
  CentreSummary summary_;
};

}  // namespace tvi::gen
