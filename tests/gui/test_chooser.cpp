// The chooser "Plantillas Horarias" as a person uses it: typing a code,
// switching the language, leaving by "Continuar", Enter or the close box.
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QtTest>

#include "app/window_state.h"
#include "gui/plantihoras.h"
#include "gui_test_support.h"
#include "template/chooser.h"
#include "template/dias_horas.h"

using namespace guitest;
using tvi::gui::TPlantillas;

namespace {

// Two templates whose codes are prefixes of one another, so that typing
// "M10" passes through a code that matches ("M1") and one that does not.
std::string twoTemplates() {
  // The session rows for each template are listed out of order (order 2 before 1, 10 before 9), so
  // the sorted lists expected below show that the dialog sorts them. M1's one row on day "M" must
  // stay out of its list, because only the day "L" rows are expected.
  return R"(<?xml version="1.0" encoding="UTF-8"?>
<centro codigo="46000001">
 <plantillas_horario>
  <plantilla_horario codigo="M1" turno="M" descripcion_val="Matí curt" descripcion_cas="Mañana corta"/>
  <plantilla_horario codigo="M10" turno="T" descripcion_val="Vesprada" descripcion_cas="Tarde"/>
 </plantillas_horario>
 <sesiones_horario>
  <sesion_horario plantilla="M1" dia_semana="L" sesion_orden="2" hora_desde="08:55" hora_hasta="09:50"/>
  <sesion_horario plantilla="M1" dia_semana="L" sesion_orden="1" hora_desde="08:00" hora_hasta="08:55"/>
  <sesion_horario plantilla="M1" dia_semana="M" sesion_orden="3" hora_desde="09:50" hora_hasta="10:45"/>
  <sesion_horario plantilla="M10" dia_semana="L" sesion_orden="10" hora_desde="17:00" hora_hasta="17:55"/>
  <sesion_horario plantilla="M10" dia_semana="L" sesion_orden="9" hora_desde="16:00" hora_hasta="16:55"/>
 </sesiones_horario>
</centro>
)";
}

// Gathers every row's text in display order so a whole list is compared in one QCOMPARE. An empty
// list gives an empty QStringList, which matches the {} expected after typing "M".
QStringList items(QListWidget* list) {
  QStringList result;
  for (int i = 0; i < list->count(); ++i) result << list->item(i)->text();
  return result;
}

}  // namespace

// Each test function builds its own model and dialog over files that init() has just recreated.
// One test's writes (the broken XML, the slot tables folder) therefore never reach another.
class ChooserTest : public QObject {
  Q_OBJECT

  std::unique_ptr<QTemporaryDir> dir_;
  // file_ is the XML the model loads. tables_ is a folder path in the same temporary directory
  // that only the export test creates.
  fs::path file_, tables_;

  // Looks a widget up by object name and stops the whole run with qFatal instead of returning
  // null. A renamed widget then reports "no <name>" rather than crashing on a null pointer later.
  template <class T>
  static T* child(QWidget* dialog, const char* name) {
    T* found = dialog->findChild<T*>(name);
    if (found == nullptr) qFatal("no %s", name);
    return found;
  }

 private slots:
  // QtTest calls this before every test function. Assigning a new QTemporaryDir destroys the
  // previous one, which removes its directory and files.
  void init() {
    dir_ = std::make_unique<QTemporaryDir>();
    file_ = toPath(dir_->path()) / "centro.xml";
    tables_ = toPath(dir_->path()) / "QTEMP";
    writeText(file_, twoTemplates());
  }

