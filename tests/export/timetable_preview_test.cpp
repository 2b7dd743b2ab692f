// What the preview draws beyond what preview_check.py verifies with a real
// HTML parser on whole centres: the week's columns, the template's cells,
// names made safe for HTML, and the warnings' links.

#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "app/language.h"
#include "export/timetable_preview.h"
#include "itaca/document.h"
#include "support/test_support.h"

namespace {

std::size_t occurrences(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Template M: session 1 every weekday, 08:00-08:55, but 08:30-09:25 on
// Wednesday; no session 2 on Tuesday.
const char* kOriginal = R"(<centro codigo="46000001" denominacion="IES &lt;Prova&gt; &amp; Co">
 <sesiones_horario>
  <sesion_horario plantilla="M" dia_semana="L" sesion_orden="1" hora_desde="08:00" hora_hasta="08:55"/>
  <sesion_horario plantilla="M" dia_semana="L" sesion_orden="2" hora_desde="08:55" hora_hasta="09:50"/>
  <sesion_horario plantilla="M" dia_semana="M" sesion_orden="1" hora_desde="08:00" hora_hasta="08:55"/>
  <sesion_horario plantilla="M" dia_semana="X" sesion_orden="1" hora_desde="08:30" hora_hasta="09:25"/>
  <sesion_horario plantilla="M" dia_semana="X" sesion_orden="2" hora_desde="09:25" hora_hasta="10:20"/>
 </sesiones_horario>
 <contenidos><contenido codigo="MAT1" curso="C1" nombre_val="Matemàtiques &amp; &quot;més&quot;" nombre_cas="Matemáticas"/></contenidos>
 <docentes><docente documento="111A" apellido1="Garcia" nombre="Ana"/></docentes>
 <grupos><grupo codigo="1A" nombre="1r &lt;A&gt;"/></grupos>
 <cursos_grupo><curso_grupo grupo="1A" curso="C1"/></cursos_grupo>
</centro>)";

const char* kTimetable = R"(<centro codigo="46000001" denominacion="IES &lt;Prova&gt; &amp; Co">
 <horarios_grupo>
  <horario_grupo plantilla="M" dia_semana="L" sesion_orden="1" hora_desde="08:00" hora_hasta="08:55" grupo="1A" curso="C1" contenido="MAT1" docente="111A" aula=""/>
  <horario_grupo plantilla="M" dia_semana="S" sesion_orden="02" hora_desde="08:55" hora_hasta="09:50" grupo="1A" curso="C1" contenido="MAT1" docente="111A" aula=""/>
  <horario_grupo plantilla="M" dia_semana="" sesion_orden="1" hora_desde="08:00" hora_hasta="08:55" grupo="1A" curso="C1" contenido="MAT1" docente="" aula="Q&#x9;"/>
 </horarios_grupo>
</centro>)";

