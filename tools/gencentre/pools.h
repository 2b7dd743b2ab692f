#pragma once
// The names the generator draws from: people, streets and towns, the
// subjects of each kind of course and the vocational cycles.

#include <array>
#include <string>
#include <vector>

namespace tvi::gen {

struct SubjectName {
  const char* val;
  const char* cas;
  bool specialRoom;
};

extern const std::vector<std::string> kSurnames;
extern const std::vector<std::string> kGivenNames;
extern const std::array<const char*, 4> kClusterFirst;
extern const std::array<const char*, 4> kClusterSecond;
extern const std::array<const char*, 5> kClusterNames;
extern const std::array<const char*, 12> kStreets;
extern const std::array<const char*, 8> kTowns;
extern const std::vector<SubjectName> kEsoSubjects;
extern const std::vector<SubjectName> kBatSubjects;
extern const std::vector<SubjectName> kFpModules;
extern const std::vector<SubjectName> kPrimarySubjects;
extern const std::array<const char*, 17> kCycles;

}  // namespace tvi::gen
