// rock-art: draws the stock rock artwork (bodies, eyes, mouths, outline
// guide and the tinted rocks) as 512 x 512 PNGs.
//
//   rock-art [DIR]              write every image into DIR (default Assets/Tumbolts)
//   rock-art --check [DIR]      verify the images in DIR; exit code 1 on a failure
//   rock-art --sheet [DIR] OUT  write a contact sheet of the images in DIR to OUT
//   rock-art --icons DIR OUT    the application icon at the hicolor sizes, from
//                               DIR/tomong-all.png, as OUT/<N>x<N>/apps/tumbolt.png
//   rock-art --tray-icons OUT   the stock looks' tray icons from the compiled-in
//                               artwork, as OUT/<artwork>.png (Assets/TrayIcons)
//
// Everything is drawn with QPainter from fixed numbers; the output is the
// same on every run.

#include "Models.h"
#include "Render/RockAsset.h"

#include <QColor>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QList>
#include <QMap>
#include <QPainter>
#include <QPainterPath>
#include <QPointF>
#include <QRadialGradient>
#include <QRectF>
#include <QString>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

constexpr int kSide = 512;
constexpr double kPi = 3.14159265358979323846;

// Felt-pen line width shared with the app's custom outlines: 0.01640625 of the side.
constexpr double kLine = 0.01640625 * kSide;

const QColor kInk(33, 29, 24);
// The body is grey so that it can be tinted by its red channel; its outline is
// an ink-dark grey, so that it stays dark in every tint.
constexpr int kOutlineGrey = 30;
constexpr int kBodyGrey = 207;
constexpr int kShadeGrey = 176;
constexpr int kHighlightGrey = 236;
constexpr int kSpeckleGrey = 188;

// Where the face has to stay (unit coordinates of the square).
const QRectF kFaceBox(0.195, 0.391, 0.564, 0.285);

QColor grey(int value, int alpha = 255)
{
    return QColor(value, value, value, alpha);
}

QPointF px(double ux, double uy)
{
    return QPointF(ux * kSide, uy * kSide);
}

