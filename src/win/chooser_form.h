#pragma once
// The chooser "Plantillas Horarias": draws what ChooserModel computes and
// forwards the dialog's events to ChooserPresenter, which decides what each
// of them does (app/chooser_presenter.h).

#include <windows.h>

#include <string>

#include "app/chooser_presenter.h"
#include "win/control_ids.h"
#include "win/form.h"

namespace tvi::win {

class ChooserForm : public Form, public ChooserView {
 public:
  // Its size, frame included, at 96 dpi.
  static constexpr int kOuterWidth = 378;
  static constexpr int kOuterHeight = 299;

  ChooserForm(HWND owner, ChooserPresenter& presenter);

  void helpKey(HWND focus) override;

  // ChooserView
  void showAll() override;
  void showResults() override;
  void endDialog() override;

 protected:
  void build() override;
  bool onMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
  void onClose() override;
  void onShown() override;

 private:
  // The panel over the client area of that size, in pixels.
  void paintBackground(int clientWidth, int clientHeight);
  std::string codeText() const;
  std::string languageText() const;

  ChooserPresenter& presenter_;
  const ChooserModel& model_;

  HWND Label9 = nullptr;
  HWND ComboBoxValCast = nullptr;
  HWND LabelPlantillas = nullptr;
  HWND ComboBoxPlantilla = nullptr;
  HWND ListBox1 = nullptr;
  HWND LabelNombre = nullptr;
  HWND LabelTurno = nullptr;
  HWND BitBtnContinuar = nullptr;
};

}  // namespace tvi::win
