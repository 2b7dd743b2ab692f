#pragma once
// What Windows itself does for the help (app/box_view.h decides which):
// the HTML Help viewer on a help file, a page opened in the program the
// system opens it with.

#include <windows.h>

#include <filesystem>

namespace tvi::win {

// The viewer on `helpFile` over `owner`'s top-level window, at `context`
// (0: its contents); false when there is no viewer or it shows nothing.
bool showHelpViewer(HWND owner, const std::filesystem::path& helpFile, int context);

// False when no program opens `page`.
bool openInBrowser(HWND owner, const std::filesystem::path& page);

// Closes the viewer's windows when the program ends.
void closeHelp();

}  // namespace tvi::win
