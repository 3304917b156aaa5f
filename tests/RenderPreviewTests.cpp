/*
 * Checks the preview tool: sample wishes sized by TUMBOLT_WISHES, screen presets read from a given
 * process environment that accept only exact values, sample outlines and their classification, the
 * shots table and debug states, and the images that are written. Shooting must render every shot
 * without reading the preset variables, and the sheets must come out at twice their point size.
 */
#include "Preview/RenderPreview.h"

#include "AppState.h"

#include "TemporaryDataHome.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QProcessEnvironment>

#include "QtTestApplication.h"

#include <gtest/gtest.h>

namespace {

class RenderPreviewTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { QtTestApplication::ensureWidgets(); }
    // sampleWishes reads the live environment, so the count set by one test is removed before the
    // next one runs.
    void TearDown() override { qunsetenv("TUMBOLT_WISHES"); }
};

TEST_F(RenderPreviewTest, SampleWishesFromTheEnvironment)
{
    const QList<Wish> base = RenderPreview::sampleWishes();
    ASSERT_EQ(base.size(), 5);
    EXPECT_EQ(base[0].text, QStringLiteral("올해는 마음이 단단해지기"));
    EXPECT_EQ(base[3].seed, 0.86);
    EXPECT_TRUE(base[4].isTextWish());
    // The last sample wish carries text only, with no rock.
    EXPECT_FALSE(base[4].rock);

    qputenv("TUMBOLT_WISHES", "22");
    const QList<Wish> many = RenderPreview::sampleWishes();
    ASSERT_EQ(many.size(), 22);
    const double seeds[] = {0, 0.37, 0.74, 0.11, 0.48};
    for (int i = 0; i < 5; ++i) {
        // The seeds step by 0.37 and wrap below 1: 1.11 becomes 0.11 and 1.48 becomes 0.48. The
        // wrapped values are inexact, so they are compared with a tolerance.
        EXPECT_DOUBLE_EQ(many[i].seed, seeds[i]);
    }
    // The texts repeat every five wishes (7 mod 5 = 2), but each copy gets its own id.
    EXPECT_EQ(many[7].text, base[2].text);
    EXPECT_NE(many[7].id, many[2].id);

    // Any value that is not a positive whole number, including one with a leading space or a
    // trailing letter, falls back to the five samples.
    for (const char *value : {"0", "-3", "abc", "", "2x", " 3"}) {
        qputenv("TUMBOLT_WISHES", value);
        EXPECT_EQ(RenderPreview::sampleWishes().size(), 5) << value;
    }
}

TEST_F(RenderPreviewTest, PresetsFromTheEnvironmentNeedTheExactValues)
{
    using Home = ScreenPresets::Home;
    // Starts from the default presets and applies one change, so each expected value differs from
    // the default in exactly one field.
    auto with = [](auto change) {
        ScreenPresets presets;
        change(presets);
        return presets;
    };
    auto at = [&](Home home) { return with([home](ScreenPresets &p) { p.home = home; }); };
    const ScreenPresets none;
    const struct {
        const char *name;
        const char *value;
        ScreenPresets presets;
    } cases[] = {
        {nullptr, nullptr, none},
        {"TUMBOLT_SCREEN", "tower", at(Home::tower)},
        {"TUMBOLT_SCREEN", "customize", at(Home::customize)},
        {"TUMBOLT_SCREEN", "redraw", at(Home::redraw)},
        {"TUMBOLT_SCREEN", "settings", at(Home::settings)},
        {"TUMBOLT_SCREEN", "Tower", none},
        {"TUMBOLT_SCREEN", "talk", none},
        {"TUMBOLT_TALK", "drawing", with([](ScreenPresets &p) { p.drawingComposer = true; })},
        {"TUMBOLT_TALK", "Drawing", none},
        {"TUMBOLT_TALK", "", none},
        {"TUMBOLT_SELECT", "1", with([](ScreenPresets &p) { p.opensFirstRock = true; })},
        {"TUMBOLT_SELECT", "true", none},
        {"TUMBOLT_DRAWN", "1", with([](ScreenPresets &p) { p.draft = RenderPreview::sampleShape(); })},
        {"TUMBOLT_DRAWN", "true", none},
        {"TUMBOLT_BLANK", "1", with([](ScreenPresets &p) { p.blankPad = true; })},
        {"TUMBOLT_BLANK", "yes", none},
        {"TUMBOLT_WISHES", "1", none},
    };
    // Matching is case-sensitive and exact, and TUMBOLT_WISHES does not change the presets.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name ? std::string(c.name) + "=" + c.value : std::string("nothing"));
        // A fresh, empty environment, so only the case's own variable can reach presets().
        QProcessEnvironment environment;
        if (c.name)
            environment.insert(QString::fromLatin1(c.name), QString::fromLatin1(c.value));
        EXPECT_TRUE(RenderPreview::presets(environment) == c.presets);
    }
}

TEST_F(RenderPreviewTest, SampleOutlinesAreClassified)
{
    EXPECT_GE(RenderPreview::sampleShape().points.size(), 48);
    const auto &drawings = RenderPreview::sampleDrawings();
    ASSERT_EQ(drawings.size(), 5);
    // The first three drawings are classified as rocks and the last two as too tight; each raw
    // outline has 64 points.
    const RockDrawing::Case expected[] = {RockDrawing::Case::rock, RockDrawing::Case::rock, RockDrawing::Case::rock,
                                          RockDrawing::Case::tooTight, RockDrawing::Case::tooTight};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(drawings[i].raw.size(), 64);
        EXPECT_EQ(drawings[i].drawing.kind, expected[i]) << i;
    }
}

