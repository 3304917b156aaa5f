/*
 * Reads and writes the shared records as JSON, converts timestamps, and turns a pad stroke into a
 * rock outline. Each fromJson checks the JSON type of every required key and fails the whole
 * record when any nested record fails. Each write emits keys in a fixed order through JsonWriter
 * and skips absent optionals. CustomRockShape::read normalises a stroke to the unit pad, rejects
 * tiny outlines, and asks fitted() for a box that holds the face room inside the drawable area. It
 * then remaps a thinned set of points onto that box, and path() draws the stored points as a
 * smooth closed curve.
 */
#include "Models.h"

#include "Clock.h"

#include <QJsonArray>
#include <QTimeZone>

#include <algorithm>
#include <cmath>

namespace {

// 2001-01-01 00:00:00 UTC in Unix seconds.
constexpr qint64 referenceUnixSeconds = 978307200;

std::optional<double> number(const QJsonObject &o, QLatin1StringView key)
{
    const QJsonValue v = o.value(key);
    // Only a JSON number counts; a numeric string, null or a missing key all give nothing.
    if (!v.isDouble())
        return std::nullopt;
    return v.toDouble();
}

template <class T, class Read>
std::optional<QList<T>> readArray(const QJsonValue &value, Read read)
{
    // All or nothing: one unreadable element drops the whole array, while an empty JSON array
    // gives an empty list.
    if (!value.isArray())
        return std::nullopt;
    const QJsonArray array = value.toArray();
    QList<T> out;
    out.reserve(array.size());
    for (const QJsonValue &element : array) {
        auto item = read(element);
        if (!item)
            return std::nullopt;
        out.append(std::move(*item));
    }
    return out;
}

template <class T>
void writeArray(JsonWriter &json, QLatin1StringView key, const QList<T> &items)
{
    // Each item writes itself as one array element; an empty list still writes the key with [].
    json.key(key);
    json.beginArray();
    for (const T &item : items)
        item.write(json);
    json.endArray();
}

template <class E>
std::optional<E> enumValue(const QJsonObject &o, QLatin1StringView key)
{
    const QJsonValue v = o.value(key);
    // A non-string or a string matching no raw value exactly (case-sensitive) gives nothing.
    if (!v.isString())
        return std::nullopt;
    return fromRawValue<E>(v.toString());
}

bool isHex(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

} // namespace

// MARK: Timestamp

Timestamp Timestamp::now()
{
    return fromDateTime(Clock::now());
}

Timestamp Timestamp::fromDateTime(const QDateTime &dateTime)
{
    // Milliseconds since the Unix epoch become seconds and are shifted to the 2001 reference, e.g.
    // 978307201500 ms gives 978307201.5 − 978307200 = 1.5.
    return {double(dateTime.toMSecsSinceEpoch()) / 1000.0 - double(referenceUnixSeconds)};
}

QDateTime Timestamp::toDateTime() const
{
    // The floor moves a sub-millisecond remainder earlier even before 1970, where truncation would
    // move it later: 1.2345 s becomes Unix 978307201234.5 ms and then 978307201234.
    const double ms = std::floor((seconds + double(referenceUnixSeconds)) * 1000.0);
    return QDateTime::fromMSecsSinceEpoch(qint64(ms), Qt::UTC);
}

bool Timestamp::isRepresentable() const
{
    // The bounds are computed once, on first use, from the first and last day of the calendar's
    // range in Unix seconds, then shifted to the reference; NaN and infinities fail isfinite
    // first.
    static const double earliest = double(QDate(1, 1, 1).startOfDay(Qt::UTC).toSecsSinceEpoch() - referenceUnixSeconds);
    static const double latest =
        double(QDate(9999, 12, 31).endOfDay(Qt::UTC).toSecsSinceEpoch() - referenceUnixSeconds);
    return std::isfinite(seconds) && seconds >= earliest && seconds <= latest;
}

// MARK: UUID

std::optional<QUuid> parseCanonicalUuid(const QString &text)
{
    // Only the exact 36-character shape passes: hex digits of either case everywhere except dashes
    // at 8, 13, 18 and 23. QUuid::fromString then only converts.
    if (text.size() != 36)
        return std::nullopt;
    for (int i = 0; i < 36; ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? text[i] != u'-' : !isHex(text[i]))
            return std::nullopt;
    }
    return QUuid::fromString(text);
}

// MARK: Enumerations

template <>
const QList<TumboltCharacter> &allCases<TumboltCharacter>()
{
    // These lists are what fromRawValue searches, in this order, so a case absent here could be
    // written but never read back.
    static const QList<TumboltCharacter> cases{TumboltCharacter::tomong};
    return cases;
}

