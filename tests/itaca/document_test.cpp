#include "itaca/document.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/error.h"
#include "common/text.h"
#include "itaca/collections.h"
#include "disk/file_system.h"
#include "support/child_process.h"
#include "support/faulty_disk.h"
#include "support/test_support.h"

#ifndef _WIN32
#include <sys/resource.h>
#endif

namespace tvi {
namespace {

using tvitest::readFile;
using tvitest::TempDir;
using tvitest::writeFile;
using ::testing::HasSubstr;
using ::testing::Not;

std::vector<std::string> codes(const std::vector<pugi::xml_node>& nodes) {
  std::vector<std::string> out;
  for (auto n : nodes) out.push_back(attr(n, "codigo"));
  return out;
}

std::string errorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const Error& e) {
    return e.what();
  }
  return "(sin error)";
}

TEST(DocumentPaths, WalksElementNamesInDocumentOrder) {
  const Document doc = Document::parse(R"(<?xml version="1.0"?>
<?aulas no es un elemento?>
<centro codigo="46000001">
  <aulas><aula codigo="A1"/><otro codigo="X"/><aula codigo="A2"><aula codigo="dentro"/></aula></aulas>
  <grupos><aula codigo="fuera"/></grupos>
  <aulas><aula codigo="A3"/></aulas>
  <Aulas><aula codigo="mayusculas"/></Aulas>
</centro>)");
  EXPECT_EQ(codes(doc.select("/centro/aulas/aula")), (std::vector<std::string>{"A1", "A2", "A3"}));
  EXPECT_EQ(doc.select("/centro/aulas/aula").size(), 3u);
  EXPECT_EQ(doc.select("/centro/aulas").size(), 2u);
  EXPECT_EQ(attr(doc.selectSingle("/centro/aulas/aula"), "codigo"), "A1");
  EXPECT_EQ(attr(doc.selectSingle("/centro"), "codigo"), "46000001");
  EXPECT_EQ(doc.select("/centro/aulas/aula/aula").size(), 1u);
  EXPECT_EQ(doc.select("/aulas/aula").size(), 0u);  // paths start at the root
  EXPECT_EQ(doc.select("/centro/docentes/docente").size(), 0u);
  EXPECT_FALSE(doc.selectSingle("/centro/docentes"));
  EXPECT_EQ(std::string(doc.root().name()), "centro");
}

TEST(DocumentAttributes, AreTrimmedAndEmptyWhenMissing) {
  const Document doc = Document::parse(
      "<centro><docentes><docente documento=\" \t12345678Z\n \" nombre=\"N&#250;ria\" "
      "apellido1=\"Mart&iacute;nez\" vacio=\"\"/></docentes></centro>");
  const pugi::xml_node d = doc.selectSingle("/centro/docentes/docente");
  EXPECT_EQ(attr(d, "documento"), "12345678Z");
  EXPECT_EQ(attr(d, "nombre"), "Núria");  // character references are expanded
  EXPECT_EQ(attr(d, "apellido1"), "Mart&iacute;nez");  // undeclared entity: literal text
  EXPECT_EQ(attr(d, "apellido2"), "");
  EXPECT_EQ(attr(pugi::xml_node(), "x"), "");
}

// The same small centre in every encoding the service reads.
struct EncodingCase {
  const char* name;
  std::string bytes;
  const char* encoding;
  std::string text;  // the value of "nombre", UTF-8
};

std::string utf16(std::string_view utf8, bool bigEndian, bool bom) {
  std::u16string units;
  if (bom) units += u'\xFEFF';
  for (std::size_t pos = 0; pos < utf8.size();) {
    const Utf8Step step = decodeUtf8(utf8, pos);
    pos += step.length;
    char32_t cp = step.codePoint;
    if (cp >= 0x10000) {
      cp -= 0x10000;
      units += static_cast<char16_t>(0xD800 + (cp >> 10));
      units += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      units += static_cast<char16_t>(cp);
    }
  }
  std::string out;
  for (char16_t u : units) {
    const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
    out += bigEndian ? hi : lo;
    out += bigEndian ? lo : hi;
  }
  return out;
}

