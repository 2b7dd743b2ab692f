#pragma once
// The help behind "F1 Ayuda" and the F1 key: ITACA.chm beside the program
// in the HTML Help viewer (its contents, or the topic of a help context);
// without it, the coordinator's guide beside the program in the browser;
// failing both, a message saying what is missing and where.

#include <windows.h>

#include <filesystem>

namespace tvi::win {

inline constexpr const wchar_t* kHelpFile = L"ITACA.chm";
inline constexpr const wchar_t* kGuideFile = L"guia.html";

enum class HelpShown { HelpFile, Guide, Nothing };

// `context` 0 asks for the contents.
HelpShown openHelp(HWND owner, const std::filesystem::path& exeFolder, int context);

// Closes the help viewer's windows when the program ends.
void closeHelp();

}  // namespace tvi::win