template <>
const QList<RockColor> &allCases<RockColor>()
{
    static const QList<RockColor> cases{RockColor::original, RockColor::black, RockColor::red,  RockColor::orange,
                                        RockColor::yellow,   RockColor::green, RockColor::blue, RockColor::pink};
    return cases;
}

template <>
const QList<RockExpression> &allCases<RockExpression>()
{
    static const QList<RockExpression> cases{RockExpression::none, RockExpression::smile, RockExpression::scary};
    return cases;
}

QString rawValue(TumboltCharacter)
{
    // The only case, so the parameter is unused.
    return QStringLiteral("tomong");
}

QString rawValue(RockColor value)
{
    switch (value) {
    case RockColor::original: return QStringLiteral("original");
    case RockColor::black: return QStringLiteral("black");
    case RockColor::red: return QStringLiteral("red");
    case RockColor::orange: return QStringLiteral("orange");
    case RockColor::yellow: return QStringLiteral("yellow");
    case RockColor::green: return QStringLiteral("green");
    case RockColor::blue: return QStringLiteral("blue");
    case RockColor::pink: return QStringLiteral("pink");
    }
    return {};
}

QString rawValue(RockExpression value)
{
    switch (value) {
    case RockExpression::none: return QStringLiteral("none");
    case RockExpression::smile: return QStringLiteral("smile");
    case RockExpression::scary: return QStringLiteral("scary");
    }
    return {};
}

QColor body(RockColor color)
{
    switch (color) {
    case RockColor::original: return QColor(207, 207, 207);
    case RockColor::black: return QColor(77, 77, 77);
    case RockColor::red: return QColor(255, 160, 168);
    case RockColor::orange: return QColor(249, 196, 143);
    case RockColor::yellow: return QColor(250, 236, 150);
    case RockColor::green: return QColor(185, 232, 172);
    case RockColor::blue: return QColor(174, 220, 247);
    case RockColor::pink: return QColor(251, 198, 216);
    }
    // A value outside the listed cases gives a default, invalid QColor.
    return {};
}

std::optional<QString> assetName(RockColor color)
{
    // Every colour but the original names its bitmap by its raw value, e.g. blue gives "blue".
    if (color == RockColor::original)
        return std::nullopt;
    return rawValue(color);
}

// MARK: Points and strokes

void DrawingPoint::write(JsonWriter &json) const
{
    json.beginObject();
    json.field(QLatin1String("x"), x);
    json.field(QLatin1String("y"), y);
    json.endObject();
}

std::optional<DrawingPoint> DrawingPoint::fromJson(const QJsonValue &value)
{
    // Both coordinates must be numbers; other keys are ignored.
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject o = value.toObject();
    const auto x = number(o, QLatin1String("x"));
    const auto y = number(o, QLatin1String("y"));
    if (!x || !y)
        return std::nullopt;
    return DrawingPoint{*x, *y};
}

void DrawingStroke::write(JsonWriter &json) const
{
    json.beginObject();
    writeArray(json, QLatin1String("points"), points);
    json.endObject();
}

std::optional<DrawingStroke> DrawingStroke::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    // A missing "points" key reads as undefined, which readArray rejects, so a stroke needs an
    // array, though it may be empty.
    auto points = readArray<DrawingPoint>(value.toObject().value(QLatin1String("points")), DrawingPoint::fromJson);
    if (!points)
        return std::nullopt;
    return DrawingStroke{std::move(*points)};
}

// MARK: CustomRockShape

void CustomRockShape::write(JsonWriter &json) const
{
    json.beginObject();
    writeArray(json, QLatin1String("points"), points);
    json.endObject();
}

std::optional<CustomRockShape> CustomRockShape::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    auto points = readArray<DrawingPoint>(value.toObject().value(QLatin1String("points")), DrawingPoint::fromJson);
    if (!points)
        return std::nullopt;
    return CustomRockShape{std::move(*points)};
}