std::vector<EncodingCase> encodingCases() {
  const std::string valencian = "Martínez Peñalver, Núria · Educació Física";
  const std::string centre = "<centro><docentes><docente nombre=\"" + valencian + " €\"/></docentes></centro>";
  const auto latin1Body = [&](const std::string& decl, const std::string& extra) {
    return "<?xml version=\"1.0\" encoding=\"" + decl + "\"?>\n<centro><docentes><docente nombre=\"" +
           toAnsi(valencian) + extra + "\"/></docentes></centro>";
  };
  return {
      {"utf-8 without declaration", centre, "utf-8", valencian + " €"},
      {"utf-8 with BOM", "\xEF\xBB\xBF<?xml version=\"1.0\"?>" + centre, "utf-8", valencian + " €"},
      {"utf-8 declared", "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>" + centre, "utf-8",
       valencian + " €"},
      {"utf-16 LE", utf16("<?xml version=\"1.0\" encoding=\"UTF-16\"?>" + centre + "<!--\xF0\x9F\x98\x80-->", false, true),
       "utf-16", valencian + " €"},
      {"utf-16 BE", utf16("<?xml version=\"1.0\" encoding=\"UTF-16\"?>" + centre, true, true), "utf-16",
       valencian + " €"},
      {"iso-8859-1", latin1Body("ISO-8859-1", " \xA4"), "iso-8859-1", valencian + " ¤"},
      {"latin1 alias", latin1Body("latin1", ""), "iso-8859-1", valencian},
      {"windows-1252", latin1Body("windows-1252", " \x80\x93x\x94"), "windows-1252", valencian + " €“x”"},
  };
}

TEST(DocumentEncodings, ReadsEachEncodingAndSavesInTheSameOne) {
  TempDir dir;
  for (const auto& c : encodingCases()) {
    SCOPED_TRACE(c.name);
    writeFile(dir / "in.xml", c.bytes);
    Document doc = Document::load(dir / "in.xml");
    EXPECT_EQ(doc.encoding(), c.encoding);
    EXPECT_EQ(attr(doc.selectSingle("/centro/docentes/docente"), "nombre"), c.text);

    // A value outside every one-byte code page survives the save too.
    doc.selectSingle("/centro/docentes/docente").append_attribute("extra") = "Łódź";
    doc.save(dir / "out.xml");
    const std::string saved = readFile(dir / "out.xml");
    const std::size_t head = c.bytes.find('>') + 1;  // BOM and declaration, or first tag
    EXPECT_EQ(saved.substr(0, head), c.bytes.substr(0, head));
    const Document again = Document::load(dir / "out.xml");
    EXPECT_EQ(again.encoding(), c.encoding);
    const pugi::xml_node d = again.selectSingle("/centro/docentes/docente");
    EXPECT_EQ(attr(d, "nombre"), c.text);
    EXPECT_EQ(attr(d, "extra"), "Łódź");
  }
}

TEST(DocumentEncodings, OneByteSavesUseCharacterReferencesOnlyWhereXmlAllowsThem) {
  TempDir dir;
  Document doc = Document::parse("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><centro/>");
  doc.dom().insert_child_before(pugi::node_comment, doc.root()).set_value(" € ");
  doc.root().append_attribute("a") = "€ ñ";
  doc.root().append_child(pugi::node_pcdata).set_value("Ł");
  doc.save(dir / "out.xml");
  const std::string saved = readFile(dir / "out.xml");
  EXPECT_THAT(saved, HasSubstr("<!-- ? -->"));  // no reference inside a comment
  EXPECT_THAT(saved, HasSubstr("a=\"&#8364; \xF1\""));
  EXPECT_THAT(saved, HasSubstr(">&#321;<"));
}

TEST(DocumentEncodings, RefusesOtherEncodingsNamingThem) {
  const struct {
    std::string bytes;
    const char* expected;
  } cases[] = {
      {"<?xml version=\"1.0\" encoding=\"KOI8-R\"?><centro/>",
       "El archivo x.xml declara la codificación \"KOI8-R\", que no se puede leer (se leen UTF-8, "
       "UTF-16, ISO-8859-1 y Windows-1252)."},
      {"<?xml version='1.0' encoding='Shift_JIS'?><centro/>", "\"Shift_JIS\""},
      {"<?xml version=\"1.0\" encoding=\"UTF-16\"?><centro/>",
       "El archivo x.xml declara la codificación \"UTF-16\", pero su contenido no está en esa codificación."},
      {std::string("\xFF\xFE\0\0<\0\0\0", 8), "UTF-32"},
  };
  for (const auto& c : cases) EXPECT_THAT(errorOf([&] { Document::parse(c.bytes, "x.xml"); }), HasSubstr(c.expected));
}

