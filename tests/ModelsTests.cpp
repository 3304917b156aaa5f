/*
 * Checks the wish and rock records: exact JSON round trips, strict rejection of malformed input,
 * UUID case handling, the raw values of the enumerations and how timestamps map to calendar days.
 * It also checks how a custom rock outline becomes a closed QPainterPath, and how
 * CustomRockShape::read sorts a drawn loop on the 224-point pad into too small, too tight or rock.
 * When a loop is accepted, read moves or grows it over the face room and resamples long strokes.
 */
#include "Models.h"

#include "SampleOutline.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

// Encodes a record, then parses it back into a QJsonObject so tests can look at its keys and
// values.
template <class T>
QJsonObject written(const T &record)
{
    return QJsonDocument::fromJson(encodeJson(record)).object();
}

QJsonObject parse(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

// Every optional field is set: a fractional timestamp and a long seed test exact double round
// trips, and the second stroke has no points at all.
Wish drawnWish()
{
    CustomRockShape shape{{{0.1, 0.2}, {0.9, 0.25}, {0.5, 0.95}}};
    return Wish{QUuid::fromString(QStringLiteral("6f1d0e2a-3b4c-4d5e-8f60-718293a4b5c6")),
                Wish::drawingText,
                Timestamp{786297600.123456},
                QList<DrawingStroke>{{{{1.5, 2.25}, {3, 4}}}, {{}}},
                0.4242424242424242,
                RockAppearance{TumboltCharacter::tomong, RockColor::pink, RockExpression::scary, shape}};
}

TEST(WishJson, RoundTripKeepsEveryFieldExactly)
{
    const Wish wish = drawnWish();
    const QByteArray bytes = encodeJson(wish);
    // The encoder must write compact JSON, with no spaces after separators, no newlines and no
    // null members.
    EXPECT_FALSE(bytes.contains(": "));
    EXPECT_FALSE(bytes.contains(", "));
    EXPECT_FALSE(bytes.contains('\n'));
    EXPECT_FALSE(bytes.contains("null"));
    EXPECT_TRUE(bytes.contains("\"id\":\"6F1D0E2A-3B4C-4D5E-8F60-718293A4B5C6\""));

    const auto back = Wish::fromJson(QJsonDocument::fromJson(bytes).object());
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, wish);
    EXPECT_EQ(back->createdAt.seconds, 786297600.123456);
    // A wish with strokes present does not count as a text wish.
    EXPECT_FALSE(back->isTextWish());
}

TEST(WishJson, TextWishOmitsAbsentOptionals)
{
    const auto wish =
        Wish::fromJson(parse(R"({"id":"6f1d0e2a-3b4c-4d5e-8f60-718293a4b5c6","text":"hi","createdAt":0,"seed":0.5})"));
    ASSERT_TRUE(wish);
    EXPECT_TRUE(wish->isTextWish());
    EXPECT_FALSE(wish->rock);
    // QJsonObject returns its keys sorted, so this shows that exactly these four members are
    // written and no optional one.
    EXPECT_EQ(written(*wish).keys(), (QStringList{"createdAt", "id", "seed", "text"}));
    // A whole number is written without a fraction, and createdAt is not the last member the
    // encoder writes.
    EXPECT_TRUE(encodeJson(*wish).contains("\"createdAt\":0,"));
}

TEST(WishJson, NullOptionalsReadAsAbsent)
{
    const auto wish = Wish::fromJson(parse(
        R"({"id":"6F1D0E2A-3B4C-4D5E-8F60-718293A4B5C6","text":"t","createdAt":1,"seed":0.1,"rock":null,"drawingStrokes":null})"));
    ASSERT_TRUE(wish);
    EXPECT_TRUE(wish->isTextWish());
    EXPECT_FALSE(wish->rock);
}

struct UnreadableWish {
    const char *name;
    const char *json;
};

// Each case must make Wish::fromJson return nothing; missing required keys, wrong types,
// impossible dates, non-canonical UUIDs, unknown enumeration values and incomplete nested objects
// all count.
class WishJsonRejects : public ::testing::TestWithParam<UnreadableWish> { };

TEST_P(WishJsonRejects, Record)
{
    EXPECT_FALSE(Wish::fromJson(parse(GetParam().json))) << GetParam().json;
}