QImage blankImage()
{
    QImage image(kSide, kSide, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// Small fixed pseudo-random sequence (xorshift32).
class Noise {
public:
    explicit Noise(std::uint32_t seed)
        : m_state(seed)
    {
    }
    // Uniform in [-1, 1].
    double next()
    {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        return (m_state / 4294967295.0) * 2.0 - 1.0;
    }

private:
    std::uint32_t m_state;
};

// A smooth closed curve through the given points (uniform Catmull-Rom as cubics).
QPainterPath closedCurve(const std::vector<QPointF> &points)
{
    QPainterPath path;
    const int n = int(points.size());
    if (n < 3)
        return path;
    path.moveTo(points[0]);
    for (int i = 0; i < n; ++i) {
        const QPointF p0 = points[(i - 1 + n) % n];
        const QPointF p1 = points[i];
        const QPointF p2 = points[(i + 1) % n];
        const QPointF p3 = points[(i + 2) % n];
        path.cubicTo(p1 + (p2 - p0) / 6.0, p2 - (p3 - p1) / 6.0, p2);
    }
    path.closeSubpath();
    return path;
}

// The pebble: a soft stone, wider than tall, flatter underneath, slightly
// higher on the left shoulder, with gentle lumps. The points run clockwise
// from the left side; the small fixed jitter keeps it from looking machined.
QPainterPath rockPath()
{
    static const double base[][2] = {
        {0.070, 0.545}, {0.088, 0.405}, {0.150, 0.283}, {0.255, 0.190}, {0.395, 0.156}, {0.545, 0.152},
        {0.690, 0.175}, {0.808, 0.232}, {0.886, 0.335}, {0.921, 0.470}, {0.912, 0.610}, {0.868, 0.738},
        {0.762, 0.835}, {0.612, 0.882}, {0.448, 0.890}, {0.296, 0.870}, {0.170, 0.808}, {0.096, 0.695},
    };
    Noise noise(0x70c0ffeeu);
    std::vector<QPointF> points;
    const QPointF centre(0.50, 0.52);
    for (const auto &p : base) {
        QPointF u(p[0], p[1]);
        // Push each point a little along its direction from the centre.
        const QPointF d = u - centre;
        const double len = std::hypot(d.x(), d.y());
        u += d / len * (0.006 * noise.next());
        points.push_back(px(u.x(), u.y()));
    }
    return closedCurve(points);
}

// Separable box blur of a premultiplied image, `passes` times (approaches a Gaussian).
void blur(QImage &image, int radius, int passes)
{
    const int w = image.width();
    const int h = image.height();
    std::vector<std::uint32_t> line(std::max(w, h));
    for (int pass = 0; pass < passes; ++pass) {
        for (int dir = 0; dir < 2; ++dir) {
            const int count = dir == 0 ? h : w; // lines
            const int len = dir == 0 ? w : h;   // pixels per line
            for (int l = 0; l < count; ++l) {
                auto at = [&](int i) -> QRgb & {
                    return dir == 0 ? reinterpret_cast<QRgb *>(image.scanLine(l))[i]
                                    : reinterpret_cast<QRgb *>(image.scanLine(i))[l];
                };
                for (int i = 0; i < len; ++i)
                    line[i] = at(i);
                long sum[4] = {0, 0, 0, 0};
                auto add = [&](int i, int sign) {
                    if (i < 0 || i >= len)
                        return;
                    const QRgb c = line[i];
                    sum[0] += sign * qAlpha(c);
                    sum[1] += sign * qRed(c);
                    sum[2] += sign * qGreen(c);
                    sum[3] += sign * qBlue(c);
                };
                for (int i = -radius; i <= radius; ++i)
                    add(i, 1);
                const int size = 2 * radius + 1;
                for (int i = 0; i < len; ++i) {
                    auto avg = [&](long s) { return int((s + size / 2) / size); };
                    at(i) = qRgba(avg(sum[1]), avg(sum[2]), avg(sum[3]), avg(sum[0]));
                    add(i - radius, -1);
                    add(i + radius + 1, 1);
                }
            }
        }
    }
}

// Keeps `layer` only where `path` covers (antialiased).
void maskTo(QImage &layer, const QPainterPath &path)
{
    QPainter p(&layer);
    p.setRenderHint(QPainter::Antialiasing);
    p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    p.fillPath(path, Qt::black);
}

void drawLayer(QImage &target, const QImage &layer)
{
    QPainter p(&target);
    p.drawImage(0, 0, layer);
}

QPen inkPen(const QColor &color, double width)
{
    QPen pen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    pen.setMiterLimit(10);
    return pen;
}

// The grey rock without a face.
QImage drawBody()
{
    const QPainterPath rock = rockPath();
    QImage image = blankImage();
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillPath(rock, grey(kBodyGrey));
    }

    // Shade: a soft crescent along the bottom, where the stone turns away.
    {
        QImage layer = blankImage();
        {
            QPainter p(&layer);
            p.setRenderHint(QPainter::Antialiasing);
            QTransform lift;
            lift.translate(0.5 * kSide, 0.52 * kSide);
            lift.scale(1.02, 1.0);
            lift.translate(-0.5 * kSide, -0.52 * kSide);
            lift.translate(-0.018 * kSide, -0.075 * kSide);
            const QPainterPath crescent = rock.subtracted(lift.map(rock));
            p.fillPath(crescent, grey(kShadeGrey));
        }
        blur(layer, 5, 3);
        maskTo(layer, rock);
        drawLayer(image, layer);
    }

    // Highlight: a soft light patch on the upper-left shoulder...
    {
        QImage layer = blankImage();
        {
            QPainter p(&layer);
            p.setRenderHint(QPainter::Antialiasing);
            p.translate(px(0.265, 0.285));
            p.rotate(-30);
            p.setPen(Qt::NoPen);
            p.setBrush(grey(kHighlightGrey - 14));
            p.drawEllipse(QPointF(0, 0), 0.090 * kSide, 0.050 * kSide);
        }
        blur(layer, 7, 3);
        maskTo(layer, rock);
        drawLayer(image, layer);
    }
    // ...and a short shine stroke following the top-left contour.
    {
        QImage layer = blankImage();
        {
            QPainter p(&layer);
            p.setRenderHint(QPainter::Antialiasing);
            QPainterPath shine;
            shine.moveTo(px(0.160, 0.420));
            shine.cubicTo(px(0.170, 0.340), px(0.215, 0.275), px(0.285, 0.235));
            p.setPen(inkPen(grey(kHighlightGrey), 0.022 * kSide));
            p.drawPath(shine);
            p.setPen(Qt::NoPen);
            p.setBrush(grey(kHighlightGrey));
            p.drawEllipse(px(0.345, 0.212), 0.012 * kSide, 0.012 * kSide);
        }
        blur(layer, 1, 1);
        drawLayer(image, layer);
    }

    // A few speckles, away from the face.
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        static const double spots[][3] = {
            {0.790, 0.300, 0.0085}, {0.835, 0.345, 0.0055}, {0.760, 0.255, 0.0045},
            {0.215, 0.745, 0.0070}, {0.265, 0.780, 0.0045}, {0.850, 0.560, 0.0050},
        };
        Noise noise(0x5eedu);
        for (const auto &s : spots) {
            p.setBrush(grey(kSpeckleGrey + int(6 * noise.next())));
            const double r = s[2] * kSide;
            p.drawEllipse(px(s[0], s[1]), r * (1.0 + 0.15 * noise.next()), r);
        }
    }

    // The felt-pen outline.
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(inkPen(grey(kOutlineGrey), kLine));
        p.setBrush(Qt::NoBrush);
        p.drawPath(rock);
    }
    return image;
}