TEST(DocumentErrors, NotWellFormedGivesLineAndColumn) {
  const struct {
    std::string bytes;
    const char* expected;
  } cases[] = {
      {"<centro>\n  <aulas>\n    <aula codigo=\"1\">\n  </aulas>\n</centro>",
       "El archivo x.xml no es un documento XML válido: una etiqueta de cierre no corresponde a la abierta "
       "(línea 4, columna 5)."},
      {"<?xml version=\"1.0\"?>\r\n<centro>\r\n<aula c=\"Aula nº 1\" 1x=\"2\"/></centro>",
       "etiqueta de apertura mal formada (línea 3, columna 21)."},
      {"<centro>\n<docente nombre=\"Núria Peñalver\" <", "etiqueta de apertura mal formada (línea 2, columna 34)."},
      {"<?xml version=\"1.0\"?>\n<!-- nada -->\n", "no tiene elemento raíz (línea"},
      {"<centro/>\n<centro/>", "tiene más de un elemento raíz (línea 2, columna 2)."},
      {"\xEF\xBB\xBF<centro><", "(línea 1, columna 9)."},
      {utf16("<centro>\n <aula nombre=\"àè\"></aulas></centro>", false, true),
       "(línea 2, columna 22)."},
  };
  for (const auto& c : cases)
    EXPECT_THAT(errorOf([&] { Document::parse(c.bytes, "x.xml"); }), HasSubstr(c.expected)) << c.bytes;
}

// A file with nothing in it is called empty, not "without a root at line
// 1", which would send its reader looking for an error in it.
TEST(DocumentErrors, AnEmptyFileIsCalledEmpty) {
  for (const std::string& bytes : {std::string(), std::string(" \r\n\t"), std::string("\xEF\xBB\xBF"),
                                   utf16("", false, true), utf16(" \n", true, true)}) {
    EXPECT_EQ(errorOf([&] { Document::parse(bytes, "x.xml"); }),
              "El archivo «x.xml» está vacío. Compruebe que es el archivo que exportó ITACA y que "
              "se copió entero, o vuelva a exportarlo.")
        << bytes.size();
  }
  TempDir dir;
  writeFile(dir / "centro.xml", "");
  EXPECT_THAT(errorOf([&] { Document::load(dir / "centro.xml", kCollectionsRead); }),
              HasSubstr("centro.xml» está vacío."));
}

TEST(DocumentErrors, LoadNamesTheFile) {
  TempDir dir;
  writeFile(dir / "roto.xml", "<centro>\n<aulas>\n</centro>");
  EXPECT_EQ(errorOf([&] { Document::load(dir / "roto.xml"); }),
            "El archivo " + (dir / "roto.xml").string() +
                " no es un documento XML válido: una etiqueta de cierre no corresponde a la abierta "
                "(línea 3, columna 3). Compruebe que es el archivo que exportó ITACA y que se copió "
                "entero, o vuelva a exportarlo.");
  EXPECT_THAT(errorOf([&] { Document::load(dir / "no_existe.xml"); }),
              HasSubstr("No se puede leer el archivo " + (dir / "no_existe.xml").string() + ": no existe"));
  EXPECT_THAT(errorOf([&] { Document::load(dir.path()); }), HasSubstr("es una carpeta"));
}