TEST(TimetablePreview, DrawsTheTemplatesWeekAndNamesSafely) {
  const tvi::Document original = tvi::Document::parse(kOriginal);
  tvi::TimetableReview review = tvi::reviewTimetable(tvi::Document::parse(kTimetable),
                                                     tvi::ItacaReference(original, tvi::Language::Valencian));
  review.records[0].docente += "\xFF";  // a value that is no UTF-8
  const std::string html = tvi::previewHtml(review, tvi::Language::Valencian);

  EXPECT_NE(html.find("<title>Horario de IES &lt;Prova&gt; &amp; Co</title>"), std::string::npos);
  EXPECT_NE(html.find("<b>Matemàtiques &amp; &quot;més&quot;</b>"), std::string::npos);
  EXPECT_NE(html.find("<h2>Grupo: 1r &lt;A&gt; <span class=\"codigo\">1A</span>"), std::string::npos);
  EXPECT_NE(html.find("111A\xEF\xBF\xBD"), std::string::npos);  // U+FFFD for the broken byte
  EXPECT_EQ(html.find("\xFF"), std::string::npos);

  // Monday to Friday, Saturday for its record, no Sunday, and a column for
  // the record without a day.
  const std::regex column("<th data-dia=\"([A-Z]*)\">([^<]*)</th>");
  std::string columns;
  const std::string firstHead = html.substr(html.find("<thead>"), html.find("</thead>") - html.find("<thead>"));
  for (std::sregex_iterator it(firstHead.begin(), firstHead.end(), column), end; it != end; ++it)
    columns += (*it)[1].str() + "=" + (*it)[2].str() + " ";
  EXPECT_EQ(columns, "L=Dilluns M=Dimarts X=Dimecres J=Dijous V=Divendres S=Dissabte =Sin día ");

  // Session 2 is missing on Tuesday (and on the days the template gives
  // nothing); Wednesday's first session shows its own hours.
  EXPECT_NE(html.find("<b>1</b> <span class=\"horas\">08:00–08:55</span>"), std::string::npos);
  EXPECT_NE(html.find("<td><span class=\"horas\">08:30–09:25</span></td>"), std::string::npos);
  const std::string group = html.substr(html.find("<section class=\"horario\" id=\"grupo-1\""));
  const std::string row2 = group.substr(group.find("data-orden=\"2\""), group.find("</tr>", group.find("data-orden=\"2\"")) - group.find("data-orden=\"2\""));
  EXPECT_EQ(occurrences(row2, " class=\"sin-sesion\">"), 4u) << row2;  // M, J, V and S
  EXPECT_NE(row2.find(" class=\"sin-sesion\"><div class=\"s aviso\" data-r=\"1\""), std::string::npos);

  // Every warning links to the cell of its record, which carries the id.
  ASSERT_EQ(review.findings.size(), 3u);  // Saturday's session, the dayless one, room "Q"
  const std::regex link("<li><a href=\"#([^\"]+)\">");
  const std::string warnings = html.substr(0, html.find("<nav"));
  std::size_t links = 0;
  for (std::sregex_iterator it(warnings.begin(), warnings.end(), link), end; it != end; ++it, ++links)
    EXPECT_EQ(occurrences(html, "<td id=\"" + (*it)[1].str() + "\""), 1u) << (*it)[1];
  EXPECT_EQ(links, 3u);
  EXPECT_NE(html.find("title=\"Aulas que no están en el documento de ITACA; Sesiones que la plantilla "
                      "de ITACA no tiene\""),
            std::string::npos);
}

TEST(TimetablePreview, WithoutTheOriginalDocumentShowsCodesAndSaysWhy) {
  const tvi::TimetableReview review = tvi::reviewTimetable(tvi::Document::parse(kTimetable), {});
  const std::string html = tvi::previewHtml(review, tvi::Language::Castilian);
  EXPECT_NE(html.find("<h2>Grupo: 1A <span"), std::string::npos);
  EXPECT_NE(html.find("<b>MAT1</b>"), std::string::npos);
  EXPECT_NE(html.find(">Sábado</th>"), std::string::npos);
  EXPECT_NE(html.find("solo se buscan profesores y aulas en dos sitios"), std::string::npos);
  EXPECT_NE(html.find("<p>Sin avisos.</p>"), std::string::npos);
  // Classes without a teacher or a room have grids of their own.
  EXPECT_NE(html.find(">Clases sin profesor</a>"), std::string::npos);
  EXPECT_NE(html.find(">Clases sin aula</a>"), std::string::npos);
}

// What the window's "Ver horario" opens: the preview in the system's
// temporary folder, named after the exported file, renewed each time.
TEST(TimetablePreview, GoesToTheTemporaryFolderUnderTheExportsName) {
  tvitest::TempDir temp;
#ifdef _WIN32
  tvitest::EnvironmentVariable tmp("TMP", temp.path().string().c_str());
#else
  tvitest::EnvironmentVariable tmp("TMPDIR", temp.path().string().c_str());
#endif
  const tvi::TimetableReview review = tvi::reviewTimetable(tvi::Document::parse(kTimetable), {});
  tvitest::writeFile(temp / "ResultadoVelmarcentro.html", "anterior");
  const auto file = tvi::writePreviewToTemporaryFolder(review, tvi::Language::Valencian,
                                                       "/datos/ResultadoVelmarcentro.xml");
  EXPECT_EQ(file, temp / "ResultadoVelmarcentro.html");
  EXPECT_EQ(tvitest::readFile(file), tvi::previewHtml(review, tvi::Language::Valencian));
}

}  // namespace
