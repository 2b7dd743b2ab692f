#pragma once
// The dialog "Copias de las tablas anteriores", from the main window's
// menu: the kept sets, newest first, as `transvelmar restore --list`
// shows them, a damaged one greyed; "Restaurar…" (Enter, or a double click
// on a set) puts the chosen one back, "Cerrar" (Escape) closes. What each
// does is decided by KeptSetsPresenter (app/kept_sets_presenter.h).

#include <windows.h>

#include "app/kept_sets_presenter.h"
#include "win/form.h"

namespace tvi::win {

class KeptSetsForm : public ResizableForm, public KeptSetsView {
 public:
  KeptSetsForm(HWND owner, KeptSetsPresenter& presenter, const std::filesystem::path& tablesFolder);

  // KeptSetsView
  void showSets() override;

 protected:
  void build() override;
  bool onMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
  void onClose() override { endModal(IDCANCEL); }

 private:
  void layout() override;
  void select(int row);
  void drawRow(const DRAWITEMSTRUCT& item) const;
  // The row under the pointer of the message being handled; -1 for none.
  int rowUnderPointer() const;

  KeptSetsPresenter& presenter_;
  std::wstring heading_;
  HWND headingLabel_ = nullptr;
  HWND list_ = nullptr;
  HWND restore_ = nullptr;
  HWND close_ = nullptr;
  int selected_ = -1;
};

}  // namespace tvi::win
