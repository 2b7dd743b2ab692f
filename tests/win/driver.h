#pragma once
// Driving the program's windows from outside, as a person would: find a
// window by its caption, read its texts, press its buttons and keys. Used
// by Velmaran's stand-in (another process) and by the in-process tests
// (another thread); every wait keeps this thread's own windows answering,
// since a window embedded in ours asks ours on its way.

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace standin {

inline int g_failures = 0;

inline std::string utf8(const std::wstring& text) {
  if (text.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
  return out;
}

inline void check(bool ok, const std::string& what) {
  std::printf("%s %s\n", ok ? "ok  " : "FAIL", what.c_str());
  std::fflush(stdout);
  if (!ok) ++g_failures;
}

// Lets this thread's windows handle what is sent to them for `ms`.
inline void pumpFor(DWORD ms) {
  const DWORD end = GetTickCount() + ms;
  for (;;) {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessageW(&m);
    }
    const DWORD now = GetTickCount();
    if (static_cast<LONG>(end - now) <= 0) return;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, end - now, QS_ALLINPUT);
  }
}

inline std::wstring textOf(HWND window) {
  wchar_t buffer[8192];
  DWORD_PTR copied = 0;
  if (!SendMessageTimeoutW(window, WM_GETTEXT, 8192, reinterpret_cast<LPARAM>(buffer), SMTO_ABORTIFHUNG, 5000, &copied))
    return {};
  return std::wstring(buffer, copied);
}

struct Search {
  DWORD pid;
  const wchar_t* title;
  HWND found;
};

// A visible, enabled top-level window of process `pid` with caption `title`.
inline HWND findWindow(DWORD pid, const wchar_t* title) {
  Search s{pid, title, nullptr};
  EnumWindows(
      [](HWND w, LPARAM p) -> BOOL {
        auto* s = reinterpret_cast<Search*>(p);
        DWORD owner = 0;
        GetWindowThreadProcessId(w, &owner);
        if (owner != s->pid || !IsWindowVisible(w) || !IsWindowEnabled(w)) return TRUE;
        wchar_t caption[512];
        GetWindowTextW(w, caption, 512);
        if (wcscmp(caption, s->title) != 0) return TRUE;
        s->found = w;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&s));
  return s.found;
}

inline HWND waitWindow(DWORD pid, const wchar_t* title, DWORD ms = 30000) {
  const DWORD end = GetTickCount() + ms;
  do {
    if (HWND w = findWindow(pid, title)) {
      pumpFor(150);  // let it settle: focus, first paint
      return w;
    }
    pumpFor(25);
  } while (static_cast<LONG>(end - GetTickCount()) > 0);
  check(false, "aparece la ventana «" + utf8(title) + "»");
  return nullptr;
}

inline bool waitGone(HWND window, DWORD ms = 30000) {
  const DWORD end = GetTickCount() + ms;
  while (IsWindow(window) && IsWindowVisible(window)) {
    if (static_cast<LONG>(end - GetTickCount()) <= 0) return false;
    pumpFor(25);
  }
  return true;
}

// Presses a button of a dialog as its click would.
inline void press(HWND dialog, int id) {
  PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

// The control of `window`'s thread that has the keyboard.
inline HWND focusOf(HWND window) {
  GUITHREADINFO info{};
  info.cbSize = sizeof(info);
  if (!GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info)) return nullptr;
  // Only a control of that window: the thread's focus may be elsewhere.
  if (info.hwndFocus != window && !IsChild(window, info.hwndFocus)) return nullptr;
  return info.hwndFocus;
}

// Puts the keyboard on `control` of dialog `window`, as Tab would, and
// waits until it is there.
inline bool focusControl(HWND window, HWND control, DWORD ms = 5000) {
  SendMessageW(window, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control), TRUE);
  const DWORD end = GetTickCount() + ms;
  while (focusOf(window) != control) {
    if (static_cast<LONG>(end - GetTickCount()) <= 0) return false;
    SetForegroundWindow(GetAncestor(window, GA_ROOT));
    SendMessageW(window, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control), TRUE);
    pumpFor(50);
  }
  return true;
}

// A key pressed and let go where the keyboard is.
inline void key(HWND window, UINT vk) {
  HWND target = focusOf(window);
  if (target == nullptr) target = window;
  const UINT scan = MapVirtualKeyW(vk, MAPVK_VK_TO_VSC);
  PostMessageW(target, WM_KEYDOWN, vk, 1 | (scan << 16));
  PostMessageW(target, WM_KEYUP, vk, 1 | (scan << 16) | (3u << 30));
}

// The folder a file dialog of another process shows: its answer is
// written into that process's memory, and read back from there.
inline std::wstring folderShown(HWND dialog) {
  DWORD pid = 0;
  GetWindowThreadProcessId(dialog, &pid);
  HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
  if (process == nullptr) return {};
  const SIZE_T size = 32768 * sizeof(wchar_t);
  void* remote = VirtualAllocEx(process, nullptr, size, MEM_COMMIT, PAGE_READWRITE);
  std::wstring folder;
  if (remote != nullptr) {
    DWORD_PTR length = 0;
    constexpr UINT kGetFolderPath = WM_USER + 102;  // CDM_GETFOLDERPATH
    if (SendMessageTimeoutW(dialog, kGetFolderPath, 32768, reinterpret_cast<LPARAM>(remote), SMTO_ABORTIFHUNG, 5000,
                            &length) &&
        static_cast<LONG_PTR>(length) > 0) {
      std::wstring buffer(32768, L'\0');
      SIZE_T read = 0;
      if (ReadProcessMemory(process, remote, buffer.data(), size, &read)) folder = buffer.c_str();
    }
    VirtualFreeEx(process, remote, 0, MEM_RELEASE);
  }
  CloseHandle(process);
  return folder;
}

// Answers the file dialog "Archivo XML" with `file` (an empty name
// cancels it); `folder`, when given, is where it must have opened.
inline bool answerFileDialog(DWORD pid, const std::wstring& file, const std::wstring& folder = {}) {
  HWND dialog = waitWindow(pid, L"Archivo XML");
  if (dialog == nullptr) return false;
  if (!folder.empty()) {
    const std::wstring shown = folderShown(dialog);
    check(_wcsicmp(shown.c_str(), folder.c_str()) == 0,
          "el diálogo se abre en la carpeta del último archivo (" + utf8(shown) + ")");
  }
  if (file.empty()) {
    press(dialog, IDCANCEL);
  } else {
    // The file name field: a combo box in the Explorer style, an edit in
    // the older one.
    HWND name = GetDlgItem(dialog, 0x47C);
    if (name == nullptr) name = GetDlgItem(dialog, 0x480);
    SendMessageTimeoutW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(file.c_str()), SMTO_ABORTIFHUNG, 5000, nullptr);
    press(dialog, IDOK);
  }
  return waitGone(dialog);
}

// The text of the box with caption `title`, which `answer` then closes.
inline std::wstring answerBox(DWORD pid, const wchar_t* title, int answer, HWND* box = nullptr) {
  HWND w = waitWindow(pid, title);
  if (w == nullptr) return {};
  if (box) *box = w;
  const std::wstring text = textOf(GetDlgItem(w, 100));
  press(w, answer);
  waitGone(w);
  return text;
}

}  // namespace standin