QPainterPath CustomRockShape::path(const QRectF &rect) const
{
    // A hand closing a loop overshoots its start, so outlines often cross
    // themselves: non-zero winding keeps every circled region filled.
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    const qsizetype n = points.size();
    if (n < 3)
        return path;
    QList<QPointF> q;
    q.reserve(n);
    for (const DrawingPoint &p : points)
        q.append(QPointF(rect.left() + p.x * rect.width(), rect.top() + p.y * rect.height()));
    auto mid = [](QPointF a, QPointF b) { return (a + b) / 2.0; };
    // The curve starts halfway between the last and first points. Each segment uses a point as
    // control and ends halfway to the next, wrapping around. With A, B and C it runs from mid(C,A)
    // via A to mid(A,B), via B to mid(B,C), then via C back to mid(C,A).
    path.moveTo(mid(q[n - 1], q[0]));
    for (qsizetype i = 0; i < n; ++i)
        path.quadTo(q[i], mid(q[i], q[(i + 1) % n]));
    path.closeSubpath();
    return path;
}

const QRectF &CustomRockShape::faceRoom()
{
    // Padded by 0.03 on every side, the room spans x 0.165 to 0.789 and y 0.361 to 0.706, so it is
    // 0.624 wide and 0.345 tall.
    static const QRectF room = QRectF(0.195, 0.391, 0.564, 0.285).adjusted(-0.03, -0.03, 0.03, 0.03);
    return room;
}

QRectF CustomRockShape::drawableArea()
{
    // A 0.02 margin inside each edge of the unit pad, from 0.02 to 0.98.
    return QRectF(0.02, 0.02, 0.96, 0.96);
}

namespace {
// One axis of the fitting: where a box of `length` starts so that it covers
// [faceMin, faceMax], stays in [areaMin, areaMax] and moves as little as
// possible from its own centre.
double fittedOrigin(double mid, double length, double faceMin, double faceMax, double areaMin, double areaMax)
{
    // The start must lie at or before faceMin, leave the end at or after faceMax, and keep the box
    // in the area. When that range exists, the centred start is clamped into it; otherwise the box
    // is centred on the face room. Example: length 0.7, face 0.165 to 0.789 and area 0.02 to 0.98
    // give lo 0.089 and hi 0.165, so centre 0.5 yields start 0.15.
    const double lo = std::max(areaMin, faceMax - length);
    const double hi = std::min(faceMin, areaMax - length);
    if (lo <= hi)
        return std::min(std::max(mid - length / 2, lo), hi);
    return (faceMin + faceMax - length) / 2;
}
} // namespace

std::optional<QRectF> CustomRockShape::fitted(const QRectF &box)
{
    const QRectF &f = faceRoom();
    const QRectF a = drawableArea();
    // A box already covering the face room is returned unchanged, even when it reaches past the
    // drawable area.
    if (box.left() <= f.left() && box.top() <= f.top() && box.right() >= f.right() && box.bottom() >= f.bottom())
        return box;
    // needed is the smallest uniform scale making the box as wide and tall as the face room, and
    // allowed the largest that still fits the drawable area. If needed exceeds allowed, no scale
    // works.
    const double needed = std::max(f.width() / box.width(), f.height() / box.height());
    const double allowed = std::min(a.width() / box.width(), a.height() / box.height());
    if (needed > allowed)
        return std::nullopt;
    // The box is only enlarged or moved, never shrunk. A 0.3 by 0.3 box needs max(2.08, 1.15) =
    // 2.08 and may grow to 3.2, so it becomes 0.624 by 0.624.
    const double s = std::max(needed, 1.0);
    const double w = s * box.width();
    const double h = s * box.height();
    const double x = fittedOrigin(box.center().x(), w, f.left(), f.right(), a.left(), a.right());
    const double y = fittedOrigin(box.center().y(), h, f.top(), f.bottom(), a.top(), a.bottom());
    return QRectF(x, y, w, h);
}

RockDrawing CustomRockShape::read(const QList<QPointF> &rawPoints, const QSizeF &padSize)
{
    const qsizetype n = rawPoints.size();
    const double w = padSize.width();
    const double h = padSize.height();
    // Fewer than 8 samples, or a pad side that is zero, negative or NaN (the negated test catches
    // NaN), is too small.
    if (n < 8 || !(w > 0) || !(h > 0))
        return {RockDrawing::Case::tooSmall, {}};

    QList<QPointF> unit;
    unit.reserve(n);
    double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    for (const QPointF &p : rawPoints) {
        const QPointF u(p.x() / w, p.y() / h);
        unit.append(u);
        minX = std::min(minX, u.x());
        maxX = std::max(maxX, u.x());
        minY = std::min(minY, u.y());
        maxY = std::max(maxY, u.y());
    }
    const QRectF b(minX, minY, maxX - minX, maxY - minY);
    // The outline must span more than a tenth of the pad in both directions; the negated test also
    // rejects NaN.
    if (!(b.width() > 0.1) || !(b.height() > 0.1))
        return {RockDrawing::Case::tooSmall, {}};

    const std::optional<QRectF> target = fitted(b);
    if (!target)
        return {RockDrawing::Case::tooTight, {}};
    const QRectF &t = *target;

    // Below 100 samples all are kept; otherwise every (n/100)th, from the first. For example, 250
    // samples give step 2 and 125 points, and 1050 give step 10 and 105.
    const qsizetype step = n < 100 ? 1 : n / 100;
    CustomRockShape shape;
    shape.points.reserve(n / step + 1);
    for (qsizetype i = 0; i < n; i += step) {
        const QPointF &p = unit[i];
        // Each point keeps its relative position, mapped linearly from the stroke's bounding box
        // onto the target. fitted() scales uniformly, so proportions survive.
        shape.points.append({t.left() + (p.x() - b.left()) / b.width() * t.width(),
                             t.top() + (p.y() - b.top()) / b.height() * t.height()});
    }
    return {RockDrawing::Case::rock, std::move(shape)};
}

