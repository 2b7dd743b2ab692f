// A stand-in for Velmaran, and a person at the keyboard: starts
// TransVelmarItaca.exe on its own or inside a window of ours, as Velmaran
// does, drives it through its windows and checks what it shows and what it
// leaves in Velmaran.ini. Prints one line per check; the exit status is the
// number of failed checks.
//
//   velmaran_standin shot EXE DOCS           the main window, the chooser,
//                                            a question: PNGs and places
//   velmaran_standin stand-alone EXE XML SOLVER   both runs, a failure
//   velmaran_standin host EXE MODE CASE [XML]     CASE: close, missing,
//                                            finished, vanish
//   velmaran_standin bad-handle EXE | gone-handle EXE | help EXE | help-file EXE
//   velmaran_standin installed XML           from Velmaran's folder: import,
//                                            solver, export, as Velmaran
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <filesystem>
#include <string>
#include <vector>

#include "driver.h"
#include "png_writer.h"
#include "win/control_ids.h"

using namespace standin;
namespace mid = tvi::win::mainform_id;
namespace cid = tvi::win::chooser_id;
namespace bid = tvi::win::box_id;

namespace {

// These window captions are how the checks find each window: the main window, the message boxes,
// the yes/no questions and the template chooser.
const wchar_t* const kMainTitle = L"Exportar e importar datos entre Velmaran e ITACA";
const wchar_t* const kApp = L"TransVelmarItaca";
const wchar_t* const kConfirm = L"Confirmación";
const wchar_t* const kChooser = L"Plantillas Horarias";

// Holds what CreateProcessW returns; the process id limits every window search to windows of this
// process.
struct Program {
  PROCESS_INFORMATION info{};
  DWORD pid() const { return info.dwProcessId; }
};

// The exe is quoted as the first word of the command line, so that a path with blanks stays one
// argument. If the start fails, the failure is counted as a check and p keeps its zeroed fields.
Program start(const std::wstring& exe, const std::wstring& params) {
  Program p;
  std::wstring line = L"\"" + exe + L"\"" + (params.empty() ? L"" : L" " + params);
  STARTUPINFOW si{};
  si.cb = sizeof(si);
  if (!CreateProcessW(exe.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &p.info))
    check(false, "se inicia " + utf8(exe));
  return p;
}

// Polls the process while pumping this thread's messages, so a window hosted here keeps answering
// the child. Past `ms` it kills the process with status 99 and returns false.
bool waitExit(Program& p, DWORD ms = 20000) {
  const DWORD end = GetTickCount() + ms;
  while (WaitForSingleObject(p.info.hProcess, 0) == WAIT_TIMEOUT) {
    if (static_cast<LONG>(end - GetTickCount()) <= 0) {
      TerminateProcess(p.info.hProcess, 99);
      return false;
    }
    MsgWaitForMultipleObjects(1, &p.info.hProcess, FALSE, 50, QS_ALLINPUT);
    pumpFor(0);
  }
  return true;
}

std::filesystem::path iniBeside(const std::wstring& exe) {
  return std::filesystem::path(exe).parent_path() / L"Velmaran.ini";
}

// Gives 99 when the file is absent or the key is missing, which keeps "nothing written" apart from
// the values 0, -1 and 1 that the checks expect.
int iniValue(const std::wstring& exe) {
  const auto ini = iniBeside(exe);
  if (!std::filesystem::exists(ini)) return 99;
  return static_cast<int>(GetPrivateProfileIntW(L"Transformadores", L"Transformado", 99, ini.c_str()));
}

// The window, frame included, as a PNG.
void snap(HWND window, const std::wstring& file) {
  // As a person sees it: the window in front, its caption active.
  SetForegroundWindow(window);
  // Gives the window time to repaint in front before the screen is copied.
  pumpFor(300);
  RECT r;
  GetWindowRect(window, &r);
  const int w = r.right - r.left, h = r.bottom - r.top;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO bi{};
  // A negative height makes the bitmap top-down, so its row 0 is the window's top row, the order
  // writePng expects.
  bi.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(memory, bitmap);
  // This copies from the screen, so whatever is drawn over the window's rectangle is captured with
  // it.
  BitBlt(memory, 0, 0, w, h, screen, r.left, r.top, SRCCOPY);
  // Makes sure the BitBlt has finished drawing into the section before its bits are read.
  GdiFlush();
  // Bitmap rows are padded to a multiple of 4 bytes: a 3-pixel row takes 9 bytes of data and 12
  // with padding.
  const int stride = (w * 3 + 3) & ~3;
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(w) * h * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const auto* p = static_cast<std::uint8_t*>(bits) + y * stride + x * 3;
      auto* q = &rgb[(static_cast<std::size_t>(y) * w + x) * 3];
      // The bitmap stores each pixel as blue, green, red; the PNG wants red, green, blue.
      q[0] = p[2];
      q[1] = p[1];
      q[2] = p[0];
    }
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  check(writePng(file, w, h, rgb), "captura " + utf8(std::filesystem::path(file).filename().wstring()));
}

