#pragma once
// The template chooser's logic, without any widget: what the dialog
// "Plantillas Horarias" shows and hands back. The Qt dialog and the command
// line both drive this model.
//
// Two modes, told apart as the dialog's Tag tells them (0 and 2). The
// import's, for a file with several templates. The export's, which
// proposes the template the slot table DIASHORAST was built with and holds
// that table open, exclusively, from activation until "Continuar" or the
// model's destruction. A slot table that is missing, damaged, held by
// another program or without PLANTILLA proposes nothing and holds nothing;
// the activation goes on (the export rebuilds that table).
//
// Every collection counts from its first element: a file with a single
// template lists that code and shows its description and shift, and a
// single sesion_horario gives its hour. Attribute texts are trimmed; the
// code typed in the combo is compared as it stands (untrimmed) and handed
// back trimmed. Nothing is refused: a code that matches no template gives
// "-", "-" and no hours, and is handed back all the same (FTurno "-").
// A failure in a handler (the file does not load) ends that handler where
// it was, by throwing Error, and leaves the model usable: what was set
// before the failure stays set.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/language.h"
#include "itaca/document.h"

namespace tvi {

class Table;

// The value of each mode is the dialog's Tag.
enum class ChooserMode { Import = 0, Export = 2 };

class ChooserModel {
 public:
  ChooserModel(ChooserMode mode, std::string mainLanguage, std::filesystem::path ficheroXML,
               std::filesystem::path tablesFolder);
  ~ChooserModel();

  // The file is already loaded by the caller: the model shows the templates
  // of `loaded` (the document of `ficheroXML`, which must outlive the
  // model) instead of loading the file again at activation. A model not
  // given one loads the file itself, as the dialog does on its own.
  void useDocument(const Document& loaded);
  // The document the last activation loaded, handed over so that the caller
  // need not parse the same file again; none when that activation loaded
  // nothing (it failed, or the model was given its document).
  std::optional<Document> takeLoadedDocument();

  // Handlers, named after the dialog's events. FormActivate and
  // ComboBoxPlantillaChange throw Error on a failure; the dialog shows it
  // and stays open.
  void FormActivate();
  void ComboBoxPlantillaChange();
  void BitBtnContinuarClick();
  void FormClose();

  // --- What the dialog shows (UTF-8). The view writes `codeText` and
  // `languageText` as the person types, then calls ComboBoxPlantillaChange.
  ChooserMode mode() const { return mode_; }
  std::string label9Caption = "Recoger Textos en: -------------->";
  std::string labelPlantillasCaption =
      "Seleccione la Plantilla Horaria que quiere aplicar a su Horario en Velmaran.";
  bool languageVisible = true;
  std::string languageText = kValenciano;  // ComboBoxValCast
  std::vector<std::string> codes;       // items of ComboBoxPlantilla
  std::string codeText;                 // text of ComboBoxPlantilla
  std::string labelNombre = "-";
  std::string labelTurno = "-";
  std::vector<std::string> hours;       // ListBox1, sorted

  // --- Handed back.
  std::string FPlantilla;
  std::string FTurno;

 private:
  const Document& document() const { return shared_ ? *shared_ : DocPlantillas; }

  ChooserMode mode_;
  std::string mainLanguage_;
  std::filesystem::path ficheroXML_;
  std::filesystem::path tablesFolder_;
  Document DocPlantillas;
  const Document* shared_ = nullptr;
  bool loadedByLastActivation_ = false;
  std::unique_ptr<Table> wwTableDiasHorasT;
};

// The hour-list line of one sesion_horario: order (a one-character order
// gets a blank in front; any other keeps at most its first three
// characters), " de ", start, " a ", end.
std::string hourLine(const std::string& order, const std::string& from, const std::string& to);

// The hour list of a template: the line of every sesion_horario whose
// plantilla is `code` (compared as it stands) and whose dia_semana is "L",
// sorted in ascending byte order, so the blank in front of one-character
// orders puts 9 before 10. The one-template path of the import uses the
// same rule as the dialog.
std::vector<std::string> templateHours(const Document& doc, const std::string& code);

}  // namespace tvi