// Two dark ovals, each with a white catch-light.
QImage drawEyes()
{
    QImage image = blankImage();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const double rx = 0.040 * kSide;
    const double ry = 0.053 * kSide;
    for (const double cx : {0.360, 0.600}) {
        const QPointF c = px(cx, 0.500);
        p.setBrush(kInk);
        p.drawEllipse(c, rx, ry);
        p.setBrush(Qt::white);
        p.drawEllipse(c + QPointF(-0.35 * rx, -0.40 * ry), 0.30 * rx, 0.30 * rx);
        p.drawEllipse(c + QPointF(0.38 * rx, 0.42 * ry), 0.13 * rx, 0.13 * rx);
    }
    return image;
}

QImage drawSmile()
{
    QImage image = blankImage();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath smile;
    smile.moveTo(px(0.428, 0.604));
    smile.cubicTo(px(0.448, 0.652), px(0.512, 0.652), px(0.532, 0.604));
    p.setPen(inkPen(kInk, 0.022 * kSide));
    p.drawPath(smile);
    return image;
}

// A small open mouth with trembling lips: a zigzag band, filled dark and
// ringed in ink (drawn as a wide ink stroke with a narrower dark stroke inside).
QImage drawScary()
{
    QImage image = blankImage();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const double left = 0.422, right = 0.538, mid = 0.628, amp = 0.012;
    const int segments = 4;
    QPainterPath zigzag;
    for (int i = 0; i <= segments; ++i) {
        const QPointF q = px(left + (right - left) * i / segments, mid + (i % 2 ? -amp : amp));
        if (i == 0)
            zigzag.moveTo(q);
        else
            zigzag.lineTo(q);
    }
    const double outer = 0.047 * kSide;
    const double ring = 0.012 * kSide;
    p.setPen(inkPen(kInk, outer));
    p.drawPath(zigzag);
    p.setPen(inkPen(QColor(112, 60, 56), outer - 2 * ring));
    p.drawPath(zigzag);
    return image;
}

// The guide for the drawing pad: the pebble's silhouette as an even dashed line.
QImage drawLineGuide()
{
    const QPainterPath rock = rockPath();
    QImage image = blankImage();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen = inkPen(kInk, kLine);
    // Dash and gap in pen widths (round caps add half a width to each dash end);
    // stretched so that a whole number of dashes goes round the closed path.
    const double dash = 1.9, gap = 2.6;
    const double period = (dash + gap) * kLine;
    const double count = std::max(1.0, std::round(rock.length() / period));
    const double stretch = rock.length() / (count * period);
    pen.setDashPattern({dash * stretch, gap * stretch});
    p.setPen(pen);
    p.drawPath(rock);
    return image;
}