// Adjacent string literals join at compile time, so each case can put the same canonical id in
// front of its own remaining members.
#define VALID_ID "\"id\":\"6F1D0E2A-3B4C-4D5E-8F60-718293A4B5C6\""
INSTANTIATE_TEST_SUITE_P(
    Strict, WishJsonRejects,
    ::testing::Values(
        UnreadableWish{"noId", R"({"text":"t","createdAt":1,"seed":0.1})"},
        UnreadableWish{"noText", "{" VALID_ID R"(,"createdAt":1,"seed":0.1})"},
        UnreadableWish{"noCreatedAt", "{" VALID_ID R"(,"text":"t","seed":0.1})"},
        UnreadableWish{"noSeed", "{" VALID_ID R"(,"text":"t","createdAt":1})"},
        UnreadableWish{"textNumber", "{" VALID_ID R"(,"text":5,"createdAt":1,"seed":0.1})"},
        UnreadableWish{"createdAtString", "{" VALID_ID R"(,"text":"t","createdAt":"1","seed":0.1})"},
        UnreadableWish{"createdAtBeyondCalendar", "{" VALID_ID R"(,"text":"t","createdAt":1e300,"seed":0.1})"},
        UnreadableWish{"createdAtBeforeYearOne", "{" VALID_ID R"(,"text":"t","createdAt":-1e12,"seed":0.1})"},
        UnreadableWish{"uuidBraces",
                       R"({"id":"{6F1D0E2A-3B4C-4D5E-8F60-718293A4B5C6}","text":"t","createdAt":1,"seed":0.1})"},
        UnreadableWish{"uuidShort",
                       R"({"id":"6F1D0E2A-3B4C-4D5E-8F60-718293A4B5C","text":"t","createdAt":1,"seed":0.1})"},
        UnreadableWish{"uuidNotHex",
                       R"({"id":"6F1D0E2A-3B4C-4D5E-8F60-718293A4B5CG","text":"t","createdAt":1,"seed":0.1})"},
        UnreadableWish{"uuidNoDashes",
                       R"({"id":"6F1D0E2A3B4C4D5E8F60718293A4B5C6XXXX","text":"t","createdAt":1,"seed":0.1})"},
        UnreadableWish{
            "unknownColour",
            "{" VALID_ID
            R"(,"text":"t","createdAt":1,"seed":0.1,"rock":{"character":"tomong","color":"purple","expression":"none"}})"},
        UnreadableWish{
            "unknownCharacter",
            "{" VALID_ID
            R"(,"text":"t","createdAt":1,"seed":0.1,"rock":{"character":"dolly","color":"red","expression":"none"}})"},
        UnreadableWish{"rockMissingExpression",
                       "{" VALID_ID
                       R"(,"text":"t","createdAt":1,"seed":0.1,"rock":{"character":"tomong","color":"red"}})"},
        UnreadableWish{"strokePointMissingY",
                       "{" VALID_ID R"(,"text":"t","createdAt":1,"seed":0.1,"drawingStrokes":[{"points":[{"x":1}]}]})"},
        UnreadableWish{"strokesNotArray", "{" VALID_ID R"(,"text":"t","createdAt":1,"seed":0.1,"drawingStrokes":{}})"},
        UnreadableWish{
            "shapeWithoutPoints",
            "{" VALID_ID
            R"(,"text":"t","createdAt":1,"seed":0.1,"rock":{"character":"tomong","color":"red","expression":"none","customShape":{}}})"}),
    [](const auto &info) { return std::string(info.param.name); });

// Parsing accepts either letter case, but encoding always writes upper case. Forty-four bytes is
// the opening brace, "id":" (seven bytes in all), the 36-character UUID and its closing quote.
TEST(WishJson, UuidReadsEitherCaseAndWritesUpper)
{
    const auto lower = parseCanonicalUuid(QStringLiteral("6f1d0e2a-3b4c-4d5e-8f60-718293a4b5c6"));
    const auto upper = parseCanonicalUuid(QStringLiteral("6F1D0E2A-3B4C-4D5E-8F60-718293A4B5C6"));
    ASSERT_TRUE(lower && upper);
    EXPECT_EQ(*lower, *upper);
    EXPECT_EQ(encodeJson(Wish{*lower, {}, {}, std::nullopt, 0, std::nullopt}).left(44),
              QByteArray(R"({"id":"6F1D0E2A-3B4C-4D5E-8F60-718293A4B5C6")"));
}

