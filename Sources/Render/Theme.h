#pragma once

// The shared visual vocabulary: a warm near-black ink on white paper, a soft
// grey-brown for secondary lines, one handwriting typeface in seven text
// styles, two button looks and the "sketch" frame. Painting pieces take a
// QPainter so every screen and effect draws them the same way.

#include <QColor>
#include <QFont>
#include <QMarginsF>
#include <QPainterPath>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

class QPainter;

namespace Theme {

// Colours.
QColor bg();
QColor paper();
QColor ink();
QColor inkSoft();
// The colour a fraction `t` (0 to 1) of the way from `from` to `to`.
QColor mix(const QColor &from, const QColor &to, qreal t);
QColor rockBody();

// The handwriting font's family as registered ("Nanum Pen Script").
QString handwritingFamily();
// The family list every style uses: the handwriting font, then colour emoji
// so that sequences such as 😵‍💫 stay one glyph.
QStringList fontFamilies();

// Registers the handwriting font for this process: from the compiled-in
// resources, else from font/ in the source tree. Failures leave the default
// font. Safe to call more than once; font() calls it, so a process that never
// shows text never loads the font.
void registerFonts();
// Whether the handwriting font is available now.
bool hasHandwritingFont();

// A handwriting font at a size in layout points (one logical pixel each,
// whatever DPI the desktop reports) and a weight, with the emoji fallback.
QFont font(qreal pointSize, QFont::Weight weight);

// Text styles.
QFont title();           // 24, heavy
QFont primaryButton();   // 16, heavy
QFont secondaryButton(); // 12, bold
QFont sectionTitle();    // 14, bold
QFont caption();         // 12, medium
QFont placeholder();     // 14, medium
QFont chip();            // 12, medium

// A rounded rectangle with smooth ("continuous") corners, as QPainterPath.
QPainterPath continuousRoundedRect(const QRectF &rect, qreal radius);

// The sketch frame: `rect` filled with `fill` behind, outlined in ink on top
// with the stroke centred on the edge. Call paintSketchBackground before the
// content and paintSketchOutline after it; paintSketch does both around no
// content.
void paintSketchBackground(QPainter &painter, const QRectF &rect, qreal corner, const QColor &fill);
void paintSketchOutline(QPainter &painter, const QRectF &rect, qreal corner, qreal line);
void paintSketch(QPainter &painter, const QRectF &rect, qreal corner, const QColor &fill, qreal line);

// The primary button look: a capsule of ink, paper text centred, 14 pt above
// and below the label. Fills the given width.
qreal primaryButtonHeight();
void paintPrimaryButton(QPainter &painter, const QRectF &rect, const QString &label);
// The secondary button look: paper rounded rectangle (radius 18) outlined in
// ink, label padded 14 pt sideways and 12 pt vertically.
QSizeF secondaryButtonSize(const QString &label);
void paintSecondaryButton(QPainter &painter, const QRectF &rect, const QString &label);

} // namespace Theme
