// Loading only the collections the runs read: the tree must hold exactly
// what the whole parse gives for them, and a bad file must get exactly the
// message the whole parse gives, wherever its fault lies.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "common/error.h"
#include "gencentre/generator.h"
#include "itaca/collections.h"
#include "itaca/document.h"
#include "support/test_support.h"

namespace tvi {
namespace {

constexpr std::string_view kWanted[] = {"docentes", "aulas"};

std::string serialized(pugi::xml_node node) {
  std::ostringstream out;
  node.print(out, "", pugi::format_raw);
  return out.str();
}

// The document as the filter keeps it: the whole parse with the children
// not wanted removed.
std::string wholeWithout(const Document& whole, std::span<const std::string_view> wanted) {
  pugi::xml_document copy;
  copy.reset(whole.dom());
  pugi::xml_node root = copy.document_element();
  for (pugi::xml_node child = root.first_child(); child;) {
    const pugi::xml_node next = child.next_sibling();
    if (child.type() == pugi::node_element &&
        std::find(wanted.begin(), wanted.end(), std::string_view(child.name())) == wanted.end())
      root.remove_child(child);
    child = next;
  }
  return serialized(copy);
}

std::string messageOf(std::string_view bytes, std::span<const std::string_view> wanted) {
  try {
    Document::parse(bytes, "centro.xml", wanted);
  } catch (const Error& e) {
    return e.what();
  }
  return {};
}

std::string big(std::size_t elements) {
  std::string s;
  for (std::size_t i = 0; i < elements; ++i)
    s += "<falta alumno=\"" + std::to_string(i) + "\" motivo=\"a &gt; b\" fecha=\"01/02/2026\"/>";
  return s;
}

// Documents the parser takes: every shape of content the walk must step
// over without losing its place.
TEST(CollectionFilter, KeepsExactlyWhatTheWholeParseGivesForTheWantedCollections) {
  const std::string large = big(20000);  // past one piece: checked in several
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"plain", "<centro codigo=\"1\"><docentes><docente documento=\"A\"/></docentes><alumnos><alumno n=\"x\"/>"
                "</alumnos><aulas><aula codigo=\"B\"/></aulas></centro>"},
      {"prolog and epilog",
       "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- c -->\n<!DOCTYPE centro>"
       "<?pi x?><centro a='1' b = \"2\"  ><alumnos/><docentes/></centro>\n<!-- fin -->\n"},
      {"markup inside",
       "<centro><!-- <docentes> --><familiares x=\"</familiares>\"><![CDATA[</familiares><a>]]><?p </x>?>"
       "<f>t &amp; <g/></f></familiares><docentes><![CDATA[<]]><d n=\"a>b\"/><!-- --></docentes></centro>"},
      {"text under the root", "<centro>texto<alumnos>a</alumnos> y m\xC3\xA1s<aulas>b</aulas>fin</centro>"},
      // Blank text is dropped by the parse, text that is not is kept: a cut
      // must not join the two (found by fuzz_import).
      {"blanks and text around cut children",
       "<centro> x&gt; <alumnos/>\n  <alumnos/> y>\n<docentes/>\r\n\t<familiares/> <!-- c -->\n<familiares/>"
       "\n <alumnos/>z<alumnos/>\n</centro>"},
      {"nothing wanted there", "<centro><alumnos/><faltas_asistencia/></centro>"},
      {"a large collection", "<centro><faltas_asistencia>" + large + "</faltas_asistencia><aulas/></centro>"},
      {"a large child of a large collection",
       "<centro><faltas_asistencia><grupo>" + large + "</grupo>" + large +
           "</faltas_asistencia ><docentes><docente/></docentes></centro>"},
      {"empty root", "<centro/>"},
  };
  for (const auto& c : cases) {
    const Document whole = Document::parse(c.text, "centro.xml");
    const Document filtered = Document::parse(c.text, "centro.xml", kWanted);
    EXPECT_EQ(serialized(filtered.dom()), wholeWithout(whole, kWanted)) << c.name;
  }
}

// A cut child too large for one piece is split at its own children, and
// so on down; a text nested deeper than the split goes is parsed whole
// instead (neither read over and over nor a deep recursion).
TEST(CollectionFilter, ATextNestedTooDeepForTheSplitIsParsedWhole) {
  const struct {
    const char* name;
    int levels;
    std::string inside;
  } cases[] = {
      {"forty levels around a large content", 40, big(20000)},
      {"a hundred thousand levels", 100000, ""},
  };
  for (const auto& c : cases) {
    std::string text = "<centro><alumnos>";
    for (int i = 0; i < c.levels; ++i) text += "<n>";
    text += c.inside;
    for (int i = 0; i < c.levels; ++i) text += "</n>";
    text += "</alumnos><docentes/></centro>";
    const Document filtered = Document::parse(text, "centro.xml", kWanted);
    EXPECT_EQ(serialized(filtered.dom()), serialized(Document::parse(text, "centro.xml").dom())) << c.name;
    EXPECT_TRUE(filtered.leftOut().empty()) << c.name;
  }
}