// Equality is exact: changing one coordinate by 1e-7 already makes two wishes differ.
TEST(WishEquality, ComparesEveryField)
{
    const Wish a = drawnWish();
    Wish otherSeed = a;
    otherSeed.seed = 0.5;
    Wish otherId = a;
    otherId.id = QUuid::createUuid();
    Wish noRock = a;
    noRock.rock.reset();
    Wish movedPoint = a;
    (*movedPoint.drawingStrokes)[0].points[0].x = 1.5000001;
    EXPECT_EQ(a, drawnWish());
    EXPECT_NE(a, otherSeed);
    EXPECT_NE(a, otherId);
    EXPECT_NE(a, noRock);
    EXPECT_NE(a, movedPoint);
}

// A rock without customShape reads as having none and writes no such key.
TEST(RockAppearanceJson, CustomShapeIsOptional)
{
    const auto plain = RockAppearance::fromJson(parse(R"({"character":"tomong","color":"blue","expression":"smile"})"));
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->customShape);
    EXPECT_FALSE(written(*plain).contains(QStringLiteral("customShape")));
    EXPECT_EQ(plain->color, RockColor::blue);
    EXPECT_EQ(plain->expression, RockExpression::smile);
}

// allCases lists the values in declaration order, fromRawValue is case-sensitive and rejects an
// empty string, and the original colour has no asset name.
TEST(Enumerations, RawValuesCasesAndAssets)
{
    QStringList colours;
    for (RockColor c : allCases<RockColor>())
        colours << rawValue(c);
    EXPECT_EQ(colours, (QStringList{"original", "black", "red", "orange", "yellow", "green", "blue", "pink"}));
    QStringList expressions;
    for (RockExpression e : allCases<RockExpression>())
        expressions << rawValue(e);
    EXPECT_EQ(expressions, (QStringList{"none", "smile", "scary"}));
    EXPECT_EQ(allCases<TumboltCharacter>().size(), 1);
    EXPECT_EQ(rawValue(TumboltCharacter::tomong), QStringLiteral("tomong"));

    EXPECT_EQ(fromRawValue<RockColor>(u"pink"), RockColor::pink);
    EXPECT_FALSE(fromRawValue<RockColor>(u"Pink"));
    EXPECT_FALSE(fromRawValue<RockExpression>(u""));
    EXPECT_FALSE(assetName(RockColor::original));
    EXPECT_EQ(assetName(RockColor::pink), QStringLiteral("pink"));
    EXPECT_EQ(body(RockColor::original), QColor(207, 207, 207));
    EXPECT_EQ(body(RockColor::blue), QColor(174, 220, 247));
}

// Timestamp seconds count from the reference instant. A negative fraction must round down to the
// previous day, not toward zero to the reference day.
TEST(Timestamp, ReferenceDateIsZeroAndDayBoundariesRoundDown)
{
    const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    EXPECT_EQ(Timestamp::fromDateTime(reference).seconds, 0.0);
    EXPECT_EQ(Timestamp{0}.toDateTime(), reference);
    // A hair before midnight must stay on the earlier day.
    EXPECT_EQ(Timestamp{-0.0004}.toDateTime().date(), QDate(2000, 12, 31));
}

// MARK: Outline path

TEST(CustomRockShapePath, FewerThanThreePointsIsEmpty)
{
    // Fewer than three points cannot enclose an area, so the path stays empty.
    const CustomRockShape twoPoints{{{0, 0}, {1, 1}}};
    EXPECT_TRUE(twoPoints.path(QRectF(0, 0, 100, 100)).isEmpty());
}

