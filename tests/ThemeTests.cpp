/*
 * Checks the shared look: fixed colours, each text style's pixel size, weight and family list,
 * which font actually sets Korean text and a colour emoji sequence, how the sketch frame paints
 * corners and outline, and button sizing. Fonts are registered once per suite, and the glyph-run
 * helper lays text out so each run reports the real font chosen, fallback included.
 */
#include "Render/Theme.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <QTextLayout>

#include "QtTestApplication.h"

#include <gtest/gtest.h>

namespace {

class ThemeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Widgets come first because font registration and the font database queries below need
        // the application object to exist.
        QtTestApplication::ensureWidgets();
        Theme::registerFonts();
    }

    // The glyph runs a text is set in with a style.
    static QList<QGlyphRun> runs(const QString &text, const QFont &font)
    {
        // One line with no width limit holds the whole text, so every glyph run of the string is
        // returned, each with the raw font picked for it.
        QTextLayout layout(text, font);
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        return layout.glyphRuns();
    }
};

TEST_F(ThemeTest, ColoursAndStyles)
{
    EXPECT_EQ(Theme::ink(), QColor(33, 29, 24));
    EXPECT_EQ(Theme::inkSoft(), QColor(156, 148, 136));
    EXPECT_EQ(Theme::paper(), QColor(255, 255, 255));
    EXPECT_EQ(Theme::rockBody(), QColor(207, 207, 207));
    struct Style {
        QFont font;
        qreal size;
        QFont::Weight weight;
    };
    for (const Style &s :
         {Style{Theme::title(), 24, QFont::ExtraBold}, Style{Theme::primaryButton(), 16, QFont::ExtraBold},
          Style{Theme::secondaryButton(), 12, QFont::Bold}, Style{Theme::sectionTitle(), 14, QFont::Bold},
          Style{Theme::caption(), 12, QFont::Medium}, Style{Theme::placeholder(), 14, QFont::Medium},
          Style{Theme::chip(), 12, QFont::Medium}}) {
        EXPECT_EQ(s.font.pixelSize(), s.size);
        EXPECT_EQ(s.font.weight(), s.weight);
        // Every style carries the same family list, so fallback order is the same for all of them.
        EXPECT_EQ(s.font.families(), Theme::fontFamilies());
    }
}

TEST_F(ThemeTest, KoreanTextIsSetInTheHandwritingFont)
{
    ASSERT_TRUE(Theme::hasHandwritingFont());
    const QList<QGlyphRun> korean = runs(QStringLiteral("소원을 말해줘"), Theme::caption());
    ASSERT_FALSE(korean.isEmpty());
    // Each run must use the handwriting family, not just the first, so any run set in a fallback
    // font fails here.
    for (const QGlyphRun &run : korean)
        EXPECT_EQ(run.rawFont().familyName(), Theme::handwritingFamily());
}

TEST_F(ThemeTest, EmojiSequenceStaysOneGlyph)
{
    if (!QFontDatabase::families().contains(QStringLiteral("Noto Color Emoji")))
        GTEST_SKIP() << "no colour emoji font installed";
    const QList<QGlyphRun> emoji = runs(QStringLiteral("😵‍💫"), Theme::chip());
    int glyphs = 0;
    for (const QGlyphRun &run : emoji) {
        glyphs += int(run.glyphIndexes().size());
        EXPECT_EQ(run.rawFont().familyName(), QStringLiteral("Noto Color Emoji"));
    }
    // A joined sequence must shape to a single glyph; a count above one means it was set as its
    // separate parts.
    EXPECT_EQ(glyphs, 1);
}

TEST_F(ThemeTest, SketchFrameWithAndWithoutOutline)
{
    auto frame = [](qreal corner, qreal line) {
        QImage image(60, 60, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        // The 40-pixel square spans pixels 10 to 49 of a 60-pixel transparent image, so (10,10) is
        // its top-left corner and (30,30) lies inside it.
        Theme::paintSketch(painter, QRectF(10, 10, 40, 40), corner, QColor(0, 200, 0), line);
        return image;
    };
    const QImage square = frame(0, 2);
    EXPECT_EQ(QColor::fromRgba(square.pixel(10, 10)), Theme::ink()); // a sharp corner, outlined
    EXPECT_EQ(QColor::fromRgba(square.pixel(30, 30)), QColor(0, 200, 0));
    const QImage round = frame(14, 2);
    // With a corner of 14, pixel (11,11) falls outside the rounded edge and stays transparent.
    EXPECT_EQ(qAlpha(round.pixel(11, 11)), 0); // the corner is cut away
    const QImage bare = frame(0, 0);
    EXPECT_EQ(QColor::fromRgba(bare.pixel(10, 10)), QColor(0, 200, 0)); // no outline
}

TEST_F(ThemeTest, ButtonSizes)
{
    const QSizeF secondary = Theme::secondaryButtonSize(QStringLiteral("다시 그리기"));
    const QFontMetricsF metrics(Theme::secondaryButton());
    // Width is the text advance plus 28, to within 1e-9, so no rounding is applied to it.
    EXPECT_NEAR(secondary.width(), metrics.horizontalAdvance(QStringLiteral("다시 그리기")) + 28, 1e-9);
    EXPECT_GT(Theme::primaryButtonHeight(), 28);
}

} // namespace