  void followsEveryKeystroke() {
    // Import mode with Valencian texts: the descriptions shown come from descripcion_val until the
    // language box changes.
    tvi::ChooserModel model(tvi::ChooserMode::Import, tvi::kValenciano, file_, tables_);
    TPlantillas dialog(model, {}, nullptr);
    dialog.show();
    auto* code = child<QComboBox>(&dialog, "ComboBoxPlantilla");
    auto* name = child<QLabel>(&dialog, "LabelNombre");
    auto* shift = child<QLabel>(&dialog, "LabelTurno");
    auto* hours = child<QListWidget>(&dialog, "ListBox1");

    // Activation: both codes offered, the first one chosen, its Monday
    // hours sorted.
    QCOMPARE(code->count(), 2);
    // The first code in file order is chosen at activation.
    QCOMPARE(code->currentText(), QString("M1"));
    QCOMPARE(name->text(), QString("Matí curt"));
    // Each row is the order number right-aligned in two characters, then " de <from> a <to>". For
    // example, order 1 gives " 1 de 08:00 a 08:55".
    QCOMPARE(items(hours), (QStringList{" 1 de 08:00 a 08:55", " 2 de 08:55 a 09:50"}));

    // Typed into the focused field, where a completion would act.
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    // The window must be active before focus sticks, and QTRY_VERIFY then waits until the line
    // edit itself holds it, so the key clicks land where a completer would act.
    code->setFocus();
    QTRY_VERIFY(code->lineEdit()->hasFocus());
    // Without clearing, the first key would append to the "M1" already shown instead of producing
    // "M".
    code->lineEdit()->clear();
    struct Expected {
      QString typed, name, shift;
      QStringList hours;
    };
    // Each row is the state after one more key. "M" matches no code, so the labels show "-" and
    // the list is empty. "M1" and then "M10" each match exactly.
    const std::vector<Expected> afterEachKey = {
        {"M", "-", "-", {}},
        {"M1", "Matí curt", "M", {" 1 de 08:00 a 08:55", " 2 de 08:55 a 09:50"}},
        {"M10", "Vesprada", "T", {" 9 de 16:00 a 16:55", "10 de 17:00 a 17:55"}},
    };
    for (const Expected& e : afterEachKey) {
      // Only the newly added last character is sent each step, so the three rows type "M", "1",
      // "0" in turn.
      QTest::keyClick(code->lineEdit(), e.typed.back().toLatin1());
      // No completion: the text is what was typed, nothing more.
      QCOMPARE(code->currentText(), e.typed);
      QCOMPARE(name->text(), e.name);
      QCOMPARE(shift->text(), e.shift);
      QCOMPARE(items(hours), e.hours);
    }

    // The language changes the description only.
    auto* language = child<QComboBox>(&dialog, "ComboBoxValCast");
    // findText gives the index of "CASTELLANO" in the language box. Selecting it switches M10's
    // description to descripcion_cas, "Tarde", while the shift and the two hours stay.
    language->setCurrentIndex(language->findText("CASTELLANO"));
    QCOMPARE(name->text(), QString("Tarde"));
    QCOMPARE(shift->text(), QString("T"));
    QCOMPARE(items(hours).size(), 2);

    QTest::mouseClick(child<QPushButton>(&dialog, "BitBtnContinuar"), Qt::LeftButton);
    // "Continuar" accepts the dialog and copies the code, the shift and the language text into the
    // model the dialog was built on.
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(model.FPlantilla, std::string("M10"));
    QCOMPARE(model.FTurno, std::string("T"));
    QCOMPARE(model.languageText, std::string("CASTELLANO"));
  }

  // Any way out of the dialog hands back the code in the combo, trimmed,
  // with the shift shown at that moment.
  void everyWayOutHandsBackTheChoice_data() {
    // Each row gives the text typed, the way out ("close" or "continuar"), and the code and shift
    // the model must hold afterwards.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("way");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("shift");
    QTest::newRow("close box") << "M10" << "close" << "M10" << "T";
    // Blanks make the code match nothing while the dialog is open.
    QTest::newRow("close box, blanks around") << " M10 " << "close" << "M10" << "-";
    // A code that names no template is still handed back as typed, with "-" as its shift.
    QTest::newRow("Continuar, unknown code") << "X9" << "continuar" << "X9" << "-";
  }
  void everyWayOutHandsBackTheChoice() {
    QFETCH(QString, typed);
    QFETCH(QString, way);
    QFETCH(QString, code);
    QFETCH(QString, shift);
    tvi::ChooserModel model(tvi::ChooserMode::Import, tvi::kValenciano, file_, tables_);
    TPlantillas dialog(model, {}, nullptr);
    dialog.show();
    auto* combo = child<QComboBox>(&dialog, "ComboBoxPlantilla");
    // Clears the "M1" chosen at activation so that the typed text is the whole content.
    combo->lineEdit()->clear();
    QTest::keyClicks(combo->lineEdit(), typed);
    // close() takes the same path as the close box.
    if (way == "close") dialog.close();
    else QTest::mouseClick(child<QPushButton>(&dialog, "BitBtnContinuar"), Qt::LeftButton);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(QString::fromStdString(model.FPlantilla), code);
    QCOMPARE(QString::fromStdString(model.FTurno), shift);
  }