QImage composed(const QImage &below, const QImage &above)
{
    QImage result = below.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter p(&result);
    p.drawImage(0, 0, above.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    return result;
}

// The app's own pixel operations, so the art is checked and tinted exactly
// as the app will treat it.
std::optional<QRgb> dominantColor(const QImage &source)
{
    const auto bitmap = RockAsset::rgbaBitmap(source);
    const auto colour = bitmap ? RockAsset::fillColor(*bitmap) : std::nullopt;
    return colour ? std::optional<QRgb>(colour->rgb() & 0xffffffu) : std::nullopt;
}

std::optional<QImage> recolored(const QImage &source, const QColor &target)
{
    return RockAsset::recolored(source, target);
}

struct Art {
    QString name;
    QImage image;
};

QList<Art> drawAll()
{
    const QImage bodyImage = drawBody();
    const QImage eyes = drawEyes();
    QList<Art> art = {
        {"tomong-all", composed(bodyImage, eyes)}, {"tomong-body", bodyImage}, {"tomong-eye", eyes},
        {"tomong-v2-line", drawLineGuide()},       {"smile", drawSmile()},     {"scary", drawScary()},
    };
    for (const RockColor color : allCases<RockColor>()) {
        const auto name = assetName(color);
        if (!name)
            continue;
        const auto tinted = recolored(bodyImage, body(color));
        if (!tinted) {
            std::fprintf(stderr, "rock-art: cannot tint the body for %s\n", qPrintable(*name));
            continue;
        }
        art.append({*name, composed(*tinted, eyes)});
    }
    return art;
}

int writeAll(const QString &dir)
{
    if (!QDir().mkpath(dir)) {
        std::fprintf(stderr, "rock-art: cannot create %s\n", qPrintable(dir));
        return 1;
    }
    for (const Art &a : drawAll()) {
        const QString path = QDir(dir).filePath(a.name + ".png");
        // Straight (non-premultiplied) RGBA in the file.
        if (!a.image.convertToFormat(QImage::Format_ARGB32).save(path, "PNG")) {
            std::fprintf(stderr, "rock-art: cannot write %s\n", qPrintable(path));
            return 1;
        }
        std::printf("wrote %s\n", qPrintable(path));
    }
    return 0;
}

// ---- checking ---------------------------------------------------------------

// Bounds of the pixels with alpha 11 or more, in unit coordinates.
std::optional<QRectF> visibleBounds(const QImage &source)
{
    const auto r = RockAsset::visibleRect(source);
    if (!r)
        return std::nullopt;
    const double w = source.width(), h = source.height();
    return QRectF(r->x() / w, r->y() / h, r->width() / w, r->height() / h);
}

QString rgbText(QRgb c)
{
    return QStringLiteral("%1,%2,%3").arg(qRed(c)).arg(qGreen(c)).arg(qBlue(c));
}

QString rectText(const QRectF &r)
{
    return QStringLiteral("x %1-%2, y %3-%4")
        .arg(r.left(), 0, 'f', 3)
        .arg(r.right(), 0, 'f', 3)
        .arg(r.top(), 0, 'f', 3)
        .arg(r.bottom(), 0, 'f', 3);
}

bool inside(const QRectF &inner, const QRectF &outer)
{
    constexpr double eps = 1e-9;
    return inner.left() >= outer.left() - eps && inner.right() <= outer.right() + eps
        && inner.top() >= outer.top() - eps && inner.bottom() <= outer.bottom() + eps;
}

// Counts of visited, opaque and dominant pixels over the 4-step grid.
QString dominanceText(const QImage &source, QRgb dominant)
{
    const QImage image = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QMap<QRgb, int> counts;
    int opaque = 0;
    for (int y = 0; y < image.height(); y += 4) {
        const QRgb *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); x += 4) {
            if (qAlpha(row[x]) == 255) {
                ++opaque;
                counts[row[x] & 0xffffffu] += 1;
            }
        }
    }
    int runnerUp = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.key() != (dominant & 0xffffffu))
            runnerUp = std::max(runnerUp, it.value());
    }
    return QStringLiteral("%1 of %2 opaque samples, next colour %3")
        .arg(counts.value(dominant & 0xffffffu))
        .arg(opaque)
        .arg(runnerUp);
}

