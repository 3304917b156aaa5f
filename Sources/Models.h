#pragma once

// The value records every part of Tumbolt shares, and their one JSON form.
// Reading is strict: a missing key, a wrong JSON type or an unknown raw value
// makes the record unreadable (std::nullopt). Writing is compact and omits
// absent optionals.

#include "JsonWriter.h"

#include <QColor>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QUuid>

#include <compare>
#include <optional>

class QDateTime;

// A point in time, kept as seconds since 2001-01-01 00:00:00 UTC (the stored
// form) so that fractional seconds survive a write and a read unchanged.
struct Timestamp {
    double seconds = 0;

    static Timestamp now();
    static Timestamp fromDateTime(const QDateTime &dateTime);
    // Millisecond precision, rounded down so an instant never moves into the
    // next day or week.
    QDateTime toDateTime() const;
    // Whether a calendar date (years 1 to 9999) can hold this instant.
    bool isRepresentable() const;

    auto operator<=>(const Timestamp &) const = default;
};

struct DrawingPoint {
    double x = 0;
    double y = 0;

    void write(JsonWriter &json) const;
    static std::optional<DrawingPoint> fromJson(const QJsonValue &value);
    bool operator==(const DrawingPoint &) const = default;
};

struct DrawingStroke {
    QList<DrawingPoint> points;

    void write(JsonWriter &json) const;
    static std::optional<DrawingStroke> fromJson(const QJsonValue &value);
    bool operator==(const DrawingStroke &) const = default;
};

struct RockDrawing;

// A closed outline in unit coordinates of the square drawing pad: (0, 0) top
// left, (1, 1) bottom right; the last point joins the first.
struct CustomRockShape {
    QList<DrawingPoint> points;

    // The smoothed closed outline scaled into rect: quadratic curves through
    // the midpoints of neighbouring points. Empty below three points.
    QPainterPath path(const QRectF &rect) const;

    // Classifies a finished stroke of raw pad samples (in points) drawn on a
    // pad of the given size.
    static RockDrawing read(const QList<QPointF> &rawPoints, const QSizeF &padSize);
    // The box an outline with bounding box `box` is mapped onto so that the
    // face fits inside it, or nothing when no such box fits on the pad.
    static std::optional<QRectF> fitted(const QRectF &box);
    // The room the face needs, and the part of the pad an outline may use.
    static const QRectF &faceRoom();
    static QRectF drawableArea();

    void write(JsonWriter &json) const;
    static std::optional<CustomRockShape> fromJson(const QJsonValue &value);
    bool operator==(const CustomRockShape &) const = default;
};

struct RockDrawing {
    enum class Case { rock, tooSmall, tooTight };
    Case kind = Case::tooSmall;
    CustomRockShape shape; // meaningful only for Case::rock

    bool operator==(const RockDrawing &) const = default;
};

enum class TumboltCharacter { tomong };
enum class RockColor { original, black, red, orange, yellow, green, blue, pink };
enum class RockExpression { none, smile, scary };

// Raw values, all cases and the raw-value constructor of the enumerations.
template <class E>
const QList<E> &allCases();
template <>
const QList<TumboltCharacter> &allCases<TumboltCharacter>();
template <>
const QList<RockColor> &allCases<RockColor>();
template <>
const QList<RockExpression> &allCases<RockExpression>();

QString rawValue(TumboltCharacter value);
QString rawValue(RockColor value);
QString rawValue(RockExpression value);

template <class E>
std::optional<E> fromRawValue(QStringView raw)
{
    for (E value : allCases<E>()) {
        if (rawValue(value) == raw)
            return value;
    }
    return std::nullopt;
}

// The body colour of a rock colour (opaque sRGB).
QColor body(RockColor color);
// The name of the tinted bitmap; none for the untinted original.
std::optional<QString> assetName(RockColor color);

struct RockAppearance {
    TumboltCharacter character = TumboltCharacter::tomong;
    RockColor color = RockColor::original;
    RockExpression expression = RockExpression::none;
    std::optional<CustomRockShape> customShape;

    void write(JsonWriter &json) const;
    static std::optional<RockAppearance> fromJson(const QJsonValue &value);
    bool operator==(const RockAppearance &) const = default;
};

struct Wish {
    QUuid id;
    QString text;
    Timestamp createdAt;
    std::optional<QList<DrawingStroke>> drawingStrokes; // present only for a drawn wish
    double seed = 0;                                    // in [0, 1); drives the look
    std::optional<RockAppearance> rock;                 // absent in old documents

    static inline const QString drawingText = QStringLiteral("그림 소원");

    bool isTextWish() const { return !drawingStrokes.has_value(); }

    void write(JsonWriter &json) const;
    static std::optional<Wish> fromJson(const QJsonValue &value);
    bool operator==(const Wish &) const = default;
};

// The compact JSON text of one record.
template <class T>
QByteArray encodeJson(const T &record)
{
    QByteArray out;
    JsonWriter json(out);
    record.write(json);
    return out;
}

// UUIDs are written upper case in the canonical 8-4-4-4-12 form and read in
// either case; anything else (braces, missing digits) is not a UUID.
std::optional<QUuid> parseCanonicalUuid(const QString &text);