// A document type that declares something, or names a DTD, would make the
// file mean other than what the parser reads; it is refused on every load
// path (whole, filtered, from a file, UTF-16), before anything is fetched.
TEST(DocumentSecurity, RefusesDeclarationsInTheDocumentTypeOnEveryLoadPath) {
  TempDir dir;
  const std::string secret = "file://" + (dir / "secreto.txt").generic_string();
  writeFile(dir / "secreto.txt", "SECRETO-7731");
  const std::string body =
      "<centro codigo=\"46\"><plantillas_horario><plantilla_horario codigo=\"&x;\" turno=\"M\"/>"
      "</plantillas_horario><alumnos><alumno n=\"1\"/></alumnos></centro>";
  const std::string entities = "declara entidades u otras definiciones";
  const std::string external = "remite a una DTD externa";
  const struct {
    const char* name;
    std::string prolog;
    std::string says;  // empty: the document is read
  } cases[] = {
      {"bare", "<!DOCTYPE centro>", ""},
      {"empty subset", "<!DOCTYPE centro [ \n ]>", ""},
      {"internal entity", "<!DOCTYPE centro [<!ENTITY x \"T1\">]>", entities},
      {"external entity", "<!DOCTYPE centro [<!ENTITY x SYSTEM \"" + secret + "\">]>", entities},
      {"parameter entity", "<!DOCTYPE centro [<!ENTITY % p SYSTEM \"" + secret + "\"> %p;]>", entities},
      {"nested entities",
       "<!DOCTYPE centro [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">"
       "<!ENTITY x \"&b;&b;&b;&b;&b;&b;&b;&b;\">]>",
       entities},
      {"attribute default", "<!DOCTYPE centro [<!ATTLIST plantilla_horario turno CDATA \"T\">]>",
       entities},
      {"comments only", "<!DOCTYPE centro [ <!-- nada --><!-- <!ENTITY x \"T1\"> --> ]>", ""},
      {"system DTD", "<!DOCTYPE centro SYSTEM \"" + secret + "\">", external},
      {"public DTD", "<!DOCTYPE centro PUBLIC \"-//ITACA//centro\" \"centro.dtd\">", external},
      {"both", "<!DOCTYPE centro SYSTEM \"c.dtd\" [<!ENTITY x \"T1\">]>", external},
  };
  const std::string_view wanted[] = {"plantillas_horario"};
  for (const auto& c : cases) {
    const std::string text = "<?xml version=\"1.0\"?>\n" + c.prolog + "\n" + body;
    writeFile(dir / "centro.xml", text);
    writeFile(dir / "utf16.xml", utf16(text, false, true));
    const std::vector<std::pair<std::string, std::function<Document()>>> paths = {
        {"parse", [&] { return Document::parse(text, "centro.xml"); }},
        {"parse filtered", [&] { return Document::parse(text, "centro.xml", wanted); }},
        {"load", [&] { return Document::load(dir / "centro.xml"); }},
        {"load filtered", [&] { return Document::load(dir / "centro.xml", wanted); }},
        {"load utf-16 filtered", [&] { return Document::load(dir / "utf16.xml", wanted); }},
    };
    for (const auto& entry : paths) {
      // Named copies: a lambda may not capture a structured binding (clang 14).
      const std::string& path = entry.first;
      const std::function<Document()>& load = entry.second;
      const std::string context = std::string(c.name) + ", " + path;
      if (c.says.empty()) {
        Document doc = load();
        EXPECT_EQ(attr(doc.selectSingle("/centro/plantillas_horario/plantilla_horario"), "codigo"),
                  "&x;")
            << context;  // an undeclared entity stays as written
        continue;
      }
      const std::string message = errorOf([&] { load(); });
      EXPECT_THAT(message, HasSubstr(c.says)) << context;
      EXPECT_THAT(message, HasSubstr("Una exportación de ITACA no lleva tales declaraciones."))
          << context;
      EXPECT_THAT(message, HasSubstr(path.find("utf-16") != std::string::npos ? "utf16.xml"
                                                                              : "centro.xml"))
          << context;
      EXPECT_THAT(message, Not(HasSubstr("SECRETO"))) << context;
    }
  }
}

TEST(DocumentSave, KeepsEveryTopLevelNodeButTheRoot) {
  TempDir dir;
  writeFile(dir / "in.xml",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- exportado por ITACA -->\n"
            "<?xml-stylesheet href=\"a.xsl\"?>\n<!DOCTYPE centro>\n"
            "<centro codigo=\"46\" extra=\"x\"><alumnos/></centro>\n<!-- fin -->\n");
  Document doc = Document::load(dir / "in.xml");
  doc.dom().remove_child(doc.root());
  pugi::xml_node root = doc.dom().append_child("centro");
  root.append_attribute("codigo") = "46";
  root.append_child("horarios_grupo");
  doc.save(dir / "out.xml");
  const std::string saved = readFile(dir / "out.xml");
  EXPECT_EQ(saved,
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- exportado por ITACA -->\n"
            "<?xml-stylesheet href=\"a.xsl\"?>\n<!DOCTYPE centro>\n<!-- fin -->\n"
            "<centro codigo=\"46\">\n\t<horarios_grupo />\n</centro>\n");
}

