// Steps 1 to 5: ASIGNOMT, PROFT, AULAT, CURSOST and GRUPOST as written on
// disk.

#include <gtest/gtest.h>

#include "import/import_fixture.h"
#include "support/language_cases.h"

using namespace importtest;
using tvi::TableId;

namespace {

using Strings = std::vector<std::string>;

// Builds a subject's attributes. The Castilian name is the Valencian one plus " (cas)", so a
// NOMBRE column shows which language filled it: subject("MAT", "Mates") yields "Mates" or "Mates
// (cas)". The course defaults to "C1".
Attrs subject(const std::string& code, const std::string& name, const std::string& course = "C1") {
  return {{"codigo", code}, {"nombre_val", name}, {"nombre_cas", name + " (cas)"}, {"curso", course}};
}

// Same as subject but without a course, for the ocupaciones collection.
Attrs occupation(const std::string& code, const std::string& name) {
  return {{"codigo", code}, {"nombre_val", name}, {"nombre_cas", name + " (cas)"}};
}

// ---------------------------------------------------------------- ASIGNOMT

struct CodCase {
  // Printed with a failing expectation so the broken case can be told apart.
  const char* what;
  std::vector<Attrs> subjects;
  std::vector<Attrs> occupations;
  // A subject that gets no record adds nothing here, so this list can be shorter than the input:
  // two subjects can yield one code.
  Strings cods;  // COD of every record, subjects then occupations
};

class SubjectCodes : public ::testing::TestWithParam<CodCase> {};

// Each case's centre holds only contenidos and ocupaciones. Steps 1 and 2 run, and the COD column
// is compared in record order.
TEST_P(SubjectCodes, GivesTheseCodes) {
  const CodCase& c = GetParam();
  StepsFixture f;
  f.load(centro({contenidos(c.subjects), ocupaciones(c.occupations)}));
  f.runSteps(2);
  EXPECT_EQ(column(f.table(TableId::ASIGNOMT), "COD"), c.cods) << c.what;
}

// Worked examples: "HIST01" is longer than four characters, so it becomes its first two plus last
// two, "HI01". A second "Historia" then takes the stem "HIST". "HIXY01" also cuts to "HI01", which
// is taken, so it gets the spare "HI02". In the sixth case a later "HI02" keeps its own code, so
// the spare skips to "HI03". Cases are named by position, so reordering them renames them.
INSTANTIATE_TEST_SUITE_P(
    Steps1And2, SubjectCodes,
    ::testing::Values(
        CodCase{"new names: short code kept, long one cut to 2+2",
                {subject("MAT", "Mates"), subject("HIST01", "Historia")}, {}, {"MAT", "HI01"}},
        CodCase{"same name: the second takes the free stem",
                {subject("HIST01", "Historia"), subject("HIST02", "Historia")}, {}, {"HI01", "HIST"}},
        CodCase{"same name and stem taken: no record",
                {subject("ABCD", "A"), subject("ABCDE", "A")}, {}, {"ABCD"}},
        CodCase{"new name, stem taken: its own candidate when free",
                {subject("ABCD", "A"), subject("ABCDE", "B")}, {}, {"ABCD", "ABDE"}},
        CodCase{"new name, candidate taken: a spare numbered code",
                {subject("HIST01", "Historia"), subject("HIXY01", "Otra")}, {}, {"HI01", "HI02"}},
        CodCase{"a spare never takes a code the rule gives to a later subject",
                {subject("HIST01", "H"), subject("HIXY01", "X"), subject("HI02", "H")},
                {},
                {"HI01", "HI03", "HI02"}},
        CodCase{"occupations: star and last three, then a letter",
                {},
                {occupation("OC345", "Guardia"), occupation("TX345", "Biblio"), occupation("7", "Tutoria")},
                {"*345", "*34A", "*7"}},
        CodCase{"an occupation named like a subject or occupation still gets a record",
                {subject("MAT", "Tutoria"), subject("FIS", "Fisica")},
                {occupation("TUT", "Tutoria"), occupation("GUA", "Guardia"), occupation("GUB", "Guardia")},
                {"MAT", "FIS", "*TUT", "*GUA", "*GUB"}},
        CodCase{"a single element of each collection counts",
                {subject("MAT", "Mates")}, {occupation("GUA", "Guardia")}, {"MAT", "*GUA"}}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// The widths the expectations show are CODLARGO at eight characters of the name ("Matemàti"),
// NOMBRE at 40 (45 'n' become 40) and ABREV_ITACA at ten of the code. An occupation's CODTAREA
// holds twelve. "MATEMATICAS1" gives COD "MAS1" by the same 2+2 cut. ESTAREA is "F" for subjects
// and "T" for occupations.
TEST(SubjectsStep, WritesTheRecordFieldsCutToTheirWidths) {
  StepsFixture f;
  const std::string longName(45, 'n');
  f.load(centro({contenidos({subject("MATEMATICAS1", "Matemàtiques"), subject("X", longName)}),
                 ocupaciones({occupation("GUARDIAPATIO12345", "Guàrdia de pati")})}));
  f.runSteps(2);
  const auto rows = f.table(TableId::ASIGNOMT);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].at("COD"), "MAS1");
  EXPECT_EQ(rows[0].at("CODLARGO"), "Matemàti");
  EXPECT_EQ(rows[0].at("NOMBRE"), "Matemàtiques");
  EXPECT_EQ(rows[0].at("ABREV_ITACA"), "MATEMATICA");
  EXPECT_EQ(rows[0].at("ESTAREA"), "F");
  EXPECT_EQ(rows[0].at("CODTAREA"), "");
  EXPECT_EQ(rows[1].at("NOMBRE"), std::string(40, 'n'));
  EXPECT_EQ(rows[2].at("COD"), "*345");
  EXPECT_EQ(rows[2].at("CODTAREA"), "GUARDIAPATIO");
  EXPECT_EQ(rows[2].at("ABREV_ITACA"), "GUARDIAPAT");
  EXPECT_EQ(rows[2].at("ESTAREA"), "T");
}

// Each language case gets a fresh fixture, so tables written under one language cannot satisfy the
// next case's expectations.
TEST(SubjectsStep, NamesInTheLanguageTyped) {
  const std::string doc = centro({contenidos({subject("MAT", "Mates"), subject("FIS", "Fisica")}),
                                  ocupaciones({occupation("GUA", "Guardia")})});
  for (const tvitest::LanguageCase& c : tvitest::languageCases()) {
    StepsFixture f;
    f.language = c.typed;
    f.load(doc);
    f.runSteps(2);
    // Only the resolved language decides the names. The typed spelling is just the failure
    // message.
    const bool valencian = c.names == tvi::Language::Valencian;
    EXPECT_EQ(column(f.table(TableId::ASIGNOMT), "NOMBRE"),
              valencian ? (Strings{"Mates", "Fisica", "Guardia"})
                        : (Strings{"Mates (cas)", "Fisica (cas)", "Guardia (cas)"}))
        << c.typed;
  }
}

// CodigosUsados is seeded with exactly the codes the first run produced. The second table matching
// the first shows the seeded list did not steer the new codes.
TEST(SubjectsStep, ASecondRunStartsWithEmptyLists) {
  StepsFixture f;
  f.load(centro({contenidos({subject("HIST01", "Historia"), subject("HIST02", "Historia")}),
                 ocupaciones({occupation("OC345", "Guardia"), occupation("TX345", "Biblio")})}));
  f.runSteps(2);
  const auto first = f.table(TableId::ASIGNOMT);
  f.given.CodigosUsados = {"HI01", "HIST"};  // whatever a caller left behind
  f.runSteps(2);
  EXPECT_EQ(f.table(TableId::ASIGNOMT), first);
  EXPECT_EQ(column(first, "COD"), (Strings{"HI01", "HIST", "*345", "*34A"}));
}

// "ABCDE" shares the name "A" and the stem "ABCD" with the first subject, so it gets no record.
// "HIXY01" gets the spare "HI02". The occupation named "A", like a subject, is reported as a
// repeated name. The items are expected in the order listed in reportKinds.
TEST(SubjectsStep, ReportsWhatGotNoRecordOrASpareCode) {
  StepsFixture f;
  f.load(centro({contenidos({subject("ABCD", "A"), subject("ABCDE", "A"), subject("HIST01", "H"),
                             subject("HIXY01", "X")}),
                 ocupaciones({occupation("OCU", "A"), occupation("OC2", "Otra")})}));
  f.runSteps(2);
  EXPECT_EQ(f.reportKinds(), (Strings{"asignatura_codigo_alternativo", "asignatura_sin_registro",
                                      "ocupacion_nombre_repetido"}));
  EXPECT_NE(f.report.items()[0].detail.find("«HI02»"), std::string::npos);
  EXPECT_NE(f.report.items()[1].detail.find("«ABCDE»"), std::string::npos);
}

// ------------------------------------------------------------------- PROFT

Attrs teacher(const std::string& a1, const std::string& a2, const std::string& nombre,
              const std::string& dni = "") {
  // Entry date and teaching are fixed, which is where the F_TOMAPOS and ENSENANZA expectations
  // come from. The document defaults to empty.
  return {{"apellido1", a1}, {"apellido2", a2}, {"nombre", nombre}, {"documento", dni},
          {"fecha_ingreso", "01/09/2001"}, {"ensenanza", "ESO"}};
}

// n identical copies, used to force repeated initials.
std::vector<Attrs> repeated(const Attrs& a, int n) { return std::vector<Attrs>(static_cast<std::size_t>(n), a); }

// Shared by the teacher, room and group suites. abrevs is the expected ABREV column in record
// order.
struct AbrevCase {
  const char* what;
  std::vector<Attrs> items;
  Strings abrevs;
};

class TeacherCodes : public ::testing::TestWithParam<AbrevCase> {};

// Step 3 writes PROFT. Only the docentes collection is present.
TEST_P(TeacherCodes, GivesTheseCodes) {
  StepsFixture f;
  f.load(centro({docentes(GetParam().items)}));
  f.runSteps(3);
  EXPECT_EQ(column(f.table(TableId::PROFT), "ABREV"), GetParam().abrevs) << GetParam().what;
}

// Initials of surname, surname and name give "GLA". Repeats append 1 to 9. The tenth repeat drops
// a letter to stay four characters ("GL10"). The lower-case teacher clashes with "GLA" regardless
// of case but keeps its own letters ("gla1").
INSTANTIATE_TEST_SUITE_P(
    Step3, TeacherCodes,
    ::testing::Values(
        AbrevCase{"initials, then numbered", repeated(teacher("Garcia", "Lopez", "Ana"), 3),
                  {"GLA", "GLA1", "GLA2"}},
        AbrevCase{"no second surname", repeated(teacher("Garcia", "", "Ana"), 2), {"GA", "GA1"}},
        AbrevCase{"letter case does not tell codes apart",
                  {teacher("Garcia", "Lopez", "Ana"), teacher("garcia", "lopez", "ana")},
                  {"GLA", "gla1"}},
        AbrevCase{"past nine: four characters, none shared",
                  repeated(teacher("Garcia", "Lopez", "Ana"), 12),
                  {"GLA", "GLA1", "GLA2", "GLA3", "GLA4", "GLA5", "GLA6", "GLA7", "GLA8", "GLA9",
                   "GL10", "GL11"}},
        AbrevCase{"a single teacher counts", {teacher("Garcia", "Lopez", "Ana")}, {"GLA"}}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// An empty second surname leaves a space before the comma. Two 20-letter surnames fill 41
// characters before the comma, so NOMBRE, cut to 40, ends after nineteen 'b's and loses the given
// name.
TEST(TeachersStep, WritesNameAndKeysCutToTheirWidths) {
  StepsFixture f;
  f.load(centro({docentes({teacher("Garcia", "", "Ana", "12345678Z"),
                           teacher(std::string(20, 'a'), std::string(20, 'b'), "Ana")})}));
  f.runSteps(3);
  const auto rows = f.table(TableId::PROFT);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].at("NOMBRE"), "Garcia , Ana");
  EXPECT_EQ(rows[0].at("DNI"), "12345678Z");
  EXPECT_EQ(rows[0].at("F_TOMAPOS"), "01/09/2001");
  EXPECT_EQ(rows[0].at("ENSENANZA"), "ESO");
  EXPECT_EQ(rows[0].at("DEPART"), "");
  EXPECT_EQ(rows[1].at("NOMBRE"), std::string(20, 'a') + " " + std::string(19, 'b'));
}

// ------------------------------------------------------------------- AULAT

Attrs room(const std::string& code, const std::string& name = "Aula") {
  // The name defaults to "Aula".
  return {{"codigo", code}, {"nombre", name}};
}

// Codes AULA101, AULA102 and so on all share the stem "AULA", so every room after the first
// clashes.
std::vector<Attrs> roomsAula(int n) {
  std::vector<Attrs> out;
  for (int i = 1; i <= n; ++i) out.push_back(room("AULA" + std::to_string(100 + i)));
  return out;
}

class RoomCodes : public ::testing::TestWithParam<AbrevCase> {};

// Step 4 writes AULAT.
TEST_P(RoomCodes, GivesTheseCodes) {
  StepsFixture f;
  f.load(centro({aulas(GetParam().items)}));
  f.runSteps(4);
  EXPECT_EQ(column(f.table(TableId::AULAT), "ABREV"), GetParam().abrevs) << GetParam().what;
}

// An empty code falls back to the name ("Labo"). After AULA and AUL1 to AUL9, the eleventh room
// drops another letter, giving "AU1".
INSTANTIATE_TEST_SUITE_P(
    Step4, RoomCodes,
    ::testing::Values(
        AbrevCase{"first four of the code, else of the name",
                  {room("A12345"), room("", "Laboratorio")}, {"A123", "Labo"}},
        AbrevCase{"eleven rooms of one stem", roomsAula(11),
                  {"AULA", "AUL1", "AUL2", "AUL3", "AUL4", "AUL5", "AUL6", "AUL7", "AUL8", "AUL9",
                   "AU1"}},
        AbrevCase{"a single room counts", {room("B1")}, {"B1"}}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(RoomsStep, PastNinetyNineCodesStayFourCharactersAndDistinct) {
  // AULA, AUL1-AUL9 and AU1-AU99 are the rule's 109 codes; the 110th and
  // 111th would be AU100 and AU101. A later room whose own code is A100
  // keeps it, so the spares start at A101.
  std::vector<Attrs> items = roomsAula(111);
  // Appended last, so A100 is the final record even though it keeps its own code.
  items.push_back(room("A100"));
  StepsFixture f;
  f.load(centro({aulas(items)}));
  f.runSteps(4);
  const Strings codes = column(f.table(TableId::AULAT), "ABREV");
  ASSERT_EQ(codes.size(), 112u);
  EXPECT_EQ(codes[10], "AU1");
  EXPECT_EQ(codes[108], "AU99");
  EXPECT_EQ(codes[109], "A101");
  EXPECT_EQ(codes[110], "A102");
  EXPECT_EQ(codes[111], "A100");
  // One report item per spare code, for the 110th and 111th rooms.
  EXPECT_EQ(f.reportKinds(), (Strings{"codigo_corto_alternativo", "codigo_corto_alternativo"}));
}

// ABREV_ITACA holds the whole code up to 20 characters, unlike the four-character ABREV. MAXALUM
// is left empty.
TEST(RoomsStep, KeepsTheWholeCodeUpToItsWidth) {
  StepsFixture f;
  const std::string code25 = "ABCDEFGHIJKLMNOPQRSTUVWXY";
  f.load(centro({aulas({room("A12345", "Laboratori"), room(code25)})}));
  f.runSteps(4);
  const auto rows = f.table(TableId::AULAT);
  EXPECT_EQ(rows[0].at("ABREV_ITACA"), "A12345");
  EXPECT_EQ(rows[0].at("NOMBRE"), "Laboratori");
  EXPECT_EQ(rows[1].at("ABREV_ITACA"), code25.substr(0, 20));
  EXPECT_EQ(rows[1].at("MAXALUM"), "");
}

// ------------------------------------------------------- CURSOST, GRUPOST

Attrs course(const std::string& code, const std::string& abbreviation, const std::string& parent = "",
             const std::string& teaching = "ESO") {
  // The parent defaults to none and the teaching to "ESO", which the ensenanzas entries map to an
  // abbreviation.
  return {{"codigo", code}, {"abreviatura", abbreviation}, {"padre", parent}, {"ensenanza", teaching}};
}

// The shift "MT" is expected to become TURNO "M" in GRUPOST. Both tutors default to empty.
Attrs group(const std::string& code, const std::string& tutor1 = "", const std::string& tutor2 = "") {
  return {{"codigo", code}, {"nombre", "Grupo " + code}, {"turno", "MT"}, {"ensenanza", "ESO"},
          {"tutor_ppal", tutor1}, {"tutor_sec", tutor2}};
}

// Four courses go in, under template "P1" and shift "TM", and only two rows come out. For C1,
// ABREV is the first three characters of "1ESO", CURSO its first character and NIVEL the
// teaching's abbreviation. The second row's CURSO "E" is likewise the first character of "ESO".
TEST(CoursesStep, TakesCoursesOfPupilsWithTheTemplatesShift) {
  StepsFixture f;
  f.load(centro({cursos({course("C1", "1ESO"), course("C0", "ESO"), course("C2", "ESO", "C0"),
                         course("C3", "")}),
                 ensenanzas({{{"ensenanza", "ESO"}, {"abreviatura", "ESO"}}})}),
         "P1", "TM");
  f.runSteps(5);
  const auto rows = f.table(TableId::CURSOST);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], (Row{{"ABREV", "1ES"}, {"TURNO", "T"}, {"NIVEL", "ESO"}, {"CURSO", "1"},
                          {"CLAVE", "C1"}, {"ESTUD", "1ESO"}}));
  EXPECT_EQ(rows[1].at("ABREV"), "ESO");
  EXPECT_EQ(rows[1].at("CURSO"), "E");
}

TEST(CoursesStep, ASingleCourseCounts) {
  StepsFixture f;
  f.load(centro({cursos({course("C1", "1ESO")})}));
  f.runSteps(5);
  EXPECT_EQ(column(f.table(TableId::CURSOST), "CLAVE"), (Strings{"C1"}));
}

class GroupCodes : public ::testing::TestWithParam<AbrevCase> {};

// Step 5 writes GRUPOST as well as CURSOST.
TEST_P(GroupCodes, GivesTheseCodes) {
  StepsFixture f;
  f.load(centro({grupos(GetParam().items)}));
  f.runSteps(5);
  EXPECT_EQ(column(f.table(TableId::GRUPOST), "ABREV"), GetParam().abrevs) << GetParam().what;
}

// Codes "1ESaA", "1ESbA" and so on. Each cuts to first three plus last, "1ESA", so all but the
// first clash. Only up to 26 letters are meaningful here.
std::vector<Attrs> groupsOfStem(int n) {
  std::vector<Attrs> out;
  for (int i = 0; i < n; ++i) out.push_back(group(std::string("1ES") + static_cast<char>('a' + i) + "A"));
  return out;
}

// items is taken by value, so the caller's vector is untouched.
std::vector<Attrs> withLater(std::vector<Attrs> items, const Attrs& later) {
  items.push_back(later);
  return items;
}

// "AB" gives first three "AB" plus last "B", so "ABB". In the last case the later group "1E1Z1"
// cuts to "1E11" by the rule. The twelfth repeat therefore skips "1E11" and takes "1E12", leaving
// "1E11" to its owner.
INSTANTIATE_TEST_SUITE_P(
    Step5, GroupCodes,
    ::testing::Values(
        AbrevCase{"a single group counts", {group("1ESOA")}, {"1ESA"}},
        AbrevCase{"first three and last", {group("1ESOA"), group("AB")}, {"1ESA", "ABB"}},
        AbrevCase{"numbered on a repeat", {group("1ESOA"), group("1ESXA")}, {"1ESA", "1ES1"}},
        AbrevCase{"number ten cut to 2+2", groupsOfStem(11),
                  {"1ESA", "1ES1", "1ES2", "1ES3", "1ES4", "1ES5", "1ES6", "1ES7", "1ES8", "1ES9",
                   "1E10"}},
        AbrevCase{"past ten never shared; a later group keeps its own code",
                  withLater(groupsOfStem(12), group("1E1Z1")),
                  {"1ESA", "1ES1", "1ES2", "1ES3", "1ES4", "1ES5", "1ES6", "1ES7", "1ES8", "1ES9",
                   "1E10", "1E12", "1E11"}}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// Row 0 has only a secondary tutor ("111"), and its code "GLA" lands in TUTOR. NIVEL comes from
// the teaching's abbreviation "SEC", while ENSENANZA keeps "ESO". GRUPO is the code's last
// character, and CLAVECURSO comes from cursosGrupo.
TEST(GroupsStep, WritesTheGroupWithTeachingCourseAndTutor) {
  StepsFixture f;
  f.load(centro({docentes({teacher("Garcia", "Lopez", "Ana", "111"), teacher("Sin", "Dni", "Uno", "")}),
                 ensenanzas({{{"ensenanza", "ESO"}, {"abreviatura", "SEC"}}}),
                 cursosGrupo({{{"grupo", "1ESOA"}, {"curso", "C1"}}}),
                 grupos({group("1ESOA", "", "111"), group("1ESOB", "999", "111"), group("1ESOC")})}));
  f.runSteps(5);
  const auto rows = f.table(TableId::GRUPOST);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0], (Row{{"ABREV", "1ESA"}, {"TURNO", "M"}, {"NIVEL", "SEC"}, {"CURSO", "1"},
                          {"GRUPO", "A"}, {"CLAVE", "1ESOA"}, {"CLAVECURSO", "C1"},
                          {"DESCRIP", "Grupo 1ESOA"}, {"ENSENANZA", "ESO"}, {"TUTOR", "GLA"}}));
  // The main tutor is looked up alone; not found, TUTOR stays empty.
  EXPECT_EQ(rows[1].at("TUTOR"), "");
  // 1ESOB has no cursosGrupo entry, so it has no course key.
  EXPECT_EQ(rows[1].at("CLAVECURSO"), "");
  // No tutor at all must not find the teacher whose DNI is empty.
  EXPECT_EQ(rows[2].at("TUTOR"), "");
}

}  // namespace