// Where a control sits in its window's client area.
RECT placeOf(HWND control) {
  RECT r;
  GetWindowRect(control, &r);
  // Maps both corners from screen coordinates to the parent's client coordinates, so positions
  // compare with the layout's numbers.
  MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// Checks left, top, width and height exactly, to the pixel; the message shows the place found next
// to the one expected.
void expectPlace(HWND window, int id, const char* name, int l, int t, int w, int h) {
  HWND c = GetDlgItem(window, id);
  if (c == nullptr) {
    check(false, std::string(name) + " existe");
    return;
  }
  const RECT r = placeOf(c);
  char what[160];
  std::snprintf(what, sizeof what, "%s en %ld,%ld %ldx%ld (esperado %d,%d %dx%d)", name, r.left, r.top,
                r.right - r.left, r.bottom - r.top, l, t, w, h);
  check(r.left == l && r.top == t && r.right - r.left == w && r.bottom - r.top == h, what);
}

// A button counts as the default only when the dialog names it as its default id and its own style
// is BS_DEFPUSHBUTTON.
bool buttonIsDefault(HWND box, int id) {
  const LRESULT def = SendMessageW(box, DM_GETDEFID, 0, 0);
  const auto style = GetWindowLongW(GetDlgItem(box, id), GWL_STYLE);
  return HIWORD(def) == DC_HASDEFID && LOWORD(def) == id && (style & 0x0F) == BS_DEFPUSHBUTTON;
}

// The cursor the system shows now.
HCURSOR shownCursor() {
  // cbSize must be set before GetCursorInfo will fill the structure.
  CURSORINFO info{};
  info.cbSize = sizeof(info);
  GetCursorInfo(&info);
  return info.hCursor;
}

std::wstring quoted(const std::wstring& s) { return L"\"" + s + L"\""; }

// The ITACA-to-Velmaran run from the press of its button to "Proceso
// finalizado": the chooser taken as it comes, the first question answered
// with Escape ("&No": the chosen template only), the second with Enter
// ("&Si": remove what has no classes), as the command line does by default.
void importRun(DWORD pid, HWND main, const std::wstring& xml, const std::wstring& shots, HCURSOR* busyCursor) {
  // Starts the run from the main window; the file dialog that follows is answered with the sample
  // file.
  press(main, mid::BExportar);
  answerFileDialog(pid, xml);
  HWND chooser = waitWindow(pid, kChooser);
  if (chooser == nullptr) return;
  check(textOf(GetDlgItem(chooser, cid::LabelNombre)) == L"Horari de matí (ESO)", "el selector muestra la primera plantilla");
  {
    RECT outer;
    GetWindowRect(chooser, &outer);
    char what[120];
    std::snprintf(what, sizeof what, "selector en %ld,%ld, %ldx%ld por fuera (esperado 444,334, 378x299)", outer.left,
                  outer.top, outer.right - outer.left, outer.bottom - outer.top);
    // The chooser's outer rectangle, frame included, must match an exact screen position and size.
    check(outer.left == 444 && outer.top == 334 && outer.right - outer.left == 378 && outer.bottom - outer.top == 299,
          what);
    expectPlace(chooser, cid::Label9, "Label9", 6, 10, 180, 13);
    expectPlace(chooser, cid::ComboBoxValCast, "ComboBoxValCast", 205, 6, 133, 21);
    expectPlace(chooser, cid::LabelPlantillas, "LabelPlantillas", 6, 33, 321, 33);
    expectPlace(chooser, cid::Label1, "Label1", 228, 61, 67, 18);
    expectPlace(chooser, cid::ComboBoxPlantilla, "ComboBoxPlantilla", 8, 80, 129, 21);
    expectPlace(chooser, cid::ListBox1, "ListBox1", 168, 80, 197, 149);
    expectPlace(chooser, cid::LabelNombre, "LabelNombre", 2, 127, 162, 36);
    expectPlace(chooser, cid::LabelTurno, "LabelTurno", 44, 185, 101, 23);
    expectPlace(chooser, cid::BitBtnContinuar, "BitBtnContinuar", 255, 234, 89, 25);
    // Live update: each keystroke in the code box is a change.
    HWND code = GetDlgItem(chooser, cid::ComboBoxPlantilla);
    // Its field, the edit inside the combo.
    HWND field = FindWindowExW(code, nullptr, L"Edit", nullptr);
    // The combo's edit is emptied and then given one WM_CHAR, so the chooser sees a change caused
    // by a single keystroke.
    SendMessageW(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L""));
    SendMessageW(field, WM_CHAR, L'2', 1);
    pumpFor(200);
    check(textOf(GetDlgItem(chooser, cid::LabelTurno)) == L"T", "al teclear «2», el turno de la plantilla 2");
    SendMessageW(field, WM_CHAR, L'9', 1);
    pumpFor(200);
    // After "29", which matches no template, the turn label must show "-" and the hour list must
    // be empty.
    check(textOf(GetDlgItem(chooser, cid::LabelTurno)) == L"-" &&
              SendMessageW(GetDlgItem(chooser, cid::ListBox1), LB_GETCOUNT, 0, 0) == 0,
          "«29», que no es ninguna plantilla: «-» y ninguna hora");
    SendMessageW(field, WM_CHAR, VK_BACK, 1);
    SendMessageW(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L""));
    // The field is cleared again before "1" is typed, so the text is exactly "1".
    SendMessageW(field, WM_CHAR, L'1', 1);
    pumpFor(200);
    check(textOf(GetDlgItem(chooser, cid::LabelTurno)) == L"M", "y «1» de nuevo");
  }
  check(SendMessageW(GetDlgItem(chooser, cid::ListBox1), LB_GETCOUNT, 0, 0) > 0, "el selector lista sus horas");
  if (!shots.empty()) snap(chooser, shots + L"\\win_plantillas_horarias.png");
  // Escape leaves nothing unconfirmed; Enter in the code box is "Continuar".
  HWND field = FindWindowExW(GetDlgItem(chooser, cid::ComboBoxPlantilla), nullptr, L"Edit", nullptr);
  // Puts the keyboard on the code field, so the Escape and Enter keys below go to it.
  focusControl(chooser, field);
  key(chooser, VK_ESCAPE);
  pumpFor(300);
  check(IsWindowVisible(chooser), "Escape no cierra el selector");
  key(chooser, VK_RETURN);
  check(waitGone(chooser), "Enter en el código es «Continuar»");

  HWND question = waitWindow(pid, kConfirm);
  if (question == nullptr) return;
  // The cursor shown while the question is up is taken as the busy cursor. The checks after the
  // run expect a different one.
  if (busyCursor) *busyCursor = shownCursor();
  const std::wstring text = textOf(GetDlgItem(question, bid::Text));
  // A prefix test: the text must start with a warning line made of 23 blanks, the marker, 25
  // blanks and a line break.
  check(text.rfind(std::wstring(23, L' ') + L"!!! I M P O R T A N T E !!!" + std::wstring(25, L' ') + L"\r\n", 0) == 0,
        "la pregunta empieza con su línea de aviso");
  check(text.find(L"(Recomendamos Pulsar \"No\", y trabajar solo con datos de una Plantilla.)") != std::wstring::npos,
        "la pregunta de las plantillas, entera");
  check(textOf(GetDlgItem(question, bid::Si)) == L"&Si" && textOf(GetDlgItem(question, bid::No)) == L"&No",
        "botones «&Si» y «&No»");
  check(buttonIsDefault(question, bid::Si), "«&Si» es el botón por defecto");
  {
    // The text is shown whole: its box holds every line at full width.
    HWND label = GetDlgItem(question, bid::Text);
    RECT r;
    GetClientRect(label, &r);
    // Fonts are the process's own: the box's is the system's message font.
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof(metrics);
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0);
    HFONT font = CreateFontIndirectW(&metrics.lfMessageFont);
    HDC dc = GetDC(label);
    HGDIOBJ old = SelectObject(dc, font);
    RECT need{0, 0, 0, 0};
    // DT_CALCRECT measures the whole text in the message font without drawing it. The label's
    // client area must be at least that wide and tall.
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &need, DT_CALCRECT | DT_NOPREFIX | DT_EXPANDTABS);
    SelectObject(dc, old);
    ReleaseDC(label, dc);
    DeleteObject(font);
    check(r.right >= need.right && r.bottom >= need.bottom, "la caja cabe sus líneas sin cortarlas");
  }
  if (!shots.empty()) snap(question, shots + L"\\win_pregunta.png");
  // Escape gives the "No" answer: work only with the chosen template.
  key(question, VK_ESCAPE);
  check(waitGone(question), "Escape responde a la pregunta");

  // The pruning question comes when a group has no class in the template.
  for (int i = 0; i < 2000; ++i) {
    if (HWND prune = findWindow(pid, kConfirm)) {
      pumpFor(150);
      check(textOf(GetDlgItem(prune, bid::Text)).find(L"¿Quieren quitar dichos Grupos y Profesores") != std::wstring::npos,
            "la pregunta de quitar grupos y profesores");
      key(prune, VK_RETURN);
      check(waitGone(prune), "Enter responde «&Si»");
      break;
    }
    if (findWindow(pid, kApp)) break;
    pumpFor(25);
  }
  HWND done = waitWindow(pid, kApp);
  if (done == nullptr) return;
  check(textOf(GetDlgItem(done, bid::Text)) == L"Proceso finalizado", "«Proceso finalizado» tras la importación");
  check(GetDlgItem(done, bid::Details) != nullptr, "ofrece «Mostrar detalles»");
  // Once the run has ended, the cursor must no longer be the one captured during the question.
  if (busyCursor) check(shownCursor() != *busyCursor, "sin el cursor de espera al terminar");
  press(done, bid::Details);
  if (HWND details = waitWindow(pid, L"Detalles del proceso")) {
    const std::wstring report = textOf(GetDlgItem(details, bid::ReportText));
    check(!report.empty() && report.find(L"elemento") != std::wstring::npos, "los detalles cuentan lo omitido");
    // "Guardar…": JSON, or the same text for a name ending in ".txt".
    const auto folder = std::filesystem::path(xml).parent_path();
    for (const wchar_t* name : {L"informe.json", L"informe.txt"}) {
      const auto file = folder / name;
      // The file is removed first, so the wait below sees only the file this save writes.
      std::filesystem::remove(file);
      press(details, bid::Guardar);
      if (HWND save = waitWindow(pid, L"Guardar el informe")) {
        // The save dialog's file-name field, tried under the same two control ids that
        // answerFileDialog uses.
        HWND field = GetDlgItem(save, 0x47C);
        if (field == nullptr) field = GetDlgItem(save, 0x480);
        SendMessageTimeoutW(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(file.c_str()), SMTO_ABORTIFHUNG, 5000,
                            nullptr);
        press(save, IDOK);
        waitGone(save);
      }
      // Waits up to 200 rounds of 25 ms for the file to appear, then a little longer so it is
      // fully written.
      for (int i = 0; i < 200 && !std::filesystem::exists(file); ++i) pumpFor(25);
      pumpFor(100);
      std::string saved;
      if (FILE* f = _wfopen(file.c_str(), L"rb")) {
        char buffer[4096];
        // Only the first 4096 bytes are read; the check below looks only at how the file begins.
        saved.assign(buffer, std::fread(buffer, 1, sizeof buffer, f));
        std::fclose(f);
      }
      const bool json = std::wstring(name).ends_with(L".json");
      const std::string firstLine = utf8(report.substr(0, report.find(L"\r\n")));
      // The JSON file must start with "{", and the text file with the report's first line.
      check(json ? saved.rfind("{", 0) == 0 : saved.rfind(firstLine, 0) == 0,
            std::string("«Guardar…» como ") + (json ? "JSON" : "texto, como se lee"));
    }
    key(details, VK_ESCAPE);
    waitGone(details);
  }
  press(done, bid::Aceptar);
  waitGone(done);
}

