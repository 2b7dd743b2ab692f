/*
 * Runs the chooser model's handlers for the dialog's events and turns any exception from them into
 * a Spanish error box naming the file. The model's code and language texts are loaded from the
 * combos before a handler runs, and the dialog ends only through close.
 */
#include "app/chooser_presenter.h"

#include "app/unexpected_failure.h"
#include "template/chooser.h"

namespace tvi {

ChooserPresenter::ChooserPresenter(ChooserModel& model, std::filesystem::path file,
                                   std::filesystem::path exeFolder)
    : model_(model), file_(std::move(file)), exeFolder_(std::move(exeFolder)) {}

bool ChooserPresenter::focusOnLanguage() const { return model_.languageVisible; }

template <class Handler>
std::string ChooserPresenter::failureOf(Handler handler) const {
  // Catches everything, not only Error, so no handler's failure leaves the presenter.
  try {
    handler();
    return {};
  } catch (...) {
    return failureText("leer las plantillas del archivo", file_);
  }
}

void ChooserPresenter::report(const std::string& failure, ChooserView& view) {
  if (!failure.empty()) view.showError(failure);
}

// What a handler set before failing is shown under the error box.
void ChooserPresenter::shown(ChooserView& view) {
  const std::string failure = failureOf([this] { model_.FormActivate(); });
  view.showAll();
  report(failure, view);
}

void ChooserPresenter::textsChanged(const std::string& code, const std::string& language, ChooserView& view) {
  takeTexts(code, language);
  const std::string failure = failureOf([this] { model_.ComboBoxPlantillaChange(); });
  view.showResults();
  report(failure, view);
}

void ChooserPresenter::continuar(const std::string& code, const std::string& language, ChooserView& view) {
  takeTexts(code, language);
  report(failureOf([this] { model_.BitBtnContinuarClick(); }), view);
  close(view);
}

void ChooserPresenter::closeBox(const std::string& code, const std::string& language, ChooserView& view) {
  takeTexts(code, language);
  close(view);
}

void ChooserPresenter::close(ChooserView& view) {
  // closed_ makes FormClose run once even when both Continuar and the close box reach here, while
  // endDialog is asked for every time.
  if (!closed_) {
    closed_ = true;
    report(failureOf([this] { model_.FormClose(); }), view);
  }
  view.endDialog();
}

void ChooserPresenter::helpKey(int context, ChooserView& view) { openHelp(view, exeFolder_, context); }

void ChooserPresenter::takeTexts(const std::string& code, const std::string& language) {
  // Copied before each handler so that the handler reads what both combos show now.
  model_.codeText = code;
  model_.languageText = language;
}

}  // namespace tvi