int check(const QString &dir)
{
    int failures = 0;
    int passes = 0;
    auto fail = [&](const QString &what) {
        std::printf("FAIL %s\n", qPrintable(what));
        ++failures;
    };
    auto pass = [&](const QString &what) {
        std::printf("ok   %s\n", qPrintable(what));
        ++passes;
    };

    QMap<QString, QImage> images;
    QStringList names = {"tomong-all", "tomong-body", "tomong-eye", "tomong-v2-line", "smile", "scary"};
    for (const RockColor color : allCases<RockColor>()) {
        if (const auto name = assetName(color))
            names.append(*name);
    }
    for (const QString &name : names) {
        QImage image(QDir(dir).filePath(name + ".png"));
        if (image.isNull()) {
            fail(name + ": does not load");
            continue;
        }
        if (image.size() != QSize(kSide, kSide) || !image.hasAlphaChannel())
            fail(name
                 + QStringLiteral(": %1 x %2, alpha %3, expected %4 x %4 with alpha")
                       .arg(image.width())
                       .arg(image.height())
                       .arg(image.hasAlphaChannel())
                       .arg(kSide));
        // Every corner is transparent: one framing, transparent ground.
        const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
        for (const QPoint corner :
             {QPoint(0, 0), QPoint(kSide - 1, 0), QPoint(0, kSide - 1), QPoint(kSide - 1, kSide - 1)}) {
            if (qAlpha(argb.pixel(corner)) != 0) {
                fail(name + ": corner not transparent");
                break;
            }
        }
        images.insert(name, image);
    }

    // Dominant colours.
    auto expectDominant = [&](const QString &name, QColor expected) {
        if (!images.contains(name))
            return;
        const auto got = dominantColor(images[name]);
        const QRgb want = expected.rgb();
        if (!got)
            fail(name + ": no opaque pixel");
        else if ((*got & 0xffffffu) != (want & 0xffffffu))
            fail(name + ": dominant " + rgbText(*got) + ", expected " + rgbText(want));
        else
            pass(name + ": dominant " + rgbText(*got) + " (" + dominanceText(images[name], *got) + ")");
    };
    expectDominant("tomong-all", body(RockColor::original));
    expectDominant("tomong-body", body(RockColor::original));
    for (const RockColor color : allCases<RockColor>()) {
        if (const auto name = assetName(color))
            expectDominant(*name, body(color));
    }

    // The body is grey everywhere.
    if (images.contains("tomong-body")) {
        const QImage b = images["tomong-body"].convertToFormat(QImage::Format_ARGB32);
        int coloured = 0;
        int darkest = 255;
        for (int y = 0; y < b.height(); ++y) {
            for (int x = 0; x < b.width(); ++x) {
                const QRgb c = b.pixel(x, y);
                if (qAlpha(c) == 0)
                    continue;
                if (qRed(c) != qGreen(c) || qRed(c) != qBlue(c))
                    ++coloured;
                if (qAlpha(c) == 255)
                    darkest = std::min(darkest, qRed(c));
            }
        }
        if (coloured)
            fail(QStringLiteral("tomong-body: %1 pixels are not grey").arg(coloured));
        else
            pass(QStringLiteral("tomong-body: grey everywhere (darkest opaque grey %1)").arg(darkest));
    }

    // Face: eyes and mouths inside the face box.
    for (const QString &name : {QStringLiteral("tomong-eye"), QStringLiteral("smile"), QStringLiteral("scary")}) {
        if (!images.contains(name))
            continue;
        const auto bounds = visibleBounds(images[name]);
        if (!bounds)
            fail(name + ": empty");
        else if (!inside(*bounds, kFaceBox))
            fail(name + ": visible " + rectText(*bounds) + " leaves " + rectText(kFaceBox));
        else
            pass(name + ": visible " + rectText(*bounds) + " inside " + rectText(kFaceBox));
    }

    // The stone's framing, and the face lying on the stone's flat area.
    for (const QString &name : {QStringLiteral("tomong-body"), QStringLiteral("tomong-v2-line")}) {
        if (const auto bounds = images.contains(name) ? visibleBounds(images[name]) : std::nullopt)
            std::printf("info %s: visible %s\n", qPrintable(name), qPrintable(rectText(*bounds)));
    }
    if (images.contains("tomong-body")) {
        const QImage b = images["tomong-body"].convertToFormat(QImage::Format_ARGB32);
        // The whole grown face room lies on opaque stone (so an outline guide
        // traced around it, and the stock rock, both hold the face).
        const QRectF room = kFaceBox.adjusted(-0.03, -0.03, 0.03, 0.03);
        int holes = 0;
        for (int y = int(room.top() * kSide); y <= int(room.bottom() * kSide); ++y)
            for (int x = int(room.left() * kSide); x <= int(room.right() * kSide); ++x)
                if (qAlpha(b.pixel(x, y)) != 255)
                    ++holes;
        if (holes)
            fail(QStringLiteral("tomong-body: %1 pixels of the face room are not opaque stone").arg(holes));
        else
            pass("tomong-body: the face room " + rectText(room) + " is all opaque stone");
    }

    // tomong-all is body + eyes; each tint is the recoloured body + eyes.
    if (images.contains("tomong-body") && images.contains("tomong-eye")) {
        const QImage b = images["tomong-body"];
        const QImage e = images["tomong-eye"];
        auto maxDiff = [](const QImage &x, const QImage &y) {
            const QImage a = x.convertToFormat(QImage::Format_ARGB32);
            const QImage c = y.convertToFormat(QImage::Format_ARGB32);
            int worst = 0;
            for (int j = 0; j < a.height(); ++j)
                for (int i = 0; i < a.width(); ++i) {
                    const QRgb p = a.pixel(i, j), q = c.pixel(i, j);
                    if (qAlpha(p) == 0 && qAlpha(q) == 0)
                        continue;
                    worst = std::max({worst, std::abs(qAlpha(p) - qAlpha(q)), std::abs(qRed(p) - qRed(q)),
                                      std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
                }
            return worst;
        };
        auto compare = [&](const QString &name, const QImage &expected) {
            if (!images.contains(name))
                return;
            const int d = maxDiff(images[name], expected);
            // PNG stores straight colour; faint edge pixels lose a little precision.
            if (d > 3)
                fail(name + QStringLiteral(": differs from body + eyes by up to %1").arg(d));
            else
                pass(name + QStringLiteral(": matches its body + eyes (max channel difference %1)").arg(d));
        };
        compare("tomong-all", composed(b, e));
        for (const RockColor color : allCases<RockColor>()) {
            const auto name = assetName(color);
            if (!name)
                continue;
            if (const auto tinted = recolored(b, body(color)))
                compare(*name, composed(*tinted, e));
            else
                fail(*name + ": body cannot be tinted");
        }
    }

    // The guide is only ink on transparency.
    if (images.contains("tomong-v2-line")) {
        const QImage g = images["tomong-v2-line"].convertToFormat(QImage::Format_ARGB32);
        int other = 0, lit = 0;
        for (int y = 0; y < g.height(); ++y)
            for (int x = 0; x < g.width(); ++x) {
                const QRgb c = g.pixel(x, y);
                // Faint edge pixels lose colour precision in straight-alpha PNG.
                if (qAlpha(c) < 64)
                    continue;
                ++lit;
                const int tolerance = 1 + 128 / qAlpha(c);
                if (std::abs(qRed(c) - kInk.red()) > tolerance || std::abs(qGreen(c) - kInk.green()) > tolerance
                    || std::abs(qBlue(c) - kInk.blue()) > tolerance)
                    ++other;
            }
        if (other)
            fail(QStringLiteral("tomong-v2-line: %1 of %2 pixels are not ink").arg(other).arg(lit));
        else
            pass(QStringLiteral("tomong-v2-line: %1 visible pixels, all ink").arg(lit));
    }

    std::printf("%d passed, %d failed\n", passes, failures);
    return failures == 0 ? 0 : 1;
}

// ---- contact sheet -----------------------------------------------------------

// A white-filled, black-ringed copy of a mouth, as shown on black rocks.
QImage outlinedMouth(const QImage &mouth)
{
    return RockAsset::outlined(mouth, Qt::white, Qt::black);
}

QImage scaledTo(const QImage &image, int side)
{
    return image.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

// The tray icon the app makes from an image, `side` pixels square.
QImage menuIcon(const QImage &image, int side)
{
    QImage icon = RockAsset::makeMenuBarIcon(image, side / 22.0);
    icon.setDevicePixelRatio(1);
    return icon;
}

int sheet(const QString &dir, const QString &out)
{
    auto load = [&](const QString &name) {
        QImage image(QDir(dir).filePath(name + ".png"));
        return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    };
    const QImage body0 = load("tomong-body");
    const QImage eyes = load("tomong-eye");
    const QImage smile = load("smile");
    const QImage scary = load("scary");

    QImage canvas(1500, 1700, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::white);
    QPainter p(&canvas);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);

    // Row 1: the plain images at 180 px, on a light checker to show transparency.
    const QStringList plain = {"tomong-all", "tomong-body", "tomong-eye", "tomong-v2-line", "smile", "scary"};
    for (int i = 0; i < plain.size(); ++i) {
        const QRect cell(10 + i * 190, 10, 180, 180);
        for (int y = 0; y < 180; y += 12)
            for (int x = 0; x < 180; x += 12)
                p.fillRect(cell.x() + x, cell.y() + y, 12, 12,
                           ((x + y) / 12) % 2 ? QColor(236, 236, 236) : QColor(250, 250, 250));
        p.drawImage(cell.topLeft(), scaledTo(load(plain[i]), 180));
        p.setPen(QColor(200, 0, 0));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(cell.x() + kFaceBox.x() * 180, cell.y() + kFaceBox.y() * 180, kFaceBox.width() * 180,
                          kFaceBox.height() * 180));
    }

    // Rows 2-4: every colour with no mouth / smile / scary, at 120 px.
    QList<std::pair<RockColor, QImage>> rocks;
    for (const RockColor color : allCases<RockColor>()) {
        const auto name = assetName(color);
        rocks.append({color, name ? load(*name) : load("tomong-all")});
    }
    for (int row = 0; row < 3; ++row) {
        for (int i = 0; i < rocks.size(); ++i) {
            QImage rock = rocks[i].second;
            if (row > 0) {
                const QImage mouth = row == 1 ? smile : scary;
                rock = composed(rock, rocks[i].first == RockColor::black ? outlinedMouth(mouth) : mouth);
            }
            p.drawImage(10 + i * 130, 200 + row * 130, scaledTo(rock, 120));
            // Small sizes: 76 px and 22 px (menu-bar style) beside each other, further right.
            if (row == 1 || row == 2) {
                p.drawImage(1060 + (i % 4) * 100, 200 + (row - 1) * 200 + (i / 4) * 100, scaledTo(rock, 76));
            }
            p.drawImage(10 + i * 40, 600 + row * 30, menuIcon(rock, 22));
            p.drawImage(400 + i * 70, 600 + row * 70, menuIcon(rock, 44));
        }
    }

    // Full-size crops of the face, to judge the mouths.
    {
        const QRect crop(int(0.15 * kSide), int(0.35 * kSide), int(0.70 * kSide), int(0.40 * kSide));
        p.drawImage(10, 1440, composed(rocks[7].second, smile).copy(crop));
        p.drawImage(380, 1440, composed(rocks[1].second, outlinedMouth(scary)).copy(crop));
        p.drawImage(750, 1440, composed(rocks[3].second, scary).copy(crop));
        p.drawImage(1120, 1440, composed(rocks[1].second, outlinedMouth(smile)).copy(crop));
    }

    // Custom outlines: a few hand-made loops, filled, stroked in ink, with eyes and mouth.
    auto customRock = [&](const std::vector<QPointF> &unitPoints, RockColor color, RockExpression expr, int side) {
        QImage img(side, side, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        QPainter q(&img);
        q.setRenderHint(QPainter::Antialiasing);
        std::vector<QPointF> pts;
        for (const QPointF &u : unitPoints)
            pts.push_back(u * side);
        QPainterPath path = closedCurve(pts);
        q.fillPath(path, body(color));
        q.setPen(inkPen(kInk, 0.01640625 * side));
        q.drawPath(path);
        q.setRenderHint(QPainter::SmoothPixmapTransform);
        q.drawImage(QRect(0, 0, side, side), eyes);
        if (expr != RockExpression::none) {
            const QImage m = expr == RockExpression::smile ? smile : scary;
            q.drawImage(QRect(0, 0, side, side), color == RockColor::black ? outlinedMouth(m) : m);
        }
        return img;
    };
    // The tightest outline the app allows: exactly the grown face room, as a rounded box.
    const std::vector<QPointF> tight = {{0.165, 0.45}, {0.20, 0.361}, {0.48, 0.361}, {0.75, 0.361}, {0.789, 0.45},
                                        {0.789, 0.62}, {0.75, 0.706}, {0.48, 0.706}, {0.20, 0.706}, {0.165, 0.62}};
    const std::vector<QPointF> tall = {{0.15, 0.30}, {0.30, 0.12}, {0.55, 0.10}, {0.78, 0.20}, {0.84, 0.45},
                                       {0.82, 0.75}, {0.62, 0.88}, {0.35, 0.86}, {0.17, 0.70}};
    const std::vector<QPointF> blob = {{0.08, 0.50}, {0.18, 0.25}, {0.45, 0.22}, {0.70, 0.28}, {0.92, 0.40},
                                       {0.90, 0.70}, {0.65, 0.80}, {0.40, 0.76}, {0.15, 0.74}};
    int cx = 10;
    for (const auto &[pts, color, expr] : {std::tuple{tight, RockColor::original, RockExpression::smile},
                                           std::tuple{tall, RockColor::pink, RockExpression::scary},
                                           std::tuple{blob, RockColor::blue, RockExpression::smile},
                                           std::tuple{blob, RockColor::black, RockExpression::scary}}) {
        p.drawImage(cx, 1000, customRock(pts, color, expr, 160));
        p.drawImage(cx, 1170, customRock(pts, color, expr, 76));
        p.drawImage(cx + 90, 1170, menuIcon(customRock(pts, color, expr, 88), 22));
        cx += 170;
    }

    // The drawing pad: a 224 px pad, the guide tinted soft grey at 30 %, eyes on top.
    {
        const QRect pad(720, 1000, 224, 224);
        p.setPen(QPen(QColor(156, 148, 136, 90), 1));
        p.setBrush(Qt::white);
        p.drawRoundedRect(pad, 28, 28);
        // Invert, then luminance to alpha, then tint.
        QImage guide = load("tomong-v2-line").convertToFormat(QImage::Format_ARGB32);
        QImage mask(guide.size(), QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < guide.height(); ++y)
            for (int x = 0; x < guide.width(); ++x) {
                const QRgb c = guide.pixel(x, y);
                const double a = qAlpha(c) / 255.0;
                const double lum =
                    (0.2126 * (255 - qRed(c)) + 0.7152 * (255 - qGreen(c)) + 0.0722 * (255 - qBlue(c))) / 255.0 * a;
                const QColor tint(156, 148, 136);
                const int alpha = int(std::lround(lum * 0.3 * 255));
                mask.setPixel(x, y, qPremultiply(qRgba(tint.red(), tint.green(), tint.blue(), alpha)));
            }
        p.drawImage(pad, mask);
        p.drawImage(pad, eyes);
        // The same pad with the stock rock on it, for comparison.
        const QRect pad2(960, 1000, 224, 224);
        p.setPen(QPen(QColor(156, 148, 136, 90), 1));
        p.setBrush(Qt::white);
        p.drawRoundedRect(pad2, 28, 28);
        p.drawImage(pad2, composed(rocks[0].second, smile));
        // And on a dark background, to see the edges.
        p.fillRect(QRect(1200, 1000, 290, 290), QColor(40, 44, 52));
        p.drawImage(QRect(1210, 1010, 130, 130), composed(rocks[4].second, smile));
        p.drawImage(QRect(1350, 1010, 130, 130), composed(rocks[1].second, outlinedMouth(scary)));
        p.drawImage(QRect(1210, 1150, 130, 130), composed(rocks[0].second, scary));
        p.drawImage(QRect(1350, 1150, 130, 130), composed(rocks[7].second, smile));
    }
    p.end();
    if (!canvas.save(out)) {
        std::fprintf(stderr, "rock-art: cannot write %s\n", qPrintable(out));
        return 1;
    }
    std::printf("wrote %s\n", qPrintable(out));
    return 0;
}

// The rock with its face, trimmed to what it draws and centred on a square
// with a little air, then scaled down by area averaging to each size.
int writeIcons(const QString &dir, const QString &out)
{
    const QImage art = QImage(dir + QStringLiteral("/tomong-all.png")).convertToFormat(QImage::Format_ARGB32);
    if (art.isNull()) {
        std::fprintf(stderr, "rock-art: cannot read %s/tomong-all.png\n", qPrintable(dir));
        return 1;
    }
    int left = art.width(), top = art.height(), right = -1, bottom = -1;
    for (int y = 0; y < art.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(art.constScanLine(y));
        for (int x = 0; x < art.width(); ++x) {
            if (qAlpha(line[x]) > 8) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    if (right < 0) {
        std::fprintf(stderr, "rock-art: tomong-all.png is empty\n");
        return 1;
    }
    const QRect drawn(QPoint(left, top), QPoint(right, bottom));
    const int side = int(std::ceil(std::max(drawn.width(), drawn.height()) * 1.06));
    QImage square(side, side, QImage::Format_ARGB32_Premultiplied);
    square.fill(Qt::transparent);
    {
        QPainter painter(&square);
        painter.drawImage(QPoint((side - drawn.width()) / 2, (side - drawn.height()) / 2), art, drawn);
    }
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256, 512}) {
        const QString folder = QStringLiteral("%1/%2x%2/apps").arg(out).arg(size);
        QDir().mkpath(folder);
        const QImage icon = square.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        if (!icon.save(folder + QStringLiteral("/tumbolt.png"))) {
            std::fprintf(stderr, "rock-art: cannot write %s\n", qPrintable(folder));
            return 1;
        }
    }
    return 0;
}

int writeTrayIcons(const QString &out)
{
    if (!QDir().mkpath(out)) {
        std::fprintf(stderr, "rock-art: cannot create %s\n", qPrintable(out));
        return 1;
    }
    for (const QString &name : RockAsset::menuBarIconArtwork()) {
        const std::optional<QImage> art = RockAsset::cached(name);
        const QString file = out + QStringLiteral("/") + name + QStringLiteral(".png");
        if (!art || !RockAsset::makeMenuBarIcon(*art, 2.0).save(file)) {
            std::fprintf(stderr, "rock-art: cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (!args.isEmpty() && args.first() == "--check")
        return check(args.size() > 1 ? args[1] : QStringLiteral("Assets/Tumbolts"));
    if (!args.isEmpty() && args.first() == "--sheet") {
        if (args.size() < 3) {
            std::fprintf(stderr, "usage: rock-art --sheet DIR OUT.png\n");
            return 2;
        }
        return sheet(args[1], args[2]);
    }
    if (!args.isEmpty() && args.first() == "--icons") {
        if (args.size() < 3) {
            std::fprintf(stderr, "usage: rock-art --icons DIR OUT\n");
            return 2;
        }
        return writeIcons(args[1], args[2]);
    }
    if (!args.isEmpty() && args.first() == "--tray-icons")
        return writeTrayIcons(args.size() > 1 ? args[1] : QStringLiteral("Assets/TrayIcons"));
    return writeAll(args.isEmpty() ? QStringLiteral("Assets/Tumbolts") : args.first());
}
