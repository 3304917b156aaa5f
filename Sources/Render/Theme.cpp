/*
 * Supplies the app's fixed colours, its handwriting fonts and its shared painted shapes. Every
 * text style goes through font(), which first registers the bundled handwriting font once per
 * process, then sets the family list, a pixel size and a weight. The button and sketch painters
 * build on continuousRoundedRect with the ink and paper colours. Each of them saves and restores
 * the painter, so callers keep their own pen, brush and font.
 */
#include "Render/Theme.h"

#include "Models.h"

#include <QFile>

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QResource>
#include <cmath>

#include <algorithm>

QColor Theme::bg()
{
    return QColor(255, 255, 255);
}
QColor Theme::paper()
{
    return QColor(255, 255, 255);
}
QColor Theme::ink()
{
    return QColor(33, 29, 24);
}
QColor Theme::inkSoft()
{
    return QColor(156, 148, 136);
}
QColor Theme::rockBody()
{
    return body(RockColor::original);
}

QString Theme::handwritingFamily()
{
    return QStringLiteral("Nanum Pen Script");
}

QStringList Theme::fontFamilies()
{
    return {handwritingFamily(), QStringLiteral("Noto Color Emoji")};
}

void Theme::registerFonts()
{
    // The flag is set before any attempt, so a failed registration is never retried and the
    // default font remains.
    static bool attempted = false;
    if (attempted)
        return;
    attempted = true;
    // Uncompressed in the resources: the font is used in place in the
    // program's mapped image, not copied onto the heap (3.5 MB).
    const QResource resource(QStringLiteral(":/font/NanumPen.ttf"));
    // Only an uncompressed resource can be wrapped with fromRawData, which shares the resource's
    // bytes rather than copying them. A compressed one falls through to loading by path below.
    if (resource.isValid() && resource.compressionAlgorithm() == QResource::NoCompression) {
        const QByteArray data =
            QByteArray::fromRawData(reinterpret_cast<const char *>(resource.data()), qsizetype(resource.size()));
        if (QFontDatabase::addApplicationFontFromData(data) >= 0)
            return;
    }
    // The first candidate is the same resource loaded by path, which also works when it is
    // compressed. The second is the font folder of the directory named by TUMBOLT_SOURCE_DIR at
    // build time.
    const QString candidates[] = {
        QStringLiteral(":/font/NanumPen.ttf"),
        QStringLiteral(TUMBOLT_SOURCE_DIR "/font/NanumPen.ttf"),
    };
    for (const QString &path : candidates) {
        if (!QFile::exists(path))
            continue;
        if (QFontDatabase::addApplicationFont(path) >= 0)
            return;
    }
}

bool Theme::hasHandwritingFont()
{
    registerFonts();
    // Only the family name is checked among all known families, so a copy installed on the system
    // also counts.
    return QFontDatabase::families().contains(handwritingFamily());
}

QFont Theme::font(qreal pointSize, QFont::Weight weight)
{
    registerFonts();
    QFont f;
    f.setFamilies(fontFamilies());
    // Sizes are in layout points, one logical pixel each, whatever DPI the
    // desktop reports: the layouts are measured in the same units.
    f.setPixelSize(int(std::lround(pointSize)));
    f.setWeight(weight);
    return f;
}

QColor Theme::mix(const QColor &from, const QColor &to, qreal t)
{
    // t is clamped, so the result never goes past either colour: t = 2 returns `to`. Each channel,
    // alpha included, is interpolated separately.
    const float k = float(std::clamp(t, 0.0, 1.0));
    return QColor::fromRgbF(
        from.redF() + (to.redF() - from.redF()) * k, from.greenF() + (to.greenF() - from.greenF()) * k,
        from.blueF() + (to.blueF() - from.blueF()) * k, from.alphaF() + (to.alphaF() - from.alphaF()) * k);
}

QFont Theme::title()
{
    return font(24, QFont::ExtraBold);
}
QFont Theme::primaryButton()
{
    return font(16, QFont::ExtraBold);
}
QFont Theme::secondaryButton()
{
    return font(12, QFont::Bold);
}
QFont Theme::sectionTitle()
{
    return font(14, QFont::Bold);
}
QFont Theme::caption()
{
    return font(12, QFont::Medium);
}
QFont Theme::placeholder()
{
    return font(14, QFont::Medium);
}
QFont Theme::chip()
{
    return font(12, QFont::Medium);
}

