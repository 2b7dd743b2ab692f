#include "gui/messages.h"

#include <QApplication>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSpacerItem>
#include <algorithm>

#include "common/report.h"
#include "gui/app_identity.h"
#include "gui/dialog_owner.h"
#include "gui/qt_text.h"
#include "gui/report_dialog.h"

namespace tvi::gui {

namespace {

// Besides its text, a caption bar holds the window's icon and its close
// box (about 90 pixels on Windows at any scale); what is left is all the
// caption gets before it is cut short with an ellipsis.
constexpr int kCaptionAllowance = 120;
// The widest line a box shows whole, in average characters.
constexpr int kLongestLine = 120;

// Qt breaks a box's lines at half the screen's width. The questions' lines
// are longer and were written to be read whole: the box grows to the
// longest line instead, and to its caption. A line longer than a page's
// width (a message that is one long sentence) is still broken between
// words, so that the box stays readable. Done when the box is shown, when
// its fonts are final.
class FitToText : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show && !fitted_) {
      fitted_ = true;
      fit(static_cast<QMessageBox*>(watched));
    }
    return false;
  }

 private:
  static void fit(QMessageBox* box) {
    const int screenWidth = box->screen() ? box->screen()->availableGeometry().width() : 1024;
    if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
      label->setWordWrap(false);
      const int page = label->fontMetrics().averageCharWidth() * kLongestLine;
      label->setMinimumWidth(std::min({label->sizeHint().width(), page, screenWidth - 100}));
    }
    if (auto* grid = qobject_cast<QGridLayout*>(box->layout())) {
      QFont captionFont = QApplication::font("QMdiSubWindowTitleBar");
      captionFont.setBold(true);
      const int caption = QFontMetrics(captionFont).horizontalAdvance(box->windowTitle());
      const int room = std::min(caption + kCaptionAllowance, screenWidth - 100);
      grid->addItem(new QSpacerItem(room, 0, QSizePolicy::Fixed, QSizePolicy::Minimum),
                    grid->rowCount(), 0, 1, std::max(1, grid->columnCount()));
    }
  }

  bool fitted_ = false;
};

void prepare(QMessageBox& box, const char* objectName, const QString& text) {
  keepAboveHost(&box);
  box.setObjectName(objectName);
  box.setTextFormat(Qt::PlainText);
  box.setText(text);
  box.installEventFilter(new FitToText(&box));
}

// Tells a box closed by its close box from one answered with a key or a
// button: Qt hands both the escape button, but the runs treat them apart.
class CloseBoxWatch : public QObject {
 public:
  bool closed = false;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Close) closed = true;
    return false;
  }
};

}  // namespace

QString boxText(const std::string& text) {
  QString result = qs(text);
  result.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  result.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return result;
}

void showPlainMessage(QWidget* parent, const QString& text, const ReportView& report) {
  QMessageBox box(QMessageBox::NoIcon, kAppTitle, QString(), QMessageBox::NoButton,
                  dialogParent(parent));
  prepare(box, "MessageBox", text);
  QPushButton* ok = box.addButton(QStringLiteral("Aceptar"), QMessageBox::AcceptRole);
  if (report.report != nullptr && report.report->hasSomethingToTell()) {
    QPushButton* details = box.addButton(QStringLiteral("Mostrar detalles"), QMessageBox::ActionRole);
    // Every button of a box closes it; this one opens the report over the
    // box instead, which stays until "Aceptar".
    QObject::disconnect(details, &QAbstractButton::clicked, nullptr, nullptr);
    QObject::connect(details, &QAbstractButton::clicked, &box, [&box, &report] {
      ReportDialog dialog(*report.report, report.run, report.folder, &box);
      dialog.exec();
    });
  }
  box.setDefaultButton(ok);
  box.setEscapeButton(ok);
  box.exec();
}

void showErrorBox(QWidget* parent, const QString& text) {
  QMessageBox box(QMessageBox::Critical, kAppTitle, QString(), QMessageBox::NoButton,
                  dialogParent(parent));
  prepare(box, "ErrorBox", text);
  QPushButton* ok = box.addButton(QStringLiteral("Aceptar"), QMessageBox::AcceptRole);
  box.setDefaultButton(ok);
  box.setEscapeButton(ok);
  box.exec();
}

Interaction::Answer askConfirmation(QWidget* parent, const QString& text) {
  QMessageBox box(QMessageBox::Question, QStringLiteral("Confirmación"), QString(),
                  QMessageBox::NoButton,
                  dialogParent(parent));
  prepare(box, "Confirmacion", text);
  QPushButton* si = box.addButton(QStringLiteral("&Si"), QMessageBox::YesRole);
  QPushButton* no = box.addButton(QStringLiteral("&No"), QMessageBox::NoRole);
  box.setDefaultButton(si);
  box.setEscapeButton(no);
  CloseBoxWatch watch;
  box.installEventFilter(&watch);
  box.exec();
  if (watch.closed) return Interaction::Answer::Closed;
  if (box.clickedButton() == si) return Interaction::Answer::Si;
  if (box.clickedButton() == no) return Interaction::Answer::No;
  return Interaction::Answer::Closed;
}

}  // namespace tvi::gui
