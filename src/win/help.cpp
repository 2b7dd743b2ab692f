#include "win/help.h"

#include <shellapi.h>

#include "win/form.h"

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

bool showHelpViewer(HWND owner, const std::filesystem::path& helpFile, int context) {
  HtmlHelpFn fn = htmlHelp();
  if (fn == nullptr) return false;
  loaded = true;
  // The viewer's window belongs to the top-level window, Velmaran's in host
  // mode, so that it stays in front of it.
  HWND top = dialogOwner(owner);
  const HWND shown = context == 0 ? fn(top, helpFile.c_str(), kDisplayToc, 0)
                                  : fn(top, helpFile.c_str(), kHelpContext, static_cast<DWORD_PTR>(context));
  return shown != nullptr;
}

bool openInBrowser(HWND owner, const std::filesystem::path& page) {
  const auto result = reinterpret_cast<INT_PTR>(
      ShellExecuteW(dialogOwner(owner), L"open", page.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  return result > 32;
}

void closeHelp() {
  if (loaded) {
    if (HtmlHelpFn fn = htmlHelp()) fn(nullptr, nullptr, kCloseAll, 0);
  }
}

}  // namespace tvi::win