TEST(DocumentSave, AFailedSaveLeavesTheEarlierFileWholeAndNoTemporary) {
  TempDir dir;
  const Document doc = Document::parse("<centro codigo=\"nuevo\"/>");
  writeFile(dir / "out.xml", "anterior");
  std::filesystem::permissions(dir / "out.xml", std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
  EXPECT_EQ(errorOf([&] { doc.save(dir / "out.xml"); }),
            "No se puede escribir el archivo " + (dir / "out.xml").string() +
                ": el archivo es de solo lectura. Quite la marca de solo lectura del archivo y vuelva a "
                "intentarlo.");
  EXPECT_EQ(readFile(dir / "out.xml"), "anterior");

  EXPECT_EQ(errorOf([&] { doc.save(dir / "falta" / "out.xml"); }),
            "No se puede escribir el archivo " + (dir / "falta" / "out.xml").string() +
                ": no existe la carpeta " + (dir / "falta").string() +
                ". Compruebe la ruta y vuelva a intentarlo.");
  std::filesystem::create_directory(dir / "carpeta.xml");
  EXPECT_THAT(errorOf([&] { doc.save(dir / "carpeta.xml"); }), HasSubstr("es una carpeta"));

  // A disk that cannot say the new bytes are on it: the earlier file stays.
  writeFile(dir / "seguro.xml", "anterior");
  std::string unflushed;
  {
    tvitest::FaultyDisk disk;
    disk.flushFails = true;
    unflushed = errorOf([&] { doc.save(dir / "seguro.xml"); });
  }
  EXPECT_EQ(unflushed, "No se puede escribir el archivo " + (dir / "seguro.xml").string() +
                           ": error de entrada/salida del disco. Compruebe que la carpeta admite "
                           "escritura y que queda espacio en el disco, y vuelva a intentarlo.");
  EXPECT_EQ(readFile(dir / "seguro.xml"), "anterior");
  doc.save(dir / "seguro.xml");
  EXPECT_THAT(readFile(dir / "seguro.xml"), HasSubstr("nuevo"));

  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++entries;
  EXPECT_EQ(entries, 3u);  // out.xml, carpeta.xml and seguro.xml, nothing else
}

// A save a process stopped at once (a power cut, End task) left its
// temporary file beside the target: the next save of that target removes
// it, but not one a save still writes (it holds its file locked), nor
// another target's or a file merely named alike.
TEST(DocumentSave, ATemporaryFileAStoppedSaveLeftGoesWithTheNextSave) {
  TempDir dir;
  const Document doc = Document::parse("<centro codigo=\"nuevo\"/>");
  writeFile(dir / ".out.xml.tmp123-0", "a medias");
  writeFile(dir / ".otro.xml.tmp123-0", "de otra salida");
  writeFile(dir / ".out.xml.tmp-notas", "de la persona");
  const auto writing = tvi::fileSystem().createEmpty(dir / ".out.xml.tmp456-1");
  doc.save(dir / "out.xml");
  EXPECT_EQ(tvitest::entryNames(dir.path()),
            (std::vector<std::string>{".otro.xml.tmp123-0", ".out.xml.tmp-notas",
                                      ".out.xml.tmp456-1", "out.xml"}));
}

#ifndef _WIN32
// A write that fails half-way (the disk fills up): a child process limited
// to a file size smaller than the document saves it over an earlier file.
TEST(DocumentSave, AWriteFailingHalfwayLeavesTheEarlierFileWhole) {
  TempDir dir;
  std::string big = "<centro>";
  for (int i = 0; i < 20000; ++i) big += "<aula codigo=\"" + std::to_string(i) + "\" nombre=\"Aula de Música\"/>";
  big += "</centro>";
  const Document doc = Document::parse(big);
  writeFile(dir / "out.xml", "anterior");

  const tvitest::ChildResult child = tvitest::runInChild([&]() -> std::string {
    tvitest::limitChild(RLIMIT_FSIZE, 64 * 1024);
    try {
      doc.save(dir / "out.xml");
    } catch (const Error& e) {
      return e.what();
    }
    return "guardado";
  });
  ASSERT_TRUE(child.returned()) << child.status;
  EXPECT_EQ(child.said.rfind("No se puede escribir el archivo " + (dir / "out.xml").string() + ": ", 0), 0u)
      << child.said;
  EXPECT_EQ(readFile(dir / "out.xml"), "anterior");
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++entries;
  EXPECT_EQ(entries, 1u);
}
#else
TEST(DocumentSave, AWriteFailingHalfwayLeavesTheEarlierFileWhole) {
  GTEST_SKIP() << "needs a file size limit (setrlimit) in a child process, which Windows lacks; "
                  "a failed rename onto the file is tested in AFailedSaveLeavesTheEarlierFileWholeAndNoTemporary";
}
#endif

}  // namespace
}  // namespace tvi