// The Velmaran-to-ITACA run, starting from the file the window kept; the
// chooser left with "Continuar" or with its close box.
void exportRun(DWORD pid, HWND main, const std::wstring& xml, bool expectFinished, bool closeBox = false) {
  // The button named BImportar starts this run, which first shows a notice before the file dialog.
  press(main, mid::BImportar);
  const std::wstring notice = answerBox(pid, kApp, bid::Aceptar);
  check(notice == L"Deberá Abrir el fichero XML de ITACA,\r\ndesde el cual realizó la Importación a Velmaran",
        "el aviso antes del archivo, en dos líneas");
  // Cancelled: the file of the import stays.
  answerFileDialog(pid, L"", std::filesystem::path(xml).parent_path().wstring());
  HWND chooser = waitWindow(pid, kChooser);
  if (chooser == nullptr) return;
  check(textOf(GetDlgItem(chooser, cid::Label9)) == L"EXPORTACIÓN A ITACA", "el selector en modo exportación");
  check(textOf(GetDlgItem(chooser, cid::ComboBoxPlantilla)) == L"1", "propone la plantilla de la tabla de horas");
  // The close box is sent as the system close command. When expectFinished is true, the run must
  // still end with "Proceso finalizado", just as it does after "Continuar".
  if (closeBox) PostMessageW(chooser, WM_SYSCOMMAND, SC_CLOSE, 0);
  else press(chooser, cid::BitBtnContinuar);
  waitGone(chooser);
  // When a failure is expected, the caller reads the error box itself.
  if (!expectFinished) return;
  check(answerBox(pid, kApp, bid::Aceptar) == L"Proceso finalizado", "«Proceso finalizado» tras la exportación");
}