TEST(CustomRockShapePath, TriangleIsClosedCurveThroughMidpoints)
{
    // Mapped into the rectangle, the corners are (110,20), (210,120) and (10,120). The path starts
    // at the midpoint of the last and first corners, (60,70), and passes through (160,70) and
    // (110,120). Because the curve cuts the corners, (209,119) lies outside.
    const CustomRockShape triangle{{{0.5, 0}, {1, 1}, {0, 1}}};
    const QRectF rect(10, 20, 200, 100);
    const QPainterPath path = triangle.path(rect);
    ASSERT_FALSE(path.isEmpty());
    // Starts at the midpoint of the last and first points, and closes there.
    EXPECT_EQ(path.elementAt(0), QPointF(60, 70));
    const QPointF end = path.elementAt(path.elementCount() - 1);
    EXPECT_NEAR(end.x(), 60, 1e-9);
    EXPECT_NEAR(end.y(), 70, 1e-9);
    // Passes through the other midpoints, inside the rectangle, never through
    // the corners themselves.
    for (QPointF mid : {QPointF(160, 70), QPointF(110, 120)}) {
        bool found = false;
        for (int i = 0; i < path.elementCount(); ++i)
            found |= QPointF(path.elementAt(i)) == mid;
        EXPECT_TRUE(found);
    }
    EXPECT_TRUE((rect.contains(path.boundingRect())));
    EXPECT_FALSE(path.contains(QPointF(209, 119)));
    EXPECT_TRUE(path.contains(rect.center() + QPointF(0, 10)));
}

// With winding fill, a region circled twice counts as inside; under odd-even fill it would be a
// hole.
TEST(CustomRockShapePath, RegionsCircledTwiceAreInside)
{
    const QPainterPath path = twiceRoundOutline().path(QRectF(0, 0, 200, 200));
    EXPECT_EQ(path.fillRule(), Qt::WindingFill);
    // The centre is inside both turns; a point between the turns, once.
    for (QPointF inside : {QPointF(100, 104), QPointF(100, 150), QPointF(40, 104)})
        EXPECT_TRUE(path.contains(inside)) << inside.x() << ',' << inside.y();
    EXPECT_FALSE(path.contains(QPointF(2, 2)));
}

// MARK: Outline classification

QList<QPointF> loop(QPointF centre, double rx, double ry, int count)
{
    QList<QPointF> points;
    for (int i = 0; i < count; ++i) {
        const double a = 2 * std::numbers::pi * i / count;
        points.append(centre + QPointF(rx * std::cos(a), ry * std::sin(a)));
    }
    return points;
}

void expectRect(const QRectF &actual, const QRectF &expected)
{
    EXPECT_NEAR(actual.x(), expected.x(), 1e-9);
    EXPECT_NEAR(actual.y(), expected.y(), 1e-9);
    EXPECT_NEAR(actual.width(), expected.width(), 1e-9);
    EXPECT_NEAR(actual.height(), expected.height(), 1e-9);
}

// Bounding box of the normalised points; the ±1e9 starting values give way to the first point.
QRectF bounds(const CustomRockShape &shape)
{
    double minX = 1e9, minY = 1e9, maxX = -1e9, maxY = -1e9;
    for (const DrawingPoint &p : shape.points) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    return QRectF(minX, minY, maxX - minX, maxY - minY);
}

// Size of the drawing pad in points; read divides by it, so its outputs are fractions of the pad.
const QSizeF pad(224, 224);

TEST(OutlineClassification, FaceRoomAndDrawableArea)
{
    expectRect(CustomRockShape::faceRoom(), QRectF(0.165, 0.361, 0.624, 0.345));
    expectRect(CustomRockShape::drawableArea(), QRectF(0.02, 0.02, 0.96, 0.96));
}

// Eight samples are the fewest accepted. A pad with zero width or negative height classifies any
// loop as too small.
TEST(OutlineClassification, TooFewSamplesOrNoPad)
{
    const QList<QPointF> seven = loop({112, 112}, 90, 90, 7);
    const QList<QPointF> eight = loop({112, 112}, 90, 90, 8);
    EXPECT_EQ(CustomRockShape::read(seven, pad).kind, RockDrawing::Case::tooSmall);
    EXPECT_EQ(CustomRockShape::read(eight, pad).kind, RockDrawing::Case::rock);
    EXPECT_EQ(CustomRockShape::read(eight, QSizeF(0, 224)).kind, RockDrawing::Case::tooSmall);
    EXPECT_EQ(CustomRockShape::read(eight, QSizeF(224, -1)).kind, RockDrawing::Case::tooSmall);
}