// MARK: RockAppearance

void RockAppearance::write(JsonWriter &json) const
{
    json.beginObject();
    // Enumerations are stored as their raw value strings; "customShape" appears only when set.
    json.field(QLatin1String("character"), rawValue(character));
    json.field(QLatin1String("color"), rawValue(color));
    json.field(QLatin1String("expression"), rawValue(expression));
    if (customShape) {
        json.key(QLatin1String("customShape"));
        customShape->write(json);
    }
    json.endObject();
}

std::optional<RockAppearance> RockAppearance::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject o = value.toObject();
    const auto character = enumValue<TumboltCharacter>(o, QLatin1String("character"));
    const auto color = enumValue<RockColor>(o, QLatin1String("color"));
    const auto expression = enumValue<RockExpression>(o, QLatin1String("expression"));
    if (!character || !color || !expression)
        return std::nullopt;
    RockAppearance appearance{*character, *color, *expression, std::nullopt};
    const auto shape = o.constFind(QLatin1String("customShape"));
    // An absent or null customShape both mean none, but a present value that fails to read rejects
    // the whole appearance.
    if (shape != o.constEnd() && !shape->isNull()) {
        appearance.customShape = CustomRockShape::fromJson(*shape);
        if (!appearance.customShape)
            return std::nullopt;
    }
    return appearance;
}

// MARK: Wish

void Wish::write(JsonWriter &json) const
{
    json.beginObject();
    // Keys come in the order id, text, createdAt, optional drawingStrokes, seed, then optional
    // rock. The id is written in upper case.
    json.field(QLatin1String("id"), id);
    json.field(QLatin1String("text"), text);
    json.field(QLatin1String("createdAt"), createdAt.seconds);
    if (drawingStrokes)
        writeArray(json, QLatin1String("drawingStrokes"), *drawingStrokes);
    json.field(QLatin1String("seed"), seed);
    if (rock) {
        json.key(QLatin1String("rock"));
        rock->write(json);
    }
    json.endObject();
}

std::optional<Wish> Wish::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject o = value.toObject();

    const QJsonValue idValue = o.value(QLatin1String("id"));
    const QJsonValue textValue = o.value(QLatin1String("text"));
    // Both must be JSON strings before the id's shape is checked.
    if (!idValue.isString() || !textValue.isString())
        return std::nullopt;
    const auto id = parseCanonicalUuid(idValue.toString());
    const auto createdAt = number(o, QLatin1String("createdAt"));
    const auto seed = number(o, QLatin1String("seed"));
    if (!id || !createdAt || !seed)
        return std::nullopt;
    // An instant no calendar can place would break every week computation.
    const Timestamp created{*createdAt};
    if (!created.isRepresentable())
        return std::nullopt;

    Wish wish{*id, textValue.toString(), created, std::nullopt, *seed, std::nullopt};
    const auto strokes = o.constFind(QLatin1String("drawingStrokes"));
    // As with customShape, absent or null means a text wish. An empty strokes array still makes a
    // drawing wish, since isTextWish only tests presence.
    if (strokes != o.constEnd() && !strokes->isNull()) {
        wish.drawingStrokes = readArray<DrawingStroke>(*strokes, DrawingStroke::fromJson);
        if (!wish.drawingStrokes)
            return std::nullopt;
    }
    const auto rock = o.constFind(QLatin1String("rock"));
    if (rock != o.constEnd() && !rock->isNull()) {
        wish.rock = RockAppearance::fromJson(*rock);
        if (!wish.rock)
            return std::nullopt;
    }
    return wish;
}