int shot(const std::wstring& exe, const std::wstring& docs, const std::wstring& xml) {
  Program p = start(exe, L"");
  HWND main = waitWindow(p.pid(), kMainTitle);
  if (main == nullptr) return 1;
  RECT client;
  GetClientRect(main, &client);
  // The client area must be exactly 632 by 266 pixels.
  check(client.right == 632 && client.bottom == 266, "área de cliente 632 x 266");
  RECT frame;
  GetWindowRect(main, &frame);
  POINT origin{0, 0};
  ClientToScreen(main, &origin);
  // Only printed, not checked: the window's screen position depends on the desktop.
  std::printf("     ventana en %ld,%ld; cliente en %ld,%ld de la pantalla\n", frame.left, frame.top, origin.x, origin.y);
  const auto style = GetWindowLongW(main, GWL_STYLE);
  // The frame must be a fixed dialog frame: caption and system menu, but no sizing border and no
  // minimize or maximize button.
  check((style & WS_CAPTION) == WS_CAPTION && (style & WS_SYSMENU) && !(style & WS_THICKFRAME) &&
            !(style & WS_MINIMIZEBOX) && !(style & WS_MAXIMIZEBOX),
        "marco fijo de diálogo, solo el botón de cerrar");
  expectPlace(main, mid::Label3, "Label3", 24, 24, 265, 57);
  expectPlace(main, mid::Label9, "Label9", 6, 73, 113, 13);
  expectPlace(main, mid::BExportar, "BExportar", 96, 120, 89, 25);
  expectPlace(main, mid::Label4, "Label4", 324, 24, 305, 57);
  expectPlace(main, mid::BImportar, "BImportar", 412, 120, 89, 25);
  expectPlace(main, mid::Label1, "Label1", 8, 240, 223, 13);
  expectPlace(main, mid::BClose, "BClose", 256, 200, 89, 25);
  expectPlace(main, mid::Button1, "Button1", 48, 208, 75, 25);
  {
    // A closed drop-down combo is as high as its field.
    expectPlace(main, mid::ComboBoxValCast, "ComboBoxValCast", 168, 68, 133, 21);
  }
  check(textOf(GetDlgItem(main, mid::ComboBoxValCast)) == L"VALENCIÁ", "idioma inicial «VALENCIÁ»");
  check(SendMessageW(GetDlgItem(main, mid::ComboBoxValCast), CB_GETCOUNT, 0, 0) == 2, "el idioma ofrece dos textos");
  check(textOf(GetDlgItem(main, mid::BClose)) == L"&Salir", "«&Salir»");
  snap(main, docs + L"\\win_ventana_principal.png");

  // The keyboard of a dialog: Tab from the language through the buttons.
  focusControl(main, FindWindowExW(GetDlgItem(main, mid::ComboBoxValCast), nullptr, L"Edit", nullptr));
  std::string order;
  // Records the focused control's id before each of five Tab presses; the fifth press does not add
  // an entry.
  for (int i = 0; i < 5; ++i) {
    HWND f = focusOf(main);
    // The focused window inside a combo is its edit, and its parent is the combo whose id the
    // layout uses.
    if (f && GetParent(f) != main) f = GetParent(f);  // the field of the combo
    order += std::to_string(f ? GetDlgCtrlID(f) : 0) + " ";
    key(main, VK_TAB);
    pumpFor(150);
  }
  char expectedOrder[64];
  std::snprintf(expectedOrder, sizeof expectedOrder, "%d %d %d %d %d ", mid::ComboBoxValCast, mid::BExportar,
                mid::BImportar, mid::Button1, mid::BClose);
  check(order == expectedOrder, "Tab recorre idioma, Aceptar, Aceptar, F1 Ayuda, &Salir (" + order + ")");

  // The chooser and a question, on the sample, into a folder of its own.
  HCURSOR busy = nullptr;
  // The chooser and the question are captured into the same folder as the main window.
  importRun(p.pid(), main, xml, docs, &busy);
  press(main, mid::BClose);
  check(waitExit(p), "«&Salir» termina el programa");
  return 0;
}