// The points alternate between x 0 and 1, so the box is exactly 1/10 of the pad wide. Exactly one
// tenth is still too small, so the limit excludes the boundary.
TEST(OutlineClassification, BoxExactlyOneTenthWideIsTooSmall)
{
    QList<QPointF> points;
    for (int i = 0; i < 10; ++i)
        points.append(QPointF(i % 2 ? 1.0 : 0.0, i)); // 0.1 of a 10-pt pad wide, 0.9 tall
    EXPECT_EQ(CustomRockShape::read(points, QSizeF(10, 10)).kind, RockDrawing::Case::tooSmall);
}

TEST(OutlineClassification, BoxAroundTheFaceKeepsPlaceAndSize)
{
    // Reaches into the 6-pt margin: still kept as drawn.
    const QList<QPointF> points = loop({112, 112}, 106, 100, 60);
    const RockDrawing drawing = CustomRockShape::read(points, pad);
    ASSERT_EQ(drawing.kind, RockDrawing::Case::rock);
    ASSERT_EQ(drawing.shape.points.size(), 60);
    for (int i = 0; i < 60; ++i) {
        EXPECT_NEAR(drawing.shape.points[i].x, points[i].x() / 224, 1e-12);
        EXPECT_NEAR(drawing.shape.points[i].y, points[i].y() / 224, 1e-12);
    }
}

TEST(OutlineClassification, SmallCornerLoopGrowsAndMovesOverTheFace)
{
    // A 0.15 × 0.15 loop in the top-left corner.
    const QList<QPointF> points = loop(QPointF(0.095, 0.095) * 224, 0.075 * 224, 0.075 * 224, 40);
    const RockDrawing drawing = CustomRockShape::read(points, pad);
    ASSERT_EQ(drawing.kind, RockDrawing::Case::rock);
    expectRect(bounds(drawing.shape), QRectF(0.165, 0.082, 0.624, 0.624));
    const auto direct = CustomRockShape::fitted(QRectF(0.02, 0.02, 0.15, 0.15));
    ASSERT_TRUE(direct);
    expectRect(*direct, QRectF(0.165, 0.082, 0.624, 0.624));
}

TEST(OutlineClassification, NarrowOrFlatLoopsAreTooTight)
{
    const QList<QPointF> tall = loop({112, 112}, 0.1 * 224, 0.25 * 224, 40);  // 0.2 × 0.5
    const QList<QPointF> flat = loop({112, 112}, 0.45 * 224, 0.15 * 224, 40); // 0.9 × 0.3
    EXPECT_EQ(CustomRockShape::read(tall, pad).kind, RockDrawing::Case::tooTight);
    EXPECT_EQ(CustomRockShape::read(flat, pad).kind, RockDrawing::Case::tooTight);
    EXPECT_FALSE(CustomRockShape::fitted(QRectF(0.4, 0.2, 0.2, 0.5)));
}

TEST(OutlineClassification, FittingNeverShrinksAndCentresWhenWiderThanThePad)
{
    // Already large enough but off to the side: moved just far enough, not
    // scaled.
    const auto moved = CustomRockShape::fitted(QRectF(0.3, 0.3, 0.7, 0.5));
    ASSERT_TRUE(moved);
    expectRect(*moved, QRectF(0.165, 0.3, 0.7, 0.5));
    // Wider than the drawable area: centred on the face room sideways.
    const auto wide = CustomRockShape::fitted(QRectF(0.0, 0.3, 1.0, 0.4));
    ASSERT_TRUE(wide);
    expectRect(*wide, QRectF(-0.023, 0.306, 1.0, 0.4));
}

TEST(OutlineClassification, ResamplingSteps)
{
    struct Case {
        int samples;
        qsizetype kept;
    };
    // Below 200 samples every point is kept. From 200 to 299 about every second point is kept (299
    // gives 150). From 300 on, the cases expect 100.
    for (const Case c : {Case{8, 8}, Case{99, 99}, Case{199, 199}, Case{200, 100}, Case{250, 125}, Case{299, 150},
                         Case{300, 100}, Case{1000, 100}}) {
        const RockDrawing drawing = CustomRockShape::read(loop({112, 112}, 100, 100, c.samples), pad);
        ASSERT_EQ(drawing.kind, RockDrawing::Case::rock) << c.samples;
        EXPECT_EQ(drawing.shape.points.size(), c.kept) << c.samples;
    }
}

} // namespace