TEST(CollectionFilter, AGeneratedExportKeepsEveryCollectionTheRunsReadAndDropsTheBulk) {
  gen::CentreOptions options;
  options.profile = gen::Profile::Primary;
  const std::string text = gen::centreText(options);
  const Document whole = Document::parse(text, "centro.xml");
  const Document filtered = Document::parse(text, "centro.xml", kCollectionsRead);
  EXPECT_EQ(serialized(filtered.dom()), wholeWithout(whole, kCollectionsRead));
  EXPECT_THAT(filtered.leftOut(), ::testing::UnorderedElementsAre("alumnos", "familiares", "faltas_asistencia"));
  EXPECT_GT(filtered.select("/centro/horarios_grupo/horario_grupo").size(), 100u);
  // A run reading what it did not ask for fails instead of finding nothing.
  EXPECT_THROW(filtered.select("/centro/alumnos/alumno"), Error);
  EXPECT_NO_THROW(whole.select("/centro/alumnos/alumno"));
}

// Each fault, in a collection cut or kept, deep in a large one, or in what
// the walk reads itself, gives the whole parse's message.
TEST(CollectionFilter, ABadFileGivesTheMessageOfTheWholeParse) {
  using namespace std::string_literals;
  const std::string large = big(20000);
  const std::string cases[] = {
      "<centro><alumnos><alumno></alumnos><docentes/></centro>",
      "<centro><alumnos><alumno n=\"1></alumno></alumnos></centro>",
      "<centro><alumnos><alumno n=1/></alumnos></centro>",
      "<centro><alumnos><a></b></alumnos></centro>",
      "<centro><alumnos></alumnoz><docentes/></centro>",
      "<centro><docentes><docente></docentes></centro>",
      "<centro><alumnos><?xml version=\"1.0\"?></alumnos></centro>",
      "<centro><alumnos><!DOCTYPE x></alumnos></centro>",
      "<centro><alumnos><!-- sin cerrar </alumnos></centro>",
      "<centro><alumnos/></centro><centro/>",
      "<centro><alumnos/>",
      "<centro><alumnos>",
      "<centro><faltas_asistencia>" + large + "<falta x=\"1\" x=\"2\"/><falta a=b/>" + large +
          "</faltas_asistencia></centro>",
      "<centro><faltas_asistencia><g>" + large + "<falta></g>" + large + "</faltas_asistencia></centro>",
      "<centro><faltas_asistencia>" + large + "</faltas_asistencia>",
      "<centro><alumnos x=\"1\" y></alumnos></centro>",
      "<centro><alumnos>&amp</alumnos></centro>",
      "",
      "<!DOCTYPE centro [<!ENTITY e \"<alumnos>\">]><centro><alumnos/></centro>",
      // A NUL byte in a piece left out that ends with '>' (found by
      // fuzz_import): the parser takes a NUL for the end of its text and
      // the text's last character for the one the NUL stands for, so the
      // piece passed as far as its NUL while the whole text is refused.
      "<centro><alumnos><a></a\0></alumnos><docentes/></centro>\n"s,
      "<centro><alumnos><a n=\"\0\"></a></alumnos><docentes/></centro>\n"s,
      "<centro><faltas_asistencia><falta/>texto<falta></falta\0\0\0></faltas_asistencia></centro>\n"s,
      "<!DOCTYPE centro SYSTEM \"c>d.dtd\"><centro><alumnos/><docentes/></centro>",
  };
  for (const std::string& text : cases) {
    const std::string whole = messageOf(text, {});
    EXPECT_EQ(messageOf(text, kWanted), whole) << text.substr(0, 120);
  }
}

TEST(CollectionFilter, LoadsAFileAsItParsesItsText) {
  tvitest::TempDir dir;
  const std::string text = "<centro><alumnos><alumno/></alumnos><docentes><docente documento=\"1\"/></docentes></centro>";
  tvitest::writeFile(dir / "centro.xml", text);
  const Document loaded = Document::load(dir / "centro.xml", kWanted);
  EXPECT_EQ(serialized(loaded.dom()), serialized(Document::parse(text, "c", kWanted).dom()));
  EXPECT_EQ(loaded.leftOut(), std::vector<std::string>{"alumnos"});

  tvitest::writeFile(dir / "mal.xml", "<centro><alumnos><alumno></alumnos></centro>");
  std::string filtered, whole;
  try { Document::load(dir / "mal.xml", kWanted); } catch (const Error& e) { filtered = e.what(); }
  try { Document::load(dir / "mal.xml"); } catch (const Error& e) { whole = e.what(); }
  EXPECT_FALSE(whole.empty());
  EXPECT_EQ(filtered, whole);
}

}  // namespace
}  // namespace tvi
