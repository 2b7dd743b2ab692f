/*
 * Builds the text of each question and message from its id through two fixed tables. An id without
 * an entry throws Error, and for messages that is always the case for Failure.
 */
#include "app/interaction.h"

#include <array>
#include <string>

#include "common/error.h"

namespace tvi {

namespace {

// Both questions open with this line, centred as the box shows it.
std::string importanteLine() {
  // 23 spaces, the 27-character heading and 25 spaces: 75 characters in all.
  return std::string(23, ' ') + "!!! I M P O R T A N T E !!!" + std::string(25, ' ');
}

struct QuestionText {
  Question::Id id;
  const char* body;  // after the head line
};

// The element count is part of the type, so adding an entry means raising the count as well.
constexpr std::array<QuestionText, 2> kQuestions = {{
    {Question::Id::AllTemplates,
     "Se han encontrado Datos que pueden pertenecer a varias Plantillas Horarias.\r\n"
     "RECOMENDAMOS IMPORTAR SOLAMENTE LOS DATOS PERTENECIENTES A UNA SOLA PLANTILLA.\r\n"
     "Si quiere Importar los Datos de todas las Plantillas Pulse el Botón \"Sí\".\r\n"
     "Para Importar solo los Datos de la Plantilla seleccionada,Pulse el Botón \"No\".\r\n"
     "(Recomendamos Pulsar \"No\", y trabajar solo con datos de una Plantilla.)"},
    {Question::Id::PruneUnused,
     "Existen Grupos de Clase y Profesores que NO tienen Clases en esta Plantilla.\r\n"
     "Si quitamos estos Grupos y Profesores, No afectará al Horario.\r\n"
     "¿Quieren quitar dichos Grupos y Profesores, del Horario que se va a Importar?."},
}};

struct MessageText {
  Message::Id id;
  const char* text;
};

constexpr std::array<MessageText, 5> kMessages = {{
    {Message::Id::Finished, "Proceso finalizado"},
    {Message::Id::RehearsalFinished,
     "Ensayo terminado: la importación terminaría así; no se ha modificado ninguna tabla."},
    {Message::Id::FileMissing, "No existe archivo"},
    {Message::Id::FileOrSolutionMissing, "No existe archivo XML o Solución."},
    {Message::Id::OpenItacaFile,
     "Deberá Abrir el fichero XML de ITACA,\r\ndesde el cual realizó la Importación a Velmaran"},
}};

}  // namespace

Question Question::of(Id id) {
  for (const QuestionText& q : kQuestions)
    if (q.id == id) return {id, importanteLine() + "\r\n" + q.body};
  throw Error("Pregunta desconocida.");
}

Message Message::of(Id id) {
  // The first entry with the id wins. Failure has no entry, so it always reaches the throw.
  for (const MessageText& m : kMessages)
    if (m.id == id) return {id, m.text};
  throw Error("Mensaje desconocido.");
}

}  // namespace tvi
