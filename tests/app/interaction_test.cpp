// The texts of the runs' questions and messages, pinned here once; every
// other test names them by identity.

#include "app/interaction.h"

#include <gtest/gtest.h>

namespace tvi {
namespace {

// Each question is compared whole, with its leading blanks and CR LF breaks. Any change to a
// wording therefore fails here, and not in the tests that name the question by its id.
TEST(Interaction, QuestionTexts) {
  const struct {
    Question::Id id;
    const char* text;
  } cases[] = {
      {Question::Id::AllTemplates,
       "                       !!! I M P O R T A N T E !!!                         \r\n"
       "Se han encontrado Datos que pueden pertenecer a varias Plantillas Horarias.\r\n"
       "RECOMENDAMOS IMPORTAR SOLAMENTE LOS DATOS PERTENECIENTES A UNA SOLA PLANTILLA.\r\n"
       "Si quiere Importar los Datos de todas las Plantillas Pulse el Botón \"Sí\".\r\n"
       "Para Importar solo los Datos de la Plantilla seleccionada,Pulse el Botón \"No\".\r\n"
       "(Recomendamos Pulsar \"No\", y trabajar solo con datos de una Plantilla.)"},
      {Question::Id::PruneUnused,
       "                       !!! I M P O R T A N T E !!!                         \r\n"
       "Existen Grupos de Clase y Profesores que NO tienen Clases en esta Plantilla.\r\n"
       "Si quitamos estos Grupos y Profesores, No afectará al Horario.\r\n"
       "¿Quieren quitar dichos Grupos y Profesores, del Horario que se va a Importar?."},
  };
  // Question::of must return the id it was given along with its text. A wrong id or text fails on
  // its own line.
  for (const auto& c : cases) {
    const Question q = Question::of(c.id);
    EXPECT_EQ(q.id, c.id);
    EXPECT_EQ(q.text, c.text);
  }
}

// Finished and RehearsalFinished are the two messages whose box, in WinInteraction::message, also
// offers the run's report.
TEST(Interaction, MessageTexts) {
  const struct {
    Message::Id id;
    const char* text;
  } cases[] = {
      {Message::Id::Finished, "Proceso finalizado"},
      {Message::Id::RehearsalFinished,
       "Ensayo terminado: la importación terminaría así; no se ha modificado ninguna tabla."},
      {Message::Id::FileMissing, "No existe archivo"},
      {Message::Id::FileOrSolutionMissing, "No existe archivo XML o Solución."},
      {Message::Id::OpenItacaFile,
       "Deberá Abrir el fichero XML de ITACA,\r\ndesde el cual realizó la Importación a Velmaran"},
  };
  // The CR LF inside OpenItacaFile's text passes through boxLines unchanged, so the box shows it
  // as a single line break.
  for (const auto& c : cases) {
    const Message m = Message::of(c.id);
    EXPECT_EQ(m.id, c.id);
    EXPECT_EQ(m.text, c.text);
  }
}

}  // namespace
}  // namespace tvi