  void exportModeProposesTheSlotTablesTemplate() {
    // The folder must exist before CrearDiasHoras is given it.
    fs::create_directories(tables_);
    // Slot tables naming M10 make export mode propose M10. Its name then appears in Castilian
    // because the model was built with kCastellano.
    tvi::CrearDiasHoras(tables_, {"M10", "", {" 9 de 16:00 a 16:55"}}, tvi::Language::Valencian);
    tvi::ChooserModel model(tvi::ChooserMode::Export, tvi::kCastellano, file_, tables_);
    TPlantillas dialog(model, {}, nullptr);
    QCOMPARE(dialog.Tag(), 2);
    dialog.show();
    QCOMPARE(child<QLabel>(&dialog, "Label9")->text(), QString("EXPORTACIÓN A ITACA"));
    QCOMPARE(child<QLabel>(&dialog, "LabelPlantillas")->text(),
             QString("Seleccione la Plantilla Horaria que quiere aplicar para Exportar su "
                     "Horario a ITACA."));
    // Export mode hides the language box.
    QVERIFY(!child<QComboBox>(&dialog, "ComboBoxValCast")->isVisible());
    QCOMPARE(child<QComboBox>(&dialog, "ComboBoxPlantilla")->currentText(), QString("M10"));
    QCOMPARE(child<QLabel>(&dialog, "LabelNombre")->text(), QString("Tarde"));
    QTest::mouseClick(child<QPushButton>(&dialog, "BitBtnContinuar"), Qt::LeftButton);
    QCOMPARE(model.FPlantilla, std::string("M10"));
  }

  // A file that does not load: the error box over the dialog, which stays
  // open and usable.
  void failureLeavesTheDialogUsable() {
    // Truncated XML with unclosed elements, so loading the file fails.
    writeText(file_, "<centro><plantillas_horario>");
    tvi::ChooserModel model(tvi::ChooserMode::Import, tvi::kValenciano, file_, tables_);
    TPlantillas dialog(model, {}, nullptr);
    ModalDriver driver;
    // The driver is given its step before show(), because the error box is expected while the
    // dialog is being shown.
    driver.then(clickButton("Aceptar"));
    dialog.show();
    VERIFY_DRIVER(driver);
    // Exactly one box appears: critical, titled "TransVelmarItaca", and naming the file.
    QCOMPARE(driver.seen.size(), std::size_t{1});
    QCOMPARE(driver.seen[0].title, QString("TransVelmarItaca"));
    QCOMPARE(driver.seen[0].icon, QMessageBox::Critical);
    QVERIFY2(driver.seen[0].text.contains("centro.xml"), qPrintable(driver.seen[0].text));
    QVERIFY(dialog.isVisible());

    auto* combo = child<QComboBox>(&dialog, "ComboBoxPlantilla");
    // With nothing loaded, even "M1" matches no template and the name stays "-". "Continuar" still
    // hands the typed code back.
    QTest::keyClicks(combo->lineEdit(), "M1");
    QCOMPARE(child<QLabel>(&dialog, "LabelNombre")->text(), QString("-"));
    QTest::mouseClick(child<QPushButton>(&dialog, "BitBtnContinuar"), Qt::LeftButton);
    QCOMPARE(model.FPlantilla, std::string("M1"));
    // Any box the driver did not expect is listed in unexpected, and the test fails with that list
    // joined.
    QVERIFY2(driver.unexpected.isEmpty(), qPrintable(driver.unexpected.join("; ")));
  }

