// TransVelmarItaca: the Windows window over the two conversion runs, on its
// own or inside Velmaran's window.
#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "win/form.h"
#include "win/help.h"
#include "win/mainform.h"
#include "win/win_text.h"

// Registers the standard and Win95 common controls, then passes the arguments after the program's
// name to the main window as UTF-8. It runs the message loop until quit and returns 1 when no
// window could be opened.
int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
  InitCommonControlsEx(&controls);

  std::vector<std::string> params;
  int argc = 0;
  if (LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc)) {
    for (int i = 1; i < argc; ++i) params.push_back(tvi::win::narrow(argv[i]));
    LocalFree(argv);
  }
  // 32768 wide characters is room for the longest path. The resize cuts the buffer to the length
  // returned, so a failed call leaves an empty path and an empty folder.
  std::wstring exe(32768, L'\0');
  exe.resize(GetModuleFileNameW(nullptr, exe.data(), static_cast<DWORD>(exe.size())));
  const std::filesystem::path exeFolder = std::filesystem::path(exe).parent_path();

  tvi::win::fitLayoutsToScreen();
  int exitCode = 0;
  {
    tvi::win::TMForm MForm(params, exeFolder);
    if (!MForm.opened()) return 1;
    MForm.show();
    MSG message;
    BOOL got;
    while ((got = GetMessageW(&message, nullptr, 0, 0)) > 0) tvi::win::dispatchMessage(message);
    // GetMessageW returns -1 on an error and 0 on WM_QUIT. Only the quit's wParam becomes the exit
    // code; after an error it stays 0.
    if (got == 0) exitCode = static_cast<int>(message.wParam);
  }
  tvi::win::closeHelp();
  return exitCode;
}