int standAlone(const std::wstring& exe, const std::wstring& xml, const std::wstring& solver,
               const std::wstring& tables) {
  Program p = start(exe, L"");
  HWND main = waitWindow(p.pid(), kMainTitle);
  if (main == nullptr) return 1;
  HCURSOR busy = nullptr;
  importRun(p.pid(), main, xml, L"", &busy);

  // Velmaran solves the timetable.
  Program solve = start(solver, L"--tables " + quoted(tables));
  check(waitExit(solve, 60000), "el solucionador termina");

  exportRun(p.pid(), main, xml, true, /*closeBox=*/true);

  // A run that fails while it works, the busy cursor shown: the output
  // cannot be saved, a folder holding its name.
  const auto output = std::filesystem::path(xml).parent_path() / (L"ResultadoVelmar" + std::filesystem::path(xml).filename().wstring());
  const auto aside = output.wstring() + L".aparte";
  std::filesystem::rename(output, aside);
  std::filesystem::create_directory(output);
  exportRun(p.pid(), main, xml, false);
  HWND error = waitWindow(p.pid(), kApp);
  if (error != nullptr) {
    check(GetDlgItem(error, bid::Icon) != nullptr, "la caja de error lleva su icono");
    check(textOf(GetDlgItem(error, bid::Text)).find(output.filename().wstring()) != std::wstring::npos,
          "el error nombra el archivo");
    check(shownCursor() != busy, "sin el cursor de espera en la caja de error");
    press(error, bid::Aceptar);
    waitGone(error);
  }
  pumpFor(200);
  check(IsWindowVisible(main) && IsWindowEnabled(main), "la ventana sigue abierta y usable tras el fallo");
  check(shownCursor() != busy, "sin el cursor de espera tras el fallo");
  // Puts the output file back as it was before the failing run.
  std::filesystem::remove(output);
  std::filesystem::rename(aside, output);

  // Alt+S, as the keyboard delivers it once translated.
  PostMessageW(focusOf(main) ? focusOf(main) : main, WM_SYSCHAR, L's', 1 | (1u << 29));
  check(waitExit(p), "Alt+S cierra la ventana y termina el programa");
  // A program started on its own must not write the ini file.
  check(!std::filesystem::exists(iniBeside(exe)), "sin Velmaran.ini fuera del modo anfitrión");
  return 0;
}

