#include "win/help.h"

#include <shellapi.h>

#include "win/boxes.h"
#include "win/form.h"
#include "win/win_text.h"

namespace tvi::win {

namespace {

// htmlhelp.h is not in every tool chain, and the viewer may be missing:
// it is loaded when first asked for.
constexpr UINT kDisplayToc = 0x0001;
constexpr UINT kHelpContext = 0x000F;
constexpr UINT kCloseAll = 0x0012;
using HtmlHelpFn = HWND(WINAPI*)(HWND, LPCWSTR, UINT, DWORD_PTR);

HtmlHelpFn htmlHelp() {
  static HtmlHelpFn fn = [] {
    HMODULE module = LoadLibraryW(L"hhctrl.ocx");
    return module ? reinterpret_cast<HtmlHelpFn>(reinterpret_cast<void*>(GetProcAddress(module, "HtmlHelpW")))
                  : nullptr;
  }();
  return fn;
}

bool loaded = false;

}  // namespace

HelpShown openHelp(HWND owner, const std::filesystem::path& exeFolder, int context) {
  std::error_code ec;
  const std::filesystem::path chm = exeFolder / kHelpFile;
  if (std::filesystem::is_regular_file(chm, ec)) {
    if (HtmlHelpFn fn = htmlHelp()) {
      loaded = true;
      // The viewer's window belongs to the top-level window, Velmaran's in
      // host mode, so that it stays in front of it.
      HWND top = dialogOwner(owner);
      const HWND shown = context == 0 ? fn(top, chm.c_str(), kDisplayToc, 0)
                                      : fn(top, chm.c_str(), kHelpContext, static_cast<DWORD_PTR>(context));
      if (shown != nullptr) return HelpShown::HelpFile;
    }
  }
  const std::filesystem::path guide = exeFolder / kGuideFile;
  if (std::filesystem::is_regular_file(guide, ec)) {
    const auto result = reinterpret_cast<INT_PTR>(
        ShellExecuteW(dialogOwner(owner), L"open", guide.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    if (result > 32) return HelpShown::Guide;
    showPlainMessage(owner, "No se ha podido abrir la guía " + pathUtf8(guide) +
                                ": el sistema no tiene ningún programa para abrirla.");
    return HelpShown::Nothing;
  }
  showPlainMessage(owner, "No se encuentra la ayuda: faltan ITACA.chm y guia.html en la carpeta del programa (" +
                              pathUtf8(exeFolder) + ").");
  return HelpShown::Nothing;
}

void closeHelp() {
  if (loaded) {
    if (HtmlHelpFn fn = htmlHelp()) fn(nullptr, nullptr, kCloseAll, 0);
  }
}

}  // namespace tvi::win
