/*
 * A dialog over ChooserModel for picking a time template. Before each model call, takeTexts copies
 * both boxes' texts into the model. After the call, the model's captions, codes, name, shift and
 * hours are copied back into the widgets. Exceptions from the model are kept in failure_ and shown
 * once by reportFailure. FormActivate runs on the first show only. Accept, reject and the close
 * box all pass through done, which calls the model's FormClose once.
 */
#include "gui/plantihoras.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QShortcut>
#include <QSignalBlocker>
#include <QTimer>
#include <exception>

#include "app/window_state.h"
#include "gui/help.h"
#include "gui/look.h"
#include "gui/messages.h"
#include "gui/qt_text.h"
#include "template/chooser.h"

namespace tvi::gui {

namespace {

// Editable with NoInsert, so typed text is never added to the list. The background colour marks
// which box is which.
QComboBox* makeCombo(QWidget* parent, const char* objectName, const QRect& place,
                     const QColor& background) {
  auto* combo = new QComboBox(parent);
  combo->setObjectName(objectName);
  combo->setGeometry(place);
  combo->setEditable(true);
  combo->setInsertPolicy(QComboBox::NoInsert);
  combo->setFont(boldFormFont());
  QPalette palette = combo->palette();
  palette.setColor(QPalette::Base, background);
  palette.setColor(QPalette::Text, colour::black);
  combo->setPalette(palette);
  return combo;
}

}  // namespace

TPlantillas::TPlantillas(ChooserModel& model, std::filesystem::path exeFolder, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      model_(model),
      exeFolder_(std::move(exeFolder)) {
  setObjectName("Plantillas");
  setWindowTitle(QStringLiteral("Plantillas Horarias"));
  setFont(formFont());
  setHelpContext(this, 1);
  setModal(true);
  resize(370, 265);
  move(444, 334);

  Draw3D4 = new GradientPanel(colour::skyBlue, colour::white, colour::inactiveCaptionText(), this);
  Draw3D4->setObjectName("Draw3D4");
  Draw3D4->setGeometry(0, 0, 369, 265);
  setHelpContext(Draw3D4, 3);

  const LabelStyle boldRed{boldFormFont(), colour::red, /*transparent=*/true};
  Label9 = makeLabel(Draw3D4, "Label9", {6, 10, 180, 13},
                     QStringLiteral("Recoger Textos en: -------------->"), boldRed);

  ComboBoxValCast = makeCombo(Draw3D4, "ComboBoxValCast", {205, 6, 133, 21}, colour::white);
  ComboBoxValCast->addItems({QString::fromUtf8(kValenciano), QString::fromUtf8(kCastellano)});
  ComboBoxValCast->setCurrentText(QString::fromUtf8(kValenciano));
  setHelpContext(ComboBoxValCast, 1);

  LabelPlantillas = makeLabel(
      Draw3D4, "LabelPlantillas", {6, 33, 321, 33},
      QStringLiteral("Seleccione la Plantilla Horaria que quiere aplicar a su Horario en Velmaran."),
      {arialFont(13), colour::black, false, /*wordWrap=*/true});
  Label1 = makeLabel(Draw3D4, "Label1", {228, 61, 67, 18}, QStringLiteral("HORAS"),
                     {arialFont(16), colour::maroon});

  ComboBoxPlantilla = makeCombo(Draw3D4, "ComboBoxPlantilla", {8, 80, 129, 21}, colour::yellow);
  // The code typed is compared as it stands: no completion may add to it.
  ComboBoxPlantilla->setCompleter(nullptr);

  ListBox1 = new QListWidget(Draw3D4);
  ListBox1->setObjectName("ListBox1");
  ListBox1->setGeometry(168, 80, 197, 149);
  ListBox1->setFont(boldFormFont());
  {
    QPalette palette = ListBox1->palette();
    palette.setColor(QPalette::Text, colour::blue);
    ListBox1->setPalette(palette);
  }

  const LabelStyle heading{arialFont(12), colour::black};
  const LabelStyle value{arialFont(12), colour::maroon};
  Label3 = makeLabel(Draw3D4, "Label3", {2, 105, 63, 22}, QStringLiteral("Horario:"), heading);
  LabelNombre = makeLabel(Draw3D4, "LabelNombre", {2, 127, 162, 36}, QStringLiteral("-"),
                          {arialFont(12), colour::maroon, false, /*wordWrap=*/true});
  Label2 = makeLabel(Draw3D4, "Label2", {2, 185, 39, 22}, QStringLiteral("Turno:"), heading);
  LabelTurno = makeLabel(Draw3D4, "LabelTurno", {44, 185, 101, 23}, QStringLiteral("-"), value);

  BitBtnContinuar = makeButton(Draw3D4, "BitBtnContinuar", {255, 234, 89, 25},
                               QStringLiteral("Continuar"), Glyph::Ok, 3, /*bold=*/true);
  // Makes Enter in the code box press Continuar.
  BitBtnContinuar->setDefault(true);

  // Both boxes call the same handler, so changing the language also refreshes the name, shift and
  // hours.
  connect(ComboBoxPlantilla, &QComboBox::editTextChanged, this,
          &TPlantillas::ComboBoxPlantillaChange);
  connect(ComboBoxValCast, &QComboBox::editTextChanged, this,
          &TPlantillas::ComboBoxPlantillaChange);
  connect(BitBtnContinuar, &QPushButton::clicked, this, &TPlantillas::BitBtnContinuarClick);
  ComboBoxValCast->installEventFilter(this);
  auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
  connect(f1, &QShortcut::activated, this, &TPlantillas::helpKey);
}

// The model's mode as an integer.
int TPlantillas::Tag() const { return static_cast<int>(model_.mode()); }

void TPlantillas::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // activated_ keeps FormActivate to the first show; a later show does not reload the model.
  if (!activated_) {
    activated_ = true;
    FormActivate();
  }
}

void TPlantillas::keyPressEvent(QKeyEvent* event) {
  // A form without Cancel has nothing for Escape to do; leaving would hand
  // back a choice the person did not confirm.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

bool TPlantillas::eventFilter(QObject* watched, QEvent* event) {
  // The language box completes what is typed ("CAS" shows "CASTELLANO"),
  // and Enter would only take the completion: it takes it and goes on, as
  // Enter in the code box does.
  if (watched == ComboBoxValCast && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    // Only plain Return or keypad Enter counts; Enter with Shift or Ctrl falls through to the box.
    const bool enter = (key->key() == Qt::Key_Return && key->modifiers() == Qt::NoModifier) ||
                       (key->key() == Qt::Key_Enter && key->modifiers() == Qt::KeypadModifier);
    if (enter) {
      // Pressing the button runs BitBtnContinuarClick. Returning true keeps the key from reaching
      // the box.
      BitBtnContinuar->click();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

// Accept, reject and the close box all end here, so FormClose runs on every way out; closed_ stops
// a second call.
void TPlantillas::done(int result) {
  FormClose();
  QDialog::done(result);
}

void TPlantillas::FormActivate() {
  try {
    model_.FormActivate();
  } catch (const std::exception& e) {
    failure_ = e.what();
  }
  // Shown even after a failure, so the dialog reflects whatever the model holds.
  showAll();
  // After the dialog is on screen, so that the box stands over it.
  if (!failure_.empty())
    QTimer::singleShot(0, this, &TPlantillas::reportFailure);
}

void TPlantillas::ComboBoxPlantillaChange() {
  // The model reads both texts, so they are taken before each of its handlers.
  takeTexts();
  try {
    model_.ComboBoxPlantillaChange();
  } catch (const std::exception& e) {
    failure_ = e.what();
  }
  showResults();
  // Here the dialog is already on screen, so the error box can be shown at once.
  reportFailure();
}

void TPlantillas::BitBtnContinuarClick() {
  takeTexts();
  try {
    model_.BitBtnContinuarClick();
  } catch (const std::exception& e) {
    failure_ = e.what();
    reportFailure();
  }
  // The dialog is accepted even after a failure; the error box comes first. accept then reaches
  // done, which takes the texts again and calls the model's FormClose.
  accept();
}

void TPlantillas::FormClose() {
  if (closed_) return;
  closed_ = true;
  takeTexts();
  try {
    model_.FormClose();
  } catch (const std::exception& e) {
    failure_ = e.what();
    reportFailure();
  }
}

void TPlantillas::takeTexts() {
  model_.codeText = utf8(ComboBoxPlantilla->currentText());
  model_.languageText = utf8(ComboBoxValCast->currentText());
}

void TPlantillas::showAll() {
  Label9->setText(qs(model_.label9Caption));
  LabelPlantillas->setText(qs(model_.labelPlantillasCaption));
  ComboBoxValCast->setVisible(model_.languageVisible);
  {
    // Setting texts in code would emit editTextChanged and run ComboBoxPlantillaChange during the
    // refresh. The blockers stop that.
    const QSignalBlocker blockCodes(ComboBoxPlantilla);
    const QSignalBlocker blockLanguage(ComboBoxValCast);
    ComboBoxValCast->setCurrentText(qs(model_.languageText));
    // The list is refilled from the model's codes, then the typed code is put back, since clearing
    // the list empties the edit text.
    ComboBoxPlantilla->clear();
    for (const std::string& code : model_.codes) ComboBoxPlantilla->addItem(qs(code));
    ComboBoxPlantilla->setCurrentText(qs(model_.codeText));
  }
  showResults();
}

void TPlantillas::showResults() {
  LabelNombre->setText(qs(model_.labelNombre));
  LabelTurno->setText(qs(model_.labelTurno));
  ListBox1->clear();
  for (const std::string& line : model_.hours) ListBox1->addItem(qs(line));
}

void TPlantillas::reportFailure() {
  if (failure_.empty()) return;
  // Copied and cleared before the box opens. The box runs an event loop where another handler may
  // set failure_, so each message is shown once and a new one is not wiped.
  const std::string text = failure_;
  failure_.clear();
  showErrorBox(this, boxText(text));
}

void TPlantillas::helpKey() { openHelp(this, exeFolder_, helpContextOf(focusWidget() ? focusWidget() : this)); }

}  // namespace tvi::gui