LRESULT CALLBACK hostProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcW(w, m, wp, lp); }

// An empty, visible top-level window that plays the host; its handle is passed to the program on
// the command line.
HWND makeHost() {
  WNDCLASSW wc{};
  wc.lpfnWndProc = hostProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_APPWORKSPACE + 1);
  wc.lpszClassName = L"VelmaranStandIn";
  RegisterClassW(&wc);
  HWND host = CreateWindowExW(0, L"VelmaranStandIn", L"Velmaran", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_VISIBLE,
                              40, 40, 720, 360, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  // Lets the new window finish creating and painting before its handle is used.
  pumpFor(100);
  return host;
}

// The handle in upper-case hexadecimal without a prefix, the form the program is given.
std::wstring hex(HWND w) {
  wchar_t digits[32];
  std::swprintf(digits, 32, L"%llX", static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(w)));
  return digits;
}

struct ChildSearch {
  DWORD pid;
  HWND parent;
  HWND found;
};

// Looks for a visible direct child of the host owned by the started process, retrying for up to 30
// seconds. It returns nullptr if none appears.
HWND embeddedWindow(HWND host, DWORD pid) {
  const DWORD end = GetTickCount() + 30000;
  do {
    ChildSearch s{pid, host, nullptr};
    EnumChildWindows(
        host,
        [](HWND w, LPARAM p) -> BOOL {
          auto* s = reinterpret_cast<ChildSearch*>(p);
          DWORD owner = 0;
          GetWindowThreadProcessId(w, &owner);
          if (owner == s->pid && GetParent(w) == s->parent && IsWindowVisible(w)) {
            s->found = w;
            return FALSE;
          }
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&s));
    if (s.found) {
      pumpFor(200);
      return s.found;
    }
    pumpFor(25);
  } while (static_cast<LONG>(end - GetTickCount()) > 0);
  return nullptr;
}

int host(const std::wstring& exe, const std::wstring& mode, const std::wstring& scenario, const std::wstring& xml) {
  HWND velmaran = makeHost();
  // The command line is the mode word followed by the host window's handle.
  Program p = start(exe, mode + L" " + hex(velmaran));
  HWND main = embeddedWindow(velmaran, p.pid());
  check(main != nullptr, "la ventana se aloja en la de Velmaran");
  if (main == nullptr) return 1;
  const RECT r = placeOf(main);
  check(r.left == 0 && r.top == 0, "en 0,0 de la ventana de Velmaran");
  const auto style = GetWindowLongW(main, GWL_STYLE);
  check((style & WS_CHILD) && !(style & WS_CAPTION) && !(style & WS_THICKFRAME), "sin marco ni título");
  // The mode is compared case-insensitively, so either spelling picks the BExportar panel.
  const bool exportar = _wcsicmp(mode.c_str(), L"exportar") == 0;
  HWND shown = GetDlgItem(main, exportar ? mid::BExportar : mid::BImportar);
  HWND other = GetDlgItem(main, exportar ? mid::BImportar : mid::BExportar);
  // Only the panel of the mode word shows its button; the other button must be missing or hidden.
  check(shown != nullptr && IsWindowVisible(shown) && (other == nullptr || !IsWindowVisible(other)),
        "solo el panel de la palabra de modo");
  check(placeOf(shown).left == 96 && placeOf(shown).top == 120, "su panel llena la ventana (botón en 96,120)");

  // The ini value each case must leave: 0 when closed or when the host vanishes, -1 when the file
  // is missing, and 1 after a finished run.
  int expected = 0;
  if (scenario == L"close") {
    press(main, mid::BClose);
  } else if (scenario == L"missing") {
    expected = -1;
    if (exportar) {
      press(main, mid::BExportar);
      answerFileDialog(p.pid(), L"");
      check(answerBox(p.pid(), kApp, bid::Aceptar) == L"No existe archivo", "«No existe archivo»");
    } else {
      press(main, mid::BImportar);
      answerBox(p.pid(), kApp, bid::Aceptar);
      answerFileDialog(p.pid(), L"");
      check(answerBox(p.pid(), kApp, bid::Aceptar) == L"No existe archivo XML o Solución.",
            "«No existe archivo XML o Solución.»");
    }
  } else if (scenario == L"finished") {
    expected = 1;
    importRun(p.pid(), main, xml, L"", nullptr);
  } else if (scenario == L"vanish") {
    // Destroys the host window while the program is embedded in it; the program must then exit on
    // its own.
    DestroyWindow(velmaran);
  }
  check(waitExit(p), "el programa termina");
  const int flag = iniValue(exe);
  char what[80];
  std::snprintf(what, sizeof what, "Velmaran.ini: Transformado=%d (esperado %d)", flag, expected);
  check(flag == expected, what);
  // In the vanish case the host is already gone, hence the IsWindow test.
  if (IsWindow(velmaran)) DestroyWindow(velmaran);
  return 0;
}

