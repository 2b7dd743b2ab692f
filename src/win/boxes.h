#pragma once
// The boxes a person answers: plain messages, the error box of a failed
// run, the questions, and the details of a finished run. Windows' own
// MessageBox cannot carry the buttons "&Si" and "&No" on every system, nor
// "Mostrar detalles", so the boxes are drawn here, in the system's message
// font, as wide as their longest line (the questions' lines were written to
// be read whole) and their caption.

#include <windows.h>

#include <string>

#include "app/interaction.h"

namespace tvi {
class RunDetails;
}

namespace tvi::win {

// The caption of the program's plain messages and error boxes.
inline constexpr const wchar_t* kAppTitle = L"TransVelmarItaca";

// No icon, "Aceptar" (Enter and Escape). With the details of a run, also
// "Mostrar detalles", which opens them over the box.
void showPlainMessage(HWND owner, const std::string& text, RunDetails* details = nullptr);

// The error icon, "Aceptar".
void showErrorBox(HWND owner, const std::string& text);

// "Confirmación", the question icon, "&Si" (default) and "&No" (Escape);
// the close box answers Closed.
Interaction::Answer askConfirmation(HWND owner, const std::string& text);

// "Detalles del proceso": the report's text, and the buttons the run
// offers (app/run_details.h) along the bottom.
void showDetails(HWND owner, RunDetails& details);

}  // namespace tvi::win