QPainterPath Theme::continuousRoundedRect(const QRectF &rect, qreal radius)
{
    QPainterPath path;
    // The radius is capped at half the shorter side. Zero or negative falls back to a
    // square-cornered rectangle.
    const qreal r = std::min({radius, rect.width() / 2, rect.height() / 2});
    if (r <= 0) {
        path.addRect(rect);
        return path;
    }
    // Corners eased in over 1.28 × r with cubic curves: no sudden change of
    // curvature where the straight edge meets the arc.
    const qreal e = std::min(r * 1.28, std::min(rect.width(), rect.height()) / 2);
    // Control points sit 0.55 × e in from each corner's ends, close to the usual cubic
    // approximation of a quarter circle.
    const qreal k = e * 0.55;
    const qreal l = rect.left(), t = rect.top(), rr = rect.right(), b = rect.bottom();
    // The path starts just after the top-left corner and goes along the top, down the right, along
    // the bottom and up the left. Each corner is a cubic from the end of one edge to the start of
    // the next.
    path.moveTo(l + e, t);
    path.lineTo(rr - e, t);
    path.cubicTo(rr - e + k, t, rr, t + e - k, rr, t + e);
    path.lineTo(rr, b - e);
    path.cubicTo(rr, b - e + k, rr - e + k, b, rr - e, b);
    path.lineTo(l + e, b);
    path.cubicTo(l + e - k, b, l, b - e + k, l, b - e);
    path.lineTo(l, t + e);
    path.cubicTo(l, t + e - k, l + e - k, t, l + e, t);
    path.closeSubpath();
    return path;
}

void Theme::paintSketchBackground(QPainter &painter, const QRectF &rect, qreal corner, const QColor &fill)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawPath(continuousRoundedRect(rect, corner));
    painter.restore();
}

void Theme::paintSketchOutline(QPainter &painter, const QRectF &rect, qreal corner, qreal line)
{
    // A width of zero or less draws no outline, while paintSketch still paints the background.
    if (line <= 0)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(ink(), line, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(continuousRoundedRect(rect, corner));
    painter.restore();
}

void Theme::paintSketch(QPainter &painter, const QRectF &rect, qreal corner, const QColor &fill, qreal line)
{
    // The fill goes first, so the outline covers the fill's antialiased edge.
    paintSketchBackground(painter, rect, corner, fill);
    paintSketchOutline(painter, rect, corner, line);
}

qreal Theme::primaryButtonHeight()
{
    // The font's line height plus 14 above and 14 below the label.
    return QFontMetricsF(primaryButton()).height() + 28;
}

void Theme::paintPrimaryButton(QPainter &painter, const QRectF &rect, const QString &label)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ink());
    // A radius of half the height makes both ends semicircles, a capsule of any width.
    const qreal radius = rect.height() / 2;
    painter.drawRoundedRect(rect, radius, radius);
    painter.setFont(primaryButton());
    painter.setPen(paper());
    painter.drawText(rect, Qt::AlignCenter, label);
    painter.restore();
}

QSizeF Theme::secondaryButtonSize(const QString &label)
{
    const QFontMetricsF metrics(secondaryButton());
    // The text width plus 14 on each side, and the line height plus 12 above and below: a label 40
    // wide gives a width of 68.
    return {metrics.horizontalAdvance(label) + 28, metrics.height() + 24};
}

void Theme::paintSecondaryButton(QPainter &painter, const QRectF &rect, const QString &label)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The radius is fixed at 18, but continuousRoundedRect caps it at half the shorter side, so a
    // button under 36 high gets fully rounded ends.
    const QPainterPath shape = continuousRoundedRect(rect, 18);
    painter.setBrush(paper());
    QPen pen(ink(), 1.2);
    pen.setMiterLimit(10);
    painter.setPen(pen);
    painter.drawPath(shape);
    painter.setFont(secondaryButton());
    painter.setPen(ink());
    painter.drawText(rect, Qt::AlignCenter, label);
    painter.restore();
}
