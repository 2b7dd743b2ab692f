#pragma once
// Everything a run asks of a person goes through this interface, so the
// window, the command line and the tests drive exactly the same code.
//
// Questions and messages travel by identity, with the system's text beside
// it: a front decides what to do by `id` and shows `text` as it stands.
// Each text is written once, in interaction.cpp; no front compares texts,
// so rewording one changes nothing but what is shown. Texts are UTF-8,
// lines broken by "\r\n".

#include <filesystem>
#include <optional>
#include <string>

namespace tvi {

class ChooserModel;

// A question of the import, put in the box "Confirmación".
struct Question {
  enum class Id {
    // Sessions of several templates found: "&Si" imports the group
    // timetables of every template, any other answer the chosen one's only.
    AllTemplates,
    // Groups and teachers without classes in the template: "&No" keeps
    // them, any other answer removes them.
    PruneUnused,
  };
  Id id;
  std::string text;

  // The question as the runs ask it.
  static Question of(Id id);
};

// A plain message of a run, or the failure that ended one.
struct Message {
  enum class Id {
    Finished,               // "Proceso finalizado": the run wrote its result
    RehearsalFinished,      // a rehearsal's end, said where Finished would be
    FileMissing,            // the import's file is not there
    FileOrSolutionMissing,  // the export's file or SOLUC is not there
    OpenItacaFile,          // the export's opening notice: which file to pick
    Failure,                // a run failed; the text is the failure's own
  };
  Id id;
  std::string text;

  // The message as the runs show it; not for Failure, which has no text of
  // its own.
  static Message of(Id id);
  static Message failure(std::string text) { return {Id::Failure, std::move(text)}; }
};

class Interaction {
 public:
  virtual ~Interaction() = default;

  // The file dialog "Archivo XML" (filter "*.xml", default extension xml).
  // Empty when the person cancels.
  virtual std::optional<std::filesystem::path> openXmlFile() = 0;

  // Shows the template chooser modally. The implementation calls the
  // model's FormActivate when the dialog is shown, ComboBoxPlantillaChange
  // on every change of either combo, BitBtnContinuarClick on "Continuar"
  // and FormClose whenever the dialog closes.
  virtual void showChooser(ChooserModel& chooser) = 0;

  // A question in the box "Confirmación" with the buttons "&Si" (default)
  // and "&No" (Escape). Closed is the answer of a box closed otherwise.
  enum class Answer { Si, No, Closed };
  virtual Answer confirm(const Question& question) = 0;

  // A plain message box with the application title and "Aceptar". The runs
  // never send Failure: they throw, and a front may show what it caught
  // through here.
  virtual void message(const Message& message) = 0;

  // The hourglass cursor on or off.
  virtual void setBusy(bool busy) = 0;
};

// Shows the busy cursor for its lifetime; restored on every path.
class BusyCursor {
 public:
  explicit BusyCursor(Interaction& ui) : ui_(ui) { ui_.setBusy(true); }
  ~BusyCursor() { ui_.setBusy(false); }
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;

 private:
  Interaction& ui_;
};

}  // namespace tvi
