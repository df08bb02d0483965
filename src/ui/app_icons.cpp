/*
 * Paints every picture with QPainter into transparent pixmaps instead of loading files. AppIcon
 * draws the application icon once per size, in a 64-unit space scaled to each pixmap, so small
 * sizes are rendered rather than shrunk. ToolIcon paints one 32-pixel image through Paint, whose
 * switch picks the drawing for each ToolImage in unscaled 32-unit coordinates. The Draw helpers
 * are pieces shared between drawings, and each sets the pen and brush it uses.
 */
#include "ui/app_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace kesta::ui {
namespace {

const QColor kInk(0x33, 0x3d, 0x4a);
const QColor kPaper(0xfb, 0xfb, 0xf6);
const QColor kBlue(0x2a, 0x6f, 0xb8);
const QColor kGreen(0x2e, 0x8b, 0x57);
const QColor kAmber(0xe0, 0x9a, 0x1e);
const QColor kRed(0xc0, 0x39, 0x2b);

// A memory chip: a body with legs on both long sides.
void DrawChip(QPainter& p, const QRectF& body, const QColor& color) {
  p.setPen(QPen(kInk, 1.5));
  // Legs sit at the middles of four equal bands. A body 34 high gives a step of 8.5, so the legs
  // are 4.25, 12.75, 21.25 and 29.75 below its top, each reaching 4 units out from either side.
  const int legs = 4;
  const qreal step = body.height() / legs;
  for (int i = 0; i < legs; ++i) {
    const qreal y = body.top() + step * (i + 0.5);
    p.drawLine(QPointF(body.left() - 4, y), QPointF(body.left(), y));
    p.drawLine(QPointF(body.right(), y), QPointF(body.right() + 4, y));
  }
  p.setBrush(color);
  p.drawRoundedRect(body, 2, 2);
  p.setBrush(kPaper);
  p.drawEllipse(QPointF(body.left() + 4, body.top() + 4), 1.6, 1.6);
}

// A contact key (iButton): a round tablet on a fob.
void DrawKey(QPainter& p, const QPointF& centre, qreal radius) {
  p.setPen(QPen(kInk, 1.5));
  p.setBrush(QColor(0xb8, 0xbe, 0xc6));
  p.drawEllipse(centre, radius, radius);
  p.setBrush(QColor(0xe6, 0xe9, 0xed));
  // The inner disc, at 0.62 of the radius, is drawn over the outer one, leaving a ring of the
  // darker grey.
  p.drawEllipse(centre, radius * 0.62, radius * 0.62);
}

void DrawSheet(QPainter& p) {
  QPainterPath sheet;
  // The outline cuts the top-right corner from (20,3) to (26,9); the two lines after drawPath draw
  // the folded corner inside that cut.
  sheet.moveTo(7, 3);
  sheet.lineTo(20, 3);
  sheet.lineTo(26, 9);
  sheet.lineTo(26, 29);
  sheet.lineTo(7, 29);
  sheet.closeSubpath();
  p.setPen(QPen(kInk, 1.5));
  p.setBrush(kPaper);
  p.drawPath(sheet);
  p.drawLine(QPointF(20, 3), QPointF(20, 9));
  p.drawLine(QPointF(20, 9), QPointF(26, 9));
}

void DrawBadge(QPainter& p, const QString& text, const QColor& color) {
  p.setPen(Qt::NoPen);
  p.setBrush(color);
  // The bar covers y 17 to 30 across nearly the full 32-unit width, so it lies over the lower part
  // of whatever was drawn first. The text is centred in the same rectangle.
  p.drawRoundedRect(QRectF(2, 17, 28, 13), 3, 3);
  QFont font = p.font();
  font.setPixelSize(10);
  font.setBold(true);
  p.setFont(font);
  p.setPen(Qt::white);
  p.drawText(QRectF(2, 17, 28, 13), Qt::AlignCenter, text);
}

void Paint(QPainter& p, ToolImage image) {
  switch (image) {
    case ToolImage::New:
      DrawSheet(p);
      p.setPen(QPen(kGreen, 3));
      p.drawLine(QPointF(16, 14), QPointF(16, 24));
      p.drawLine(QPointF(11, 19), QPointF(21, 19));
      return;
    case ToolImage::Open: {
      p.setPen(QPen(kInk, 1.5));
      p.setBrush(kAmber.lighter(130));
      p.drawRect(QRectF(3, 8, 24, 19));
      p.setBrush(kAmber);
      QPainterPath flap;
      flap.moveTo(3, 27);
      flap.lineTo(8, 14);
      flap.lineTo(30, 14);
      flap.lineTo(27, 27);
      flap.closeSubpath();
      p.drawPath(flap);
      return;
    }
    case ToolImage::Save:
      p.setPen(QPen(kInk, 1.5));
      p.setBrush(kBlue);
      p.drawRoundedRect(QRectF(4, 4, 24, 24), 2, 2);
      p.setBrush(kPaper);
      p.drawRect(QRectF(9, 4, 14, 9));
      p.setBrush(QColor(0xdd, 0xe4, 0xee));
      p.drawRect(QRectF(8, 18, 16, 10));
      return;
    case ToolImage::ReaderTm:
      DrawKey(p, QPointF(16, 10), 8);
      DrawBadge(p, QStringLiteral("ТМ"), kGreen);
      return;
    case ToolImage::ReaderRfid:
      p.setPen(QPen(kInk, 1.5));
      p.setBrush(kPaper);
      p.drawRoundedRect(QRectF(5, 2, 22, 14), 2, 2);
      p.setPen(QPen(kBlue, 1.5));
      // Qt arc angles are in sixteenths of a degree, so the arc starts at 30° and sweeps 120°
      // counter-clockwise, over the card's upper middle.
      p.drawArc(QRectF(11, 5, 10, 8), 30 * 16, 120 * 16);
      DrawBadge(p, QStringLiteral("RF"), kBlue);
      return;
    case ToolImage::Port:
      p.setPen(QPen(kInk, 1.5));
      p.setBrush(QColor(0xcf, 0xd6, 0xde));
      p.drawRoundedRect(QRectF(4, 9, 24, 14), 3, 3);
      p.setBrush(kInk);
      for (int i = 0; i < 5; ++i) p.drawEllipse(QPointF(8.5 + i * 3.75, 14), 1.2, 1.2);
      // The lower row has one pin fewer and starts 1.9 units further right, about half the 3.75
      // pitch, so its pins fall between those above.
      for (int i = 0; i < 4; ++i) p.drawEllipse(QPointF(10.4 + i * 3.75, 18.5), 1.2, 1.2);
      return;
    case ToolImage::Exit:
      p.setPen(QPen(kInk, 1.5));
      p.setBrush(QColor(0x8b, 0x5a, 0x2b));
      p.drawRect(QRectF(6, 3, 15, 26));
      p.setPen(QPen(kRed, 3));
      p.drawLine(QPointF(14, 16), QPointF(29, 16));
      p.drawLine(QPointF(24, 11), QPointF(29, 16));
      p.drawLine(QPointF(24, 21), QPointF(29, 16));
      return;
    case ToolImage::FindKey:
      DrawKey(p, QPointF(11, 11), 7);
      p.setPen(QPen(kInk, 2.5));
      p.setBrush(QColor(0xdd, 0xe4, 0xee, 0xb0));
      p.drawEllipse(QPointF(19, 19), 7, 7);
      p.setPen(QPen(kInk, 4));
      p.drawLine(QPointF(24, 24), QPointF(30, 30));
      return;
  }
}

QPixmap Canvas(int size) {
  QPixmap pixmap(size, size);
  // A new QPixmap's content is undefined, so it is cleared to transparent before anything is
  // painted.
  pixmap.fill(Qt::transparent);
  return pixmap;
}

}  // namespace

QIcon AppIcon() {
  QIcon icon;
  for (int size : {16, 32, 48, 64, 128}) {
    QPixmap pixmap = Canvas(size);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Drawings use a 64-unit space, so a 16-pixel pixmap is scaled by 0.25 and a 128-pixel one by
    // 2.
    p.scale(size / 64.0, size / 64.0);
    p.setPen(Qt::NoPen);
    p.setBrush(kBlue);
    p.drawRoundedRect(QRectF(2, 2, 60, 60), 12, 12);
    DrawChip(p, QRectF(14, 10, 26, 34), QColor(0x2b, 0x2f, 0x36));
    QFont font = p.font();
    font.setPixelSize(9);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    // The label uses the chip body's rectangle, so PX is centred on the chip.
    p.drawText(QRectF(14, 10, 26, 34), Qt::AlignCenter, QStringLiteral("PX"));
    DrawKey(p, QPointF(46, 46), 11);
    icon.addPixmap(pixmap);
  }
  return icon;
}

QIcon ToolIcon(ToolImage image) {
  QPixmap pixmap = Canvas(32);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  Paint(p, image);
  // The painter is closed before the pixmap is copied into the icon.
  p.end();
  return QIcon(pixmap);
}

}  // namespace kesta::ui