  // The keyboard as on a Windows form without Cancel: Escape does nothing,
  // Enter in either box or on the button is "Continuar".
  void keyboard_data() {
    QTest::addColumn<QString>("focus");
    QTest::addColumn<QString>("typed");  // before the key, into the focused box
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("keypad");
    QTest::addColumn<bool>("continues");
    // Escape rows expect the dialog to stay open wherever the focus is.
    QTest::newRow("Escape in the code box") << "ComboBoxPlantilla" << "" << int(Qt::Key_Escape) << false << false;
    QTest::newRow("Escape in the language box") << "ComboBoxValCast" << "" << int(Qt::Key_Escape) << false << false;
    QTest::newRow("Escape on Continuar") << "BitBtnContinuar" << "" << int(Qt::Key_Escape) << false << false;
    QTest::newRow("Return in the code box") << "ComboBoxPlantilla" << "" << int(Qt::Key_Return) << false << true;
    QTest::newRow("keypad Enter in the code box") << "ComboBoxPlantilla" << "" << int(Qt::Key_Enter) << true << true;
    QTest::newRow("Return in the language box") << "ComboBoxValCast" << "" << int(Qt::Key_Return) << false << true;
    QTest::newRow("keypad Enter in the language box") << "ComboBoxValCast" << "" << int(Qt::Key_Enter) << true << true;
    // The language typed in part and completed by the box: Enter takes the
    // completion and goes on.
    QTest::newRow("Return after completion in the language box")
        << "ComboBoxValCast" << "CAS" << int(Qt::Key_Return) << false << true;
    QTest::newRow("Return on Continuar") << "BitBtnContinuar" << "" << int(Qt::Key_Return) << false << true;
    QTest::newRow("keypad Enter on Continuar") << "BitBtnContinuar" << "" << int(Qt::Key_Enter) << true << true;
  }
  void keyboard() {
    QFETCH(QString, focus);
    QFETCH(QString, typed);
    QFETCH(int, key);
    QFETCH(bool, keypad);
    QFETCH(bool, continues);
    tvi::ChooserModel model(tvi::ChooserMode::Import, tvi::kValenciano, file_, tables_);
    TPlantillas dialog(model, {}, nullptr);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    // focus is an object name from the data row, so this one lookup covers the two combos and the
    // button.
    QWidget* target = child<QWidget>(&dialog, qPrintable(focus));
    target->setFocus();
    // An editable combo passes focus to its line edit, so either the widget or one of its children
    // may hold it.
    QTRY_VERIFY(target->hasFocus() || target->isAncestorOf(QApplication::focusWidget()));
    if (!typed.isEmpty()) {
      // The cast holds only because the single row with typed text focuses ComboBoxValCast.
      auto* box = static_cast<QComboBox*>(target);
      box->lineEdit()->clear();
      // Keys go to the focused widget, the combo's inner line edit, where completion acts.
      QTest::keyClicks(QApplication::focusWidget(), typed);
    }
    // The int column is cast back to Qt::Key. KeypadModifier tells keypad Enter apart from Return.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key),
                    keypad ? Qt::KeypadModifier : Qt::NoModifier);
    QCOMPARE(dialog.isVisible(), !continues);
    if (continues) {
      QCOMPARE(dialog.result(), int(QDialog::Accepted));
      QCOMPARE(model.FPlantilla, std::string("M1"));
      // With nothing typed, the language stays at the Valencian start, "VALENCIÁ". After typing
      // "CAS" the completion gives "CASTELLANO".
      QCOMPARE(model.languageText, std::string(typed.isEmpty() ? "VALENCIÁ" : "CASTELLANO"));
    } else {
      // Still usable: "Continuar" hands back the choice.
      QTest::mouseClick(child<QPushButton>(&dialog, "BitBtnContinuar"), Qt::LeftButton);
      // M1, chosen at activation, is still the choice after a key that did nothing.
      QCOMPARE(model.FPlantilla, std::string("M1"));
    }
  }
};

// QTEST_MAIN creates the application and runs every private slot. The .moc include is needed
// because the Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(ChooserTest)
#include "test_chooser.moc"
