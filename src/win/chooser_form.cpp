/*
 * Builds the "Plantillas Horarias" dialog's controls at fixed places, turns combo edits and
 * selections, the Continuar click, showing, closing and F1 into calls on ChooserPresenter, and
 * redraws from ChooserModel when the presenter calls showAll or showResults. Each event hands the
 * presenter the two combos' texts as they stand at that moment, read through codeText and
 * languageText. showAll refills labels, both combos, the focus and the results. showResults
 * touches only the name, shift and hours list, leaving the combos and whatever is being typed in
 * them alone.
 */
#include "win/chooser_form.h"

#include <string>

#include "template/chooser.h"
#include "win/win_text.h"

namespace tvi::win {

namespace {

namespace id = chooser_id;

// The text a combo will hold once a choice from its list is made: the
// notification comes before the field shows it.
std::wstring chosenText(HWND combo) {
  // With nothing selected in the list (CB_ERR), the field's current text is the answer.
  const LRESULT index = SendMessageW(combo, CB_GETCURSEL, 0, 0);
  if (index == CB_ERR) return windowText(combo);
  const LRESULT n = SendMessageW(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
  // One extra character for the terminating null that CB_GETLBTEXT writes; the string is then cut
  // back to the item's length.
  std::wstring text(static_cast<std::size_t>(n) + 1, L'\0');
  SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<std::size_t>(n));
  return text;
}

}  // namespace

// model_ refers to the presenter's model, so the form must not outlive the presenter.
ChooserForm::ChooserForm(HWND owner, ChooserPresenter& presenter)
    : presenter_(presenter), model_(presenter.model()) {
  // outerSize_ makes dialogProc take the width and height as the whole window's size, frame
  // included, rather than the client area's; 444 and 334 are passed as left and top.
  outerSize_ = true;
  create(dialogOwner(owner), WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME, 0, L"Plantillas Horarias",
         kOuterWidth, kOuterHeight, 444, 334);
  // Context 1 is also what helpContextOf falls back to when no window on the focus's path has its
  // own.
  SetWindowContextHelpId(hwnd(), 1);
}

void ChooserForm::build() {
  RECT client;
  GetClientRect(hwnd(), &client);
  paintBackground(client.right, client.bottom);

  Label9 = addLabel(id::Label9, {6, 10, 180, 13}, L"Recoger Textos en: -------------->", boldFormFont(),
                    colour::red, false);
  // The language combo starts with its two choices and shows VALENCIÁ until showAll puts the
  // model's text in.
  ComboBoxValCast = addCombo(id::ComboBoxValCast, {205, 6, 133, 21}, boldFormFont(), colour::white, 1);
  SendMessageW(ComboBoxValCast, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"VALENCIÁ"));
  SendMessageW(ComboBoxValCast, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"CASTELLANO"));
  SetWindowTextW(ComboBoxValCast, L"VALENCIÁ");
  LabelPlantillas = addLabel(id::LabelPlantillas, {6, 33, 321, 33},
                             L"Seleccione la Plantilla Horaria que quiere aplicar a su Horario en Velmaran.",
                             arialFont(13), colour::black, true);
  addLabel(id::Label1, {228, 61, 67, 18}, L"HORAS", arialFont(16), colour::maroon, false);
  // Its list is filled only by showAll, from model_.codes.
  ComboBoxPlantilla = addCombo(id::ComboBoxPlantilla, {8, 80, 129, 21}, boldFormFont(), colour::yellow, 0);
  ListBox1 = addControl(L"LISTBOX", L"", LBS_NOINTEGRALHEIGHT | LBS_NOTIFY | WS_VSCROLL | WS_TABSTOP,
                        WS_EX_CLIENTEDGE, {168, 80, 197, 149}, id::ListBox1, boldFormFont(),
                        {colour::blue, false, colour::white});
  addLabel(id::Label3, {2, 105, 63, 22}, L"Horario:", arialFont(12), colour::black, false);
  LabelNombre = addLabel(id::LabelNombre, {2, 127, 162, 36}, L"-", arialFont(12), colour::maroon, true);
  addLabel(id::Label2, {2, 185, 39, 22}, L"Turno:", arialFont(12), colour::black, false);
  LabelTurno = addLabel(id::LabelTurno, {44, 185, 101, 23}, L"-", arialFont(12), colour::maroon, false);
  BitBtnContinuar = addButton(id::BitBtnContinuar, {255, 234, 89, 25}, L"Continuar", boldFormFont(),
                              glyphIcon(Glyph::Ok), 3, true);
  // DM_SETDEFID makes Enter press Continuar, which is also created as the default push button.
  SendMessageW(hwnd(), DM_SETDEFID, id::BitBtnContinuar, 0);
}