TEST_F(RenderPreviewTest, TallShotHeight)
{
    EXPECT_EQ(RenderPreview::tallHeight(600.0), 470);
    EXPECT_EQ(RenderPreview::tallHeight(1000.0), 667);
    // Without a screen height the result is 470, the same as for a 600-point screen.
    EXPECT_EQ(RenderPreview::tallHeight(std::nullopt), 470);
}

TEST_F(RenderPreviewTest, ShotsTableAndDebugStates)
{
    const auto &shots = RenderPreview::shots();
    ASSERT_EQ(shots.size(), 14);
    EXPECT_EQ(shots[0].name, QStringLiteral("01-onboarding-draw"));
    EXPECT_EQ(shots[9].height, RenderPreview::tallHeight());
    EXPECT_EQ(shots[9].presets.home, ScreenPresets::Home::tower);
    EXPECT_TRUE(shots[12].presets.draft);
    EXPECT_EQ(shots[13].presets.home, ScreenPresets::Home::settings);

    TemporaryDataHome home;
    // Shot 9 builds a tall tower holding 22 wishes.
    EXPECT_EQ(shots[9].makeState()->wishes().size(), 22);
    EXPECT_TRUE(shots[9].makeState()->isTowerTall());
    EXPECT_FALSE(RenderPreview::debugState("onboarding")->hasOnboarded());
    EXPECT_TRUE(RenderPreview::debugState("custom")->usesCustomRock());
    const auto stored = RenderPreview::debugState("default");
    EXPECT_FALSE(stored->usesCustomRock());
    // "default" keeps a stored custom shape but does not use it.
    EXPECT_TRUE(stored->customRockShape());
    const auto yearEnd = RenderPreview::debugState("yearend");
    ASSERT_EQ(yearEnd->wishes().size(), 1);
    EXPECT_EQ(yearEnd->wishes()[0].text, QStringLiteral("12월 31일 테스트"));
    // Anything else, capitalised names included, is the stock rock.
    for (const char *value : {"talk", "Onboarding", ""}) {
        const auto state = RenderPreview::debugState(QString::fromLatin1(value));
        EXPECT_TRUE(state->hasOnboarded()) << value;
        EXPECT_FALSE(state->usesCustomRock()) << value;
        EXPECT_EQ(state->wishes().size(), 5) << value;
    }
}

TEST_F(RenderPreviewTest, ShootingNeitherReadsNorChangesThePresetVariables)
{
    TemporaryDataHome home;
    const char *names[] = {"TUMBOLT_SCREEN", "TUMBOLT_TALK", "TUMBOLT_SELECT", "TUMBOLT_DRAWN", "TUMBOLT_BLANK"};
    // Values that would change a shot if it read them.
    const char *values[] = {"settings", "drawing", "1", "1", "1"};
    // Each variable gets a value that would alter some shot if it were read.
    for (int i = 0; i < 5; ++i)
        qputenv(names[i], values[i]);
    const QString withVariables = home.root() + "/with";
    QDir().mkpath(withVariables);
    RenderPreview::shootAll(withVariables);
    for (int i = 0; i < 5; ++i) {
        // Shooting leaves the variables exactly as they were set.
        EXPECT_EQ(qgetenv(names[i]), values[i]) << names[i];
        qunsetenv(names[i]);
    }
    const QString without = home.root() + "/without";
    QDir().mkpath(without);
    RenderPreview::shootAll(without);
    const QStringList shots = QDir(without).entryList({"*.png"});
    EXPECT_EQ(shots.size(), 14);
    // The talk screen shows the composer, not settings or the drawing pad.
    const QString talk = QStringLiteral("05-talk.png");
    // The talk shot is the same with and without the variables, which shows that shooting did not
    // read them.
    EXPECT_EQ(QImage(withVariables + "/" + talk), QImage(without + "/" + talk));
}

TEST_F(RenderPreviewTest, AShotHasThePixelDensityOfItsWindow)
{
    TemporaryDataHome home;
    const std::unique_ptr<AppState> state = RenderPreview::makeState(RenderPreview::Preset::stockRock);
    const QImage shot = RenderPreview::shoot(*state, 470);
    // The offscreen test screen is at scale 1.
    EXPECT_EQ(shot.devicePixelRatio(), 1.0);
    // At scale 1 the pixel size equals the point size, 320 by 470.
    EXPECT_EQ(shot.size(), QSize(320, 470));
}

TEST_F(RenderPreviewTest, SheetsHaveTheirSizesAtScaleTwo)
{
    TemporaryDataHome home;
    const QString out = home.root();
    // Writes eight sheets; at scale two the 640 by 940 sheets are 320 by 470 points.
    RenderPreview::renderAll(out);
    struct Expected {
        const char *name;
        QSize pixels;
    };
    for (const Expected e : {Expected{"01-onboarding-draw", {640, 940}}, Expected{"02-talk", {640, 800}},
                             Expected{"03-tower", {640, 940}}, Expected{"04-menubar-icon", {88, 88}},
                             Expected{"05-colors", {1216, 304}}, Expected{"06-expressions", {1104, 368}},
                             Expected{"07-drawn-shapes", {2240, 448}}, Expected{"08-break-stages", {1120, 320}}}) {
        // The reader takes the size from the file header without decoding the whole image.
        QImageReader reader(QDir(out).filePath(QString::fromLatin1(e.name) + ".png"));
        EXPECT_EQ(reader.size(), e.pixels) << e.name;
    }
    // A folder that does not exist is made, with its parents.
    EXPECT_TRUE(RenderPreview::renderAll(out + "/missing/deeper"));
    EXPECT_EQ(QDir(out + "/missing/deeper").entryList({"*.png"}).size(), 8);
}

} // namespace