// A handle that does not convert, or names no window: the message, then
// the window on its own, writing nothing at closing.
int badHandle(const std::wstring& exe, bool gone) {
  std::wstring param = L"0x1A2B";
  std::wstring expected = L"'$0x1A2B' no es un valor entero válido";
  if (gone) {
    // A real window is created and destroyed at once, so its number is a valid handle value that
    // names no window.
    HWND w = makeHost();
    param = hex(w);
    DestroyWindow(w);
    expected = L"No se encuentra la ventana de Velmaran indicada (" + param + L")";
  }
  Program p = start(exe, (gone ? L"importar " : L"exportar ") + param);
  HWND box = waitWindow(p.pid(), kApp);
  if (box == nullptr) return 1;
  const std::wstring text = textOf(GetDlgItem(box, bid::Text));
  // For a handle that names no window only the prefix is compared; for one that does not convert,
  // the whole text is.
  check(gone ? text.rfind(expected, 0) == 0 : text == expected, "el mensaje «" + utf8(expected) + "…»");
  press(box, bid::Aceptar);
  HWND main = waitWindow(p.pid(), kMainTitle);
  if (main == nullptr) return 1;
  check((GetWindowLongW(main, GWL_STYLE) & WS_CAPTION) == WS_CAPTION && GetParent(main) == nullptr,
        "después, la ventana por sí sola");
  check(IsWindowVisible(GetDlgItem(main, mid::BExportar)) && IsWindowVisible(GetDlgItem(main, mid::BImportar)),
        "con los dos sentidos");
  // Enter on the focused button presses that one, not the default.
  check(focusControl(main, GetDlgItem(main, mid::BClose)), "el teclado en «&Salir»");
  key(main, VK_RETURN);
  check(waitExit(p), "Enter en «&Salir» termina el programa");
  check(!std::filesystem::exists(iniBeside(exe)), "sin Velmaran.ini");
  return 0;
}

// Help without ITACA.chm and without the guide beside the program: F1 and
// "F1 Ayuda" say what is missing and where.
int help(const std::wstring& exe) {
  Program p = start(exe, L"");
  HWND main = waitWindow(p.pid(), kMainTitle);
  if (main == nullptr) return 1;
  const std::wstring expected = L"No se encuentra la ayuda: faltan ITACA.chm y guia.html en la carpeta del programa";
  check(focusControl(main, GetDlgItem(main, mid::BImportar)), "el teclado en un botón");
  key(main, VK_F1);
  // Only the start of the box's text is compared, by a prefix test.
  check(answerBox(p.pid(), kApp, bid::Aceptar).rfind(expected, 0) == 0, "F1 sin ayuda: lo que falta y dónde");
  press(main, mid::Button1);
  check(answerBox(p.pid(), kApp, bid::Aceptar).rfind(expected, 0) == 0, "«F1 Ayuda» sin ayuda: lo mismo");
  press(main, mid::BClose);
  check(waitExit(p), "«&Salir» termina el programa");
  return 0;
}

// Help with ITACA.chm beside the program, the viewer being the tests' own
// (hhctrl.ocx beside it, logging each call): "F1 Ayuda" asks for the
// contents, F1 for context 1 on the language and on "F1 Ayuda", 3 on the
// direction buttons and "&Salir".
int helpFile(const std::wstring& exe) {
  const auto log = std::filesystem::path(exe).parent_path() / L"hhctrl.log";
  // The log is removed first, so it holds only this run's calls.
  std::filesystem::remove(log);
  Program p = start(exe, L"");
  HWND main = waitWindow(p.pid(), kMainTitle);
  if (main == nullptr) return 1;
  // Pressing "F1 Ayuda" produces the first logged call; then each control gets the keyboard and F1
  // in turn.
  press(main, mid::Button1);
  pumpFor(300);
  const struct {
    HWND control;
    const char* name;
  } cases[] = {
      {FindWindowExW(GetDlgItem(main, mid::ComboBoxValCast), nullptr, L"Edit", nullptr), "idioma"},
      {GetDlgItem(main, mid::BExportar), "BExportar"},
      {GetDlgItem(main, mid::BImportar), "BImportar"},
      {GetDlgItem(main, mid::Button1), "F1 Ayuda"},
      {GetDlgItem(main, mid::BClose), "&Salir"},
  };
  for (const auto& c : cases) {
    check(focusControl(main, c.control), std::string("el teclado en ") + c.name);
    key(main, VK_F1);
    pumpFor(300);
  }
  press(main, mid::BClose);
  check(waitExit(p), "«&Salir» termina el programa");
  std::string calls;
  if (FILE* f = _wfopen(log.c_str(), L"rb")) {
    char buffer[512];
    const std::size_t n = std::fread(buffer, 1, sizeof buffer, f);
    std::fclose(f);
    calls.assign(buffer, n);
  }
  std::string shown;
  // Carriage returns become blanks and line feeds become bars, so the log fits on the check's
  // single line.
  for (char c : calls) shown += c == '\r' ? ' ' : (c == '\n' ? '|' : c);
  // 1: contents; 15: a context, then its number; 18: the viewer closed at the end.
  check(calls == "1 0\r\n15 1\r\n15 3\r\n15 3\r\n15 1\r\n15 3\r\n18 0\r\n",
        "el visor recibe contenido, 1, 3, 3, 1, 3 y el cierre (" + shown + ")");
  return 0;
}

