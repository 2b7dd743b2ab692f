#pragma once
// The boxes a person answers: plain messages, the error box of a failed
// run, the questions, and the details of a finished run. Windows' own
// MessageBox cannot carry the buttons "&Si" and "&No" on every system, nor
// "Mostrar detalles", so the boxes are drawn here, in the system's message
// font, as wide as their longest line (the questions' lines were written to
// be read whole) and their caption.

#include <windows.h>

#include <filesystem>
#include <string>

#include "app/interaction.h"

namespace tvi {
class Report;
}

namespace tvi::win {

// The caption of the program's plain messages and error boxes.
inline constexpr const wchar_t* kAppTitle = L"TransVelmarItaca";

// What the details of a finished run offer: the report, the run's name in
// the JSON ("import" or "export") and the folder "Guardar…" starts in.
struct ReportView {
  const Report* report = nullptr;
  std::string run;
  std::filesystem::path folder;
};

// No icon, "Aceptar" (Enter and Escape). With a report that has something
// to tell, also "Mostrar detalles", which opens the details over the box.
void showPlainMessage(HWND owner, const std::string& text, const ReportView& details = {});

// The error icon, "Aceptar".
void showErrorBox(HWND owner, const std::string& text);

// "Confirmación", the question icon, "&Si" (default) and "&No" (Escape);
// the close box answers Closed.
Interaction::Answer askConfirmation(HWND owner, const std::string& text);

// "Detalles del proceso": the notes, then each kind of item passed over
// with its count and its items; "Guardar…" writes the report as JSON, or as
// this text when the name ends in ".txt".
void showDetails(HWND owner, const ReportView& details);

}  // namespace tvi::win