// A larger window shows the form's face colour around the panel.
void ChooserForm::paintBackground(int clientWidth, int clientHeight) {
  // background_ is repainted from this panel on each WM_SIZE, so the panel keeps its place while
  // the area around it grows.
  const Panel Draw3D4{{0, 0, 369, 265}, colour::skyBlue, colour::white, GetSysColor(COLOR_INACTIVECAPTIONTEXT)};
  background_.paint(unscale(clientWidth), unscale(clientHeight), {Draw3D4});
}

bool ChooserForm::onMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  switch (message) {
    case WM_COMMAND: {
      const int control = LOWORD(wParam);
      const int code = HIWORD(wParam);
      if ((control == id::ComboBoxPlantilla || control == id::ComboBoxValCast) &&
          (code == CBN_EDITCHANGE || code == CBN_SELCHANGE)) {
        std::string codeNow = codeText(), languageNow = languageText();
        // On CBN_SELCHANGE the field still holds the old text, so the chosen list item replaces
        // only the sending combo's value; picking an item in ComboBoxPlantilla gives codeNow that
        // item while languageNow stays the language field's text.
        if (code == CBN_SELCHANGE)
          (control == id::ComboBoxPlantilla ? codeNow : languageNow) = narrow(chosenText(reinterpret_cast<HWND>(lParam)));
        presenter_.textsChanged(codeNow, languageNow, *this);
        result = 0;
        return true;
      }
      // The form never ends the dialog itself here; that happens only through endDialog.
      if (control == id::BitBtnContinuar && code == BN_CLICKED) {
        presenter_.continuar(codeText(), languageText(), *this);
        result = 0;
        return true;
      }
      if (control == IDCANCEL) {
        // Escape: the choice is left with "Continuar" or the close box.
        result = 0;
        return true;
      }
      break;
    }
    case WM_SIZE: {
      paintBackground(LOWORD(lParam), HIWORD(lParam));
      // The whole client area is invalidated because the painted background depends on the size,
      // not only the newly uncovered strip.
      InvalidateRect(hwnd(), nullptr, TRUE);
      result = 0;
      return true;
    }
    default:
      break;
  }
  // Everything else, WM_CLOSE included, goes to Form, which calls onClose.
  return Form::onMessage(message, wParam, lParam, result);
}

void ChooserForm::onShown() { presenter_.shown(*this); }

// The close box passes the same two texts as Continuar does, for the presenter to decide on.
void ChooserForm::onClose() { presenter_.closeBox(codeText(), languageText(), *this); }

// endModal only records IDOK and clears the modal flag; runModal's loop stops after the current
// message and hides the window.
void ChooserForm::endDialog() { endModal(IDOK); }

// dispatchMessage calls this on F1 with the focused window; helpContextOf turns it into that
// window's context or the nearest parent's.
void ChooserForm::helpKey(HWND focus) { presenter_.helpKey(helpContextOf(focus), *this); }

std::string ChooserForm::codeText() const { return narrow(windowText(ComboBoxPlantilla)); }

std::string ChooserForm::languageText() const { return narrow(windowText(ComboBoxValCast)); }

void ChooserForm::showAll() {
  SetWindowTextW(Label9, wide(model_.label9Caption).c_str());
  SetWindowTextW(LabelPlantillas, wide(model_.labelPlantillasCaption).c_str());
  ShowWindow(ComboBoxValCast, model_.languageVisible ? SW_SHOW : SW_HIDE);
  SetWindowTextW(ComboBoxValCast, wide(model_.languageText).c_str());
  // The list is rebuilt from the model each time, and the field's text set after it, since
  // CB_RESETCONTENT also empties a drop-down combo's field.
  SendMessageW(ComboBoxPlantilla, CB_RESETCONTENT, 0, 0);
  for (const std::string& code : model_.codes)
    SendMessageW(ComboBoxPlantilla, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(wide(code).c_str()));
  SetWindowTextW(ComboBoxPlantilla, wide(model_.codeText).c_str());
  SetFocus(presenter_.focusOnLanguage() ? ComboBoxValCast : ComboBoxPlantilla);
  showResults();
}

void ChooserForm::showResults() {
  SetWindowTextW(LabelNombre, wide(model_.labelNombre).c_str());
  SetWindowTextW(LabelTurno, wide(model_.labelTurno).c_str());
  // Redraw is held off while the list is refilled and the list invalidated once afterwards, so it
  // is not drawn once per line.
  SendMessageW(ListBox1, WM_SETREDRAW, FALSE, 0);
  SendMessageW(ListBox1, LB_RESETCONTENT, 0, 0);
  for (const std::string& line : model_.hours)
    SendMessageW(ListBox1, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(wide(line).c_str()));
  SendMessageW(ListBox1, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(ListBox1, nullptr, TRUE);
}

}  // namespace tvi::win
