/*
 * Gives the forms their shared look: fonts from ordered family lists, small drawn button icons,
 * vertical gradient panels, and labels and buttons placed at fixed pixel rectangles. Help contexts
 * are stored as a widget property. helpContextOf then walks from a widget up through its parents,
 * so a widget without its own context uses its container's.
 */
#include "gui/look.h"

#include <QIcon>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QVariant>

namespace tvi::gui {

namespace {

// The families are tried in order, and the SansSerif hint picks a fallback when none is installed.
// Sizes are given in pixels, not points.
QFont fontOf(const QStringList& families, int pixelSize, bool bold) {
  QFont font;
  font.setFamilies(families);
  font.setPixelSize(pixelSize);
  font.setBold(bold);
  font.setStyleHint(QFont::SansSerif);
  return font;
}

// Built once on the first call and shared by every later font, instead of being rebuilt for each
// font.
const QStringList& formFamilies() {
  static const QStringList families{"MS Sans Serif", "Microsoft Sans Serif", "Liberation Sans",
                                    "Arial"};
  return families;
}

const QStringList& arialFamilies() {
  static const QStringList families{"Arial", "Liberation Sans"};
  return families;
}

// A green check mark on a transparent 16×16 pixmap: down from (2.5, 8.5) to (6.5, 12.5), then up
// to (13.5, 3.5), with round caps and joins.
QIcon okGlyph() {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(0x00, 0x80, 0x00), 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawPolyline(QPolygonF({QPointF(2.5, 8.5), QPointF(6.5, 12.5), QPointF(13.5, 3.5)}));
  return QIcon(pixmap);
}

QIcon closeGlyph() {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  // Door frame, then the door standing open towards the viewer.
  p.setPen(QPen(QColor(0x40, 0x40, 0x40), 1));
  p.setBrush(QColor(0x20, 0x20, 0x20));
  // The frame spans x 4.5–13.5 and y 1.5–14.5, and its dark fill is the opening the door leaves.
  p.drawRect(QRectF(4.5, 1.5, 9, 13));
  // The door hinges on the frame's left edge. Its free edge at x 10.5 reaches down to 15.5, one
  // pixel below the frame's bottom, so it seems to swing out towards the viewer.
  QPainterPath door;
  door.moveTo(4.5, 1.5);
  door.lineTo(10.5, 3.5);
  door.lineTo(10.5, 15.5);
  door.lineTo(4.5, 14.5);
  door.closeSubpath();
  p.setBrush(QColor(0xC0, 0x80, 0x30));
  p.drawPath(door);
  p.setBrush(QColor(0xFF, 0xE0, 0x40));
  // The yellow knob, radius 0.9, on the door's face.
  p.drawEllipse(QPointF(9, 9), 0.9, 0.9);
  return QIcon(pixmap);
}

}  // namespace

QFont formFont() { return fontOf(formFamilies(), 11, false); }
QFont boldFormFont() { return fontOf(formFamilies(), 11, true); }
QFont arialFont(int pixelSize, bool bold) { return fontOf(arialFamilies(), pixelSize, bold); }

void setHelpContext(QWidget* widget, int context) {
  widget->setProperty(kHelpContextProperty, context);
}

int helpContextOf(const QWidget* widget) {
  // A valid but zero value counts as unset, so the search goes on to the parent. Example: a button
  // with context 3 on a panel with 3 in a form with 1 gives 3; a widget with no context anywhere
  // in its chain gives 0.
  for (const QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
    const QVariant value = w->property(kHelpContextProperty);
    if (value.isValid() && value.toInt() != 0) return value.toInt();
  }
  return 0;
}

GradientPanel::GradientPanel(QColor top, QColor middle, QColor bottom, QWidget* parent)
    : QWidget(parent), top_(top), middle_(middle), bottom_(bottom) {
  // paintEvent fills the whole rectangle, so Qt need not erase the background first.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void GradientPanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // The gradient runs vertically from y 0 to the current height: top colour at the top edge,
  // middle at half height, bottom colour at the bottom edge. It is rebuilt on each paint, so it
  // still spans the panel after a resize.
  QLinearGradient gradient(0, 0, 0, height());
  gradient.setColorAt(0.0, top_);
  gradient.setColorAt(0.5, middle_);
  gradient.setColorAt(1.0, bottom_);
  painter.fillRect(rect(), gradient);
}

QLabel* makeLabel(QWidget* parent, const char* objectName, const QRect& place,
                  const QString& text, const LabelStyle& style) {
  auto* label = new QLabel(parent);
  label->setObjectName(objectName);
  label->setGeometry(place);
  // The core's text may contain '<' or '&'; plain text shows them as they are.
  label->setTextFormat(Qt::PlainText);
  label->setText(text);
  label->setFont(style.font);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  label->setWordWrap(style.wordWrap);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, style.colour);
  label->setPalette(palette);
  // An opaque label shows the form's face colour behind its text, as on the
  // original forms, where only some labels were made transparent.
  label->setAutoFillBackground(!style.transparent);
  return label;
}

QPushButton* makeButton(QWidget* parent, const char* objectName, const QRect& place,
                        const QString& caption, Glyph glyph, int helpContext, bool bold) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(objectName);
  button->setGeometry(place);
  button->setFont(bold ? boldFormFont() : formFont());
  switch (glyph) {
    case Glyph::Ok: button->setIcon(okGlyph()); break;
    case Glyph::Close: button->setIcon(closeGlyph()); break;
    case Glyph::None: break;
  }
  // The button carries its own context, so F1 while it has focus finds this context before the
  // panel's.
  setHelpContext(button, helpContext);
  // Enter and keypad Enter press the focused button, as on Windows; Qt
  // does that by itself only for the buttons of a dialog.
  button->setAutoDefault(true);
  return button;
}

}  // namespace tvi::gui
