// A stand-in for the HTML Help viewer (hhctrl.ocx) placed beside the
// program in the tests: it shows nothing and writes each call it receives,
// "command data", one a line, to hhctrl.log beside itself, so the tests
// see which topic F1 and "F1 Ayuda" ask for.
#include <windows.h>

#include <cstdio>

namespace {

HMODULE self() {
  HMODULE module = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&self), &module);
  return module;
}

}  // namespace

extern "C" __declspec(dllexport) HWND WINAPI HtmlHelpW(HWND, LPCWSTR, UINT command, DWORD_PTR data) {
  wchar_t path[MAX_PATH];
  const DWORD n = GetModuleFileNameW(self(), path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return nullptr;
  wchar_t* slash = wcsrchr(path, L'\\');
  if (slash == nullptr) return nullptr;
  lstrcpyW(slash + 1, L"hhctrl.log");
  HANDLE log = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (log == INVALID_HANDLE_VALUE) return nullptr;
  char line[64];
  const int length = std::snprintf(line, sizeof line, "%u %llu\r\n", command, static_cast<unsigned long long>(data));
  DWORD written = 0;
  WriteFile(log, line, static_cast<DWORD>(length), &written, nullptr);
  CloseHandle(log);
  return GetDesktopWindow();
}