// Velmaran as installed: this program in Velmaran's folder, beside
// TransVelmarItaca.exe and the solver. The import inside Velmaran's window,
// the timetable solved, the export inside Velmaran's window; before each
// start Velmaran.ini says 0 (no run ended), and each run must leave 1.
int installed(const std::wstring& xml) {
  wchar_t self[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
  // This program's own folder, which is expected to also hold the program under test and the
  // solver.
  const auto folder = std::filesystem::path(std::wstring(self, length)).parent_path();
  const std::wstring exe = (folder / L"TransVelmarItaca.exe").wstring();
  // Writes 0 before each start, so a 1 read after the exit can only come from that run.
  const auto hosted = [&exe](const std::wstring& mode, const auto& drive) {
    WritePrivateProfileStringW(L"Transformadores", L"Transformado", L"0", iniBeside(exe).c_str());
    HWND velmaran = makeHost();
    Program p = start(exe, mode + L" " + hex(velmaran));
    HWND main = embeddedWindow(velmaran, p.pid());
    check(main != nullptr, "la ventana se aloja en la de Velmaran (" + utf8(mode) + ")");
    if (main != nullptr) drive(p.pid(), main);
    check(waitExit(p), "el programa se cierra al terminar");
    char what[80];
    std::snprintf(what, sizeof what, "Velmaran.ini: Transformado=%d tras %s (esperado 1)", iniValue(exe),
                  utf8(mode).c_str());
    check(iniValue(exe) == 1, what);
    DestroyWindow(velmaran);
  };

  // The "exportar" mode shows the BExportar panel, which importRun drives.
  hosted(L"exportar", [&xml](DWORD pid, HWND main) { importRun(pid, main, xml, L"", nullptr); });

  Program solve = start((folder / L"solver.exe").wstring(), L"");
  DWORD status = 1;
  // status starts at 1, so the check passes only when the exit code was actually read and was 0.
  check(waitExit(solve, 60000) && GetExitCodeProcess(solve.info.hProcess, &status) && status == 0,
        "el solucionador escribe SOLUC");

  hosted(L"importar", [&xml](DWORD pid, HWND main) {
    press(main, mid::BImportar);
    // The notice box comes before the file dialog and is simply acknowledged.
    answerBox(pid, kApp, bid::Aceptar);  // the notice before the file dialog
    answerFileDialog(pid, xml);
    HWND chooser = waitWindow(pid, kChooser);
    if (chooser == nullptr) return;
    check(textOf(GetDlgItem(chooser, cid::Label9)) == L"EXPORTACIÓN A ITACA", "el selector en modo exportación");
    press(chooser, cid::BitBtnContinuar);
    waitGone(chooser);
    check(answerBox(pid, kApp, bid::Aceptar) == L"Proceso finalizado", "«Proceso finalizado» tras la exportación");
  });
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const std::vector<std::wstring> a(argv + 1, argv + argc);
  // Missing arguments read as empty strings. This is how "host" without an XML gets an empty file.
  const auto arg = [&a](std::size_t i) { return i < a.size() ? a[i] : std::wstring(); };
  // Each command needs a minimum count of arguments; anything else prints the usage line and exits
  // with 100.
  if (arg(0) == L"shot" && a.size() >= 4) shot(arg(1), arg(2), arg(3));
  else if (arg(0) == L"stand-alone" && a.size() >= 5) standAlone(arg(1), arg(2), arg(3), arg(4));
  else if (arg(0) == L"host" && a.size() >= 4) host(arg(1), arg(2), arg(3), arg(4));
  else if (arg(0) == L"bad-handle" && a.size() >= 2) badHandle(arg(1), false);
  else if (arg(0) == L"help" && a.size() >= 2) help(arg(1));
  else if (arg(0) == L"help-file" && a.size() >= 2) helpFile(arg(1));
  else if (arg(0) == L"gone-handle" && a.size() >= 2) badHandle(arg(1), true);
  else if (arg(0) == L"installed" && a.size() >= 2) installed(arg(1));
  else {
    std::fprintf(stderr, "uso: velmaran_standin shot|stand-alone|host|bad-handle|gone-handle|installed ...\n");
    return 100;
  }
  std::printf("%s: %d fallos\n", utf8(arg(0)).c_str(), g_failures);
  // The exit status is the number of failed checks, so 0 means every check passed.
  return g_failures;
}
