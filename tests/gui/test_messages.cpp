// The boxes the runs speak through, and the busy cursor.
#include <QLabel>
#include <QTextBrowser>
#include <QtTest>
#include <stdexcept>

#include "common/error.h"
#include "common/report.h"
#include "gui/messages.h"
#include "gui/qt_interaction.h"
#include "gui/report_dialog.h"
#include "gui/spanish_texts.h"
#include "gui_test_support.h"

using namespace guitest;
using Answer = tvi::Interaction::Answer;

namespace {
// The text is used twice: as an error to show, and inside the driver step to recognise that box by
// its label's text.
QString longSentence() {
  return "No se encuentra la ventana de Velmaran indicada (1A2B): puede que Velmaran se haya "
         "cerrado. El programa se abre como ventana independiente y no comunicará el resultado a "
         "Velmaran; para eso, ábralo de nuevo desde Velmaran.";
}
}  // namespace

class MessagesTest : public QObject {
  Q_OBJECT

 private slots:
  // Installed once for the whole run, before any box opens. The button texts checked below
  // ("Aceptar", "&Si", "Mostrar detalles") are expected with it in place.
  void initTestCase() { tvi::gui::installSpanishTexts(*QCoreApplication::instance()); }

  // The answer column holds the Answer enum as an int and is compared against
  // int(ui.confirm(...)).
  void questionAnswers_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("answer");
    QTest::newRow("Return takes the default") << "return" << int(Answer::Si);
    QTest::newRow("&Si") << "si" << int(Answer::Si);
    QTest::newRow("&No") << "no" << int(Answer::No);
    QTest::newRow("Escape") << "escape" << int(Answer::No);
    // The close box gives Closed, a third answer distinct from No.
    QTest::newRow("close box") << "close" << int(Answer::Closed);
    // Alt+N reaches "&No" through its mnemonic.
    QTest::newRow("Alt+N") << "alt-n" << int(Answer::No);
    // Enter presses the button that has the keyboard.
    QTest::newRow("keypad Enter takes the default") << "enter" << int(Answer::Si);
    QTest::newRow("Return on &No") << "return-on-no" << int(Answer::No);
    QTest::newRow("keypad Enter on &No") << "enter-on-no" << int(Answer::No);
  }
  void questionAnswers() {
    QFETCH(QString, how);
    QFETCH(int, answer);
    QWidget owner;
    tvi::gui::QtInteraction ui(&owner, {});
    ModalDriver driver;
    // The step is given before confirm(), because confirm() does not return until the box has been
    // answered.
    if (how == "return") driver.then(pressKey(Qt::Key_Return));
    else if (how == "si") driver.then(clickButton("&Si"));
    else if (how == "no") driver.then(clickButton("&No"));
    else if (how == "escape") driver.then(pressKey(Qt::Key_Escape));
    else if (how == "close") driver.then(closeBox());
    else if (how == "enter") driver.then(pressKeypadEnter());
    else if (how.endsWith("-on-no")) driver.then([how](QWidget* w) {
      // Moves the keyboard to "&No" first, so that Enter acts on it and not on the default "&Si".
      focusButton(w, "&No");
      QTest::keyClick(QApplication::focusWidget(), how == "return-on-no" ? Qt::Key_Return : Qt::Key_Enter,
                      how == "return-on-no" ? Qt::NoModifier : Qt::KeypadModifier);
      return true;
    });
    else driver.then([](QWidget* w) {
      QTest::keyClick(w, Qt::Key_N, Qt::AltModifier);
      return true;
    });
    // The question uses "\r\n" line breaks. The box must show them as plain "\n", as checked
    // below.
    const tvi::Question question{tvi::Question::Id::AllTemplates, "primera línea\r\nsegunda línea"};
    QCOMPARE(int(ui.confirm(question)), answer);
    VERIFY_DRIVER(driver);
    const Seen& q = driver.seen.at(0);
    QCOMPARE(q.title, QString("Confirmación"));
    QCOMPARE(q.text, QString("primera línea\nsegunda línea"));
    QCOMPARE(q.icon, QMessageBox::Question);
    // "&Si" is the default and "&No" the escape button, which is why Return gives Si and Escape
    // gives No above.
    QCOMPARE(q.buttons, (QStringList{"&Si", "&No"}));
    QCOMPARE(q.defaultButton, QString("&Si"));
    QCOMPARE(q.escapeButton, QString("&No"));
  }

  // Only the final message offers the run's report, and only when there is
  // something to tell.
  void plainMessages_data() {
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("report");  // "items", "note", "none"
    QTest::addColumn<bool>("details");
    // Message ids travel through the data table as ints and are cast back at the message() call.
    const int finished = int(tvi::Message::Id::Finished);
    const int missing = int(tvi::Message::Id::FileMissing);
    QTest::newRow("final, report with items") << finished << "Proceso finalizado" << "items" << true;
    QTest::newRow("final, report with a note only")
        << finished << "Proceso finalizado" << "note" << true;
    QTest::newRow("final, empty report") << finished << "Proceso finalizado" << "none" << false;
    // A report with items, but on a message other than Finished, gets no details button.
    QTest::newRow("other message") << missing << "No existe archivo" << "items" << false;
  }
  void plainMessages() {
    QFETCH(int, id);
    QFETCH(QString, text);
    QFETCH(QString, report);
    QFETCH(bool, details);
    QWidget owner;
    tvi::gui::QtInteraction ui(&owner, {});
    tvi::Report run;
    if (report == "items") run.add("grupo_quitado", "Grupo G2 quitado: no tiene clases.");
    if (report == "note") run.addNote("Tablas de Velmaran escritas en «C:\\QTEMP».");
    // The report is passed by pointer. run lives until the end of this function, past the
    // message() call that reads it.
    ui.setReport(&run, "import");
    ModalDriver driver;
    driver.then(pressKey(Qt::Key_Return));
    ui.message({tvi::Message::Id(id), text.toStdString()});
    VERIFY_DRIVER(driver);
    const Seen& m = driver.seen.at(0);
    QCOMPARE(m.title, QString("TransVelmarItaca"));
    QCOMPARE(m.text, text);
    QCOMPARE(m.icon, QMessageBox::NoIcon);
    QCOMPARE(m.defaultButton, QString("Aceptar"));
    QCOMPARE(m.escapeButton, QString("Aceptar"));
    QCOMPARE(m.hasDetails, details);
    // Whatever order the style lays them out in.
    QStringList buttons = m.buttons;
    // Sorting makes the comparison independent of the style's button order. "Aceptar" sorts before
    // "Mostrar detalles".
    buttons.sort();
    const QStringList expected =
        details ? QStringList{"Aceptar", "Mostrar detalles"} : QStringList{"Aceptar"};
    QCOMPARE(buttons, expected);
  }

  // What a person reads: no line of a box broken in two, and the caption
  // whole in the caption bar.
  void boxesFitTheirLinesAndCaption_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("id");  // of the question or the message
    QTest::addColumn<QString>("text");
    using Q = tvi::Question::Id;
    using M = tvi::Message::Id;
    QTest::newRow("question of the templates") << "question" << int(Q::AllTemplates) << keepQuestion();
    QTest::newRow("question of the groups") << "question" << int(Q::PruneUnused) << pruneQuestion();
    QTest::newRow("final message") << "message" << int(M::Finished) << "Proceso finalizado";
    QTest::newRow("short message") << "message" << int(M::FileMissing) << "No existe archivo";
    // The id column is not used on the error path, which takes only the text.
    QTest::newRow("error") << "error" << 0 << "'$0x1A2B' no es un valor entero válido";
    // One sentence longer than a page: broken between words, within the
    // screen.
    QTest::newRow("long error") << "error" << 0 << longSentence();
  }
  void boxesFitTheirLinesAndCaption() {
    QFETCH(QString, kind);
    QFETCH(int, id);
    QFETCH(QString, text);
    QWidget owner;
    tvi::gui::QtInteraction ui(&owner, {});
    // broken collects lines that do not fit. It is filled inside the driver step and checked after
    // the box closes.
    QStringList broken;
    int boxWidth = 0;
    QFont labelFont;
    ModalDriver driver;
    driver.then([&](QWidget* w) {
      // "qt_msgbox_label" is the object name QMessageBox gives its text label. A window without it
      // is not handled by this step.
      auto* label = w->findChild<QLabel*>("qt_msgbox_label");
      if (label == nullptr) return false;
      const QFontMetrics fm(label->font());
      // The usable width is the contents width minus a non-negative indent and a margin on each
      // side. For example, 300 px with indent -1 and margin 0 gives 300.
      const int room = label->contentsRect().width() - std::max(0, label->indent()) - 2 * label->margin();
      // The long sentence counts as unwrapped if it fits on one line anyway or the label is
      // shorter than two lines of text.
      if (label->text() == longSentence()) {
        // Wrapped, and each visual line is whole words.
        if (fm.horizontalAdvance(label->text()) <= room || label->height() < 2 * fm.height())
          broken << "no se ha partido";
        if (w->width() > w->screen()->availableGeometry().width()) broken << "más ancha que la pantalla";
      } else {
        // Other texts must keep each of their explicit lines on one visual line.
        for (const QString& line : label->text().split('\n'))
          if (fm.horizontalAdvance(line) > room) broken << line;
      }
      // The box's width is kept for the caption check made after the box has closed.
      boxWidth = w->width();
      QTest::keyClick(w, Qt::Key_Return);
      return true;
    });
    if (kind == "question") ui.confirm({tvi::Question::Id(id), text.toStdString()});
    else if (kind == "message") ui.message({tvi::Message::Id(id), text.toStdString()});
    else ui.showError(text.toStdString());
    VERIFY_DRIVER(driver);
    QVERIFY2(broken.isEmpty(), qPrintable("líneas partidas: " + broken.join(" | ")));
    // Room for the caption beside the caption bar's icon and close box.
    QFont captionFont = QApplication::font("QMdiSubWindowTitleBar");
    const int caption = QFontMetrics(captionFont).horizontalAdvance(driver.seen.at(0).title);
    QVERIFY2(boxWidth >= caption + 100, qPrintable(QString("%1 px para un título de %2 px").arg(boxWidth).arg(caption)));
  }

  // "Mostrar detalles": the report in a dialog over the box, which stays;
  // the check's warnings first, then the notes, each kind with its count
  // and items; "Guardar…" as
  // JSON, or as text for a name ending in .txt.
  void detailsDialog() {
    // The JSON name and the upper-case ".TXT" name test both formats. The text output expected
    // below shows that the extension check ignores case.
    QTemporaryDir dir;
    const fs::path json = toPath(dir.path()) / "informe.json";
    const fs::path text = toPath(dir.path()) / "informe.TXT";
    tvi::Report run;
    run.addNote("Tablas de Velmaran escritas en «C:\\QTEMP» (plantilla P2).");
    run.setCount("GRUPOST", 1);
    // Items are added with kinds interleaved. The expected lines group them by kind, in order of
    // first appearance, after the warning and the note.
    run.add("grupo_quitado", "Grupo G2 quitado: no tiene clases.");
    run.add("curso_sin_grupos", "Curso C9 sin grupos.");
    run.add("grupo_quitado", "Grupo G3 quitado: no tiene clases.");
    run.addWarning("docente_en_dos_sitios", "El docente 111A está en dos sitios a la vez.");
    QWidget owner;
    tvi::gui::QtInteraction ui(&owner, {});
    ui.setReport(&run, "import");

    // These are filled inside the driver's steps and checked after message() returns.
    QString shown;
    QSize startSize;
    bool resizable = false;
    bool boxStayed = false;
    // Builds a step that acts only on the window named "Detalles" and clicks "Guardar…" in it.
    auto saveAs = [](const fs::path& file) {
      return [file](QWidget* w) {
        if (w->objectName() != "Detalles") return false;
        return clickButtonLater(QString::fromUtf8("Guardar…"))(w);
      };
    };
    ModalDriver driver;
    // Steps in order: open the details, inspect them and save as JSON, pick the JSON file, save
    // again, pick the text file, then Return on "Cerrar" and Return on "Aceptar".
    driver.then(clickButtonLater("Mostrar detalles"))
        .then([&](QWidget* w) {
          auto* browser = w->findChild<QTextBrowser*>();
          if (w->objectName() != "Detalles" || browser == nullptr) return false;
          shown = browser->toPlainText();
          startSize = w->size();
          // The dialog counts as resizable when its minimum and maximum sizes differ.
          resizable = w->minimumSize() != w->maximumSize();
          // The message box must still be a visible top-level window while the details are open.
          for (QWidget* top : QApplication::topLevelWidgets())
            if (top->objectName() == "MessageBox" && top->isVisible()) boxStayed = true;
          return saveAs(json)(w);
        })
        .then(chooseFile(json))
        .then(saveAs(text))
        .then(chooseFile(text))
        .then(pressKey(Qt::Key_Return))   // "Cerrar", the focused button
        .then(pressKey(Qt::Key_Return));  // "Aceptar"
    ui.message(tvi::Message::of(tvi::Message::Id::Finished));
    VERIFY_DRIVER(driver);

    // seen.at(1) is the second window the driver met, the details dialog opened over the box.
    QCOMPARE(driver.seen.at(1).title, QString("Detalles del proceso"));
    QVERIFY(boxStayed);
    QVERIFY(resizable);
    // The starting size must be within 40 px of 640×400 in each dimension.
    QVERIFY2(std::abs(startSize.width() - 640) <= 40 && std::abs(startSize.height() - 400) <= 40,
             qPrintable(QString("%1×%2").arg(startSize.width()).arg(startSize.height())));
    const QStringList expected = {
        "Comprobación para ITACA",
        "Profesores en dos sitios a la vez (1 elemento)",
        "El docente 111A está en dos sitios a la vez.",
        "Tablas de Velmaran escritas en «C:\\QTEMP» (plantilla P2).",
        "Grupos quitados por no tener clases (2 elementos)",
        "Grupo G2 quitado: no tiene clases.",
        "Grupo G3 quitado: no tiene clases.",
        "Cursos sin grupos (1 elemento)",
        "Curso C9 sin grupos.",
    };
    // Lines are trimmed and blank ones dropped, so only the order and wording of the shown text
    // are compared, not its indentation or spacing.
    QStringList lines;
    for (const QString& line : shown.split('\n'))
      if (!line.trimmed().isEmpty()) lines << line.trimmed();
    QCOMPARE(lines, expected);

    // The JSON file must equal the report's own toJson output for the same kind, "import".
    QCOMPARE(readText(json), run.toJson("import"));
    // The text layout: each heading ends in a colon, items are indented two spaces, and a blank
    // line follows the warnings section and the note.
    QCOMPARE(QString::fromStdString(readText(text)),
             QString("Comprobación para ITACA:\n"
                     "Profesores en dos sitios a la vez (1 elemento):\n"
                     "  El docente 111A está en dos sitios a la vez.\n\n"
                     "Tablas de Velmaran escritas en «C:\\QTEMP» (plantilla P2).\n\n"
                     "Grupos quitados por no tener clases (2 elementos):\n"
                     "  Grupo G2 quitado: no tiene clases.\n"
                     "  Grupo G3 quitado: no tiene clases.\n"
                     "Cursos sin grupos (1 elemento):\n"
                     "  Curso C9 sin grupos.\n"));
  }

  // A file that cannot be written: the Spanish message, naming it.
  void detailsSaveFailureIsReported() {
    tvi::Report run;
    run.add("grupo_quitado", "Grupo G2 quitado: no tiene clases.");
    tvi::gui::ReportDialog dialog(run, "import", {}, nullptr);
    QTemporaryDir dir;
    // The file's folder does not exist, so the save cannot succeed.
    const fs::path file = toPath(dir.path()) / "no_existe" / "informe.json";
    try {
      dialog.save(file);
      // Reaching this line means save() returned without throwing.
      QFAIL("se esperaba un error");
    } catch (const tvi::Error& e) {
      QVERIFY2(QString::fromUtf8(e.what()).startsWith("No se ha podido guardar el informe en «" + qs(file) + "»"),
               e.what());
    }
    // A failed save must not leave the missing folder created.
    QVERIFY(!fs::exists(file.parent_path()));
  }

  void busyCursorIsTakenBackOnEveryPath() {
    QWidget owner;
    tvi::gui::QtInteraction ui(&owner, {});
    {
      // Nested BusyCursors both set the wait cursor. Leaving the scope must undo both, leaving no
      // override cursor at all.
      tvi::BusyCursor outer(ui);
      tvi::BusyCursor inner(ui);
      QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    }
    QCOMPARE(QApplication::overrideCursor(), nullptr);

    // A run that leaves it set (or fails with it set) gets it taken back.
    ui.setBusy(true);
    // Two "on" calls and then restoreCursor(): both overrides must be removed in one call.
    ui.setBusy(true);
    ui.restoreCursor();
    QCOMPARE(QApplication::overrideCursor(), nullptr);
    // More "off" than "on" must not take away a cursor someone else set.
    QApplication::setOverrideCursor(Qt::CrossCursor);
    // An extra "off" leaves the cross cursor set by the test. The test then removes it itself so
    // no override remains.
    ui.setBusy(false);
    QCOMPARE(QApplication::overrideCursor()->shape(), Qt::CrossCursor);
    QApplication::restoreOverrideCursor();
  }
};

// Creates the application and runs every private slot in turn.
QTEST_MAIN(MessagesTest)
#include "test_messages.moc"
