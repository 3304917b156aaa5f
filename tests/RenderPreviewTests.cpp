#include "Views/RenderPreview.h"

#include "TemporaryDataHome.h"

#include <QApplication>
#include <QDir>
#include <QImageReader>

#include <gtest/gtest.h>

namespace {

class RenderPreviewTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "RenderPreviewTests";
        static char *argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            new QApplication(argc, argv);
    }
    void TearDown() override
    {
        for (const char *name : {"TUMBOLT_WISHES", "TUMBOLT_DRAWN", "TUMBOLT_BLANK"})
            qunsetenv(name);
    }
};

TEST_F(RenderPreviewTest, SampleWishesFromTheEnvironment)
{
    const QList<Wish> base = RenderPreview::sampleWishes();
    ASSERT_EQ(base.size(), 5);
    EXPECT_EQ(base[0].text, QStringLiteral("올해는 마음이 단단해지기"));
    EXPECT_EQ(base[3].seed, 0.86);
    EXPECT_TRUE(base[4].isTextWish());
    EXPECT_FALSE(base[4].rock);

    qputenv("TUMBOLT_WISHES", "22");
    const QList<Wish> many = RenderPreview::sampleWishes();
    ASSERT_EQ(many.size(), 22);
    const double seeds[] = {0, 0.37, 0.74, 0.11, 0.48};
    for (int i = 0; i < 5; ++i)
        EXPECT_DOUBLE_EQ(many[i].seed, seeds[i]);
    EXPECT_EQ(many[7].text, base[2].text);
    EXPECT_NE(many[7].id, many[2].id);

    for (const char *value : {"0", "-3", "abc", "", "2x", " 3"}) {
        qputenv("TUMBOLT_WISHES", value);
        EXPECT_EQ(RenderPreview::sampleWishes().size(), 5) << value;
    }
}

TEST_F(RenderPreviewTest, PreviewSwitchesNeedExactlyOne)
{
    EXPECT_FALSE(RenderPreview::previewDraft());
    qputenv("TUMBOLT_DRAWN", "true");
    EXPECT_FALSE(RenderPreview::previewDraft());
    qputenv("TUMBOLT_DRAWN", "1");
    EXPECT_EQ(RenderPreview::previewDraft(), RenderPreview::sampleShape());
    qputenv("TUMBOLT_BLANK", "1");
    EXPECT_TRUE(RenderPreview::previewBlankCanvas());
    qputenv("TUMBOLT_BLANK", "yes");
    EXPECT_FALSE(RenderPreview::previewBlankCanvas());
}

TEST_F(RenderPreviewTest, SampleOutlinesAreClassified)
{
    EXPECT_GE(RenderPreview::sampleShape().points.size(), 48);
    const auto &drawings = RenderPreview::sampleDrawings();
    ASSERT_EQ(drawings.size(), 5);
    const RockDrawing::Case expected[] = {RockDrawing::Case::rock, RockDrawing::Case::rock, RockDrawing::Case::rock,
                                          RockDrawing::Case::tooTight, RockDrawing::Case::tooTight};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(drawings[i].raw.size(), 64);
        EXPECT_EQ(drawings[i].drawing.kind, expected[i]) << i;
    }
}

TEST_F(RenderPreviewTest, SheetsHaveTheirSizesAtScaleTwo)
{
    TemporaryDataHome home;
    const QString out = home.root();
    RenderPreview::renderAll(out);
    struct Expected {
        const char *name;
        QSize pixels;
    };
    for (const Expected e : {Expected{"03-tower", {640, 940}}, Expected{"04-menubar-icon", {88, 88}},
                             Expected{"05-colors", {1216, 304}}, Expected{"06-expressions", {1104, 368}},
                             Expected{"07-drawn-shapes", {2240, 448}}, Expected{"08-break-stages", {1120, 320}}}) {
        QImageReader reader(QDir(out).filePath(QString::fromLatin1(e.name) + ".png"));
        EXPECT_EQ(reader.size(), e.pixels) << e.name;
    }
    // A folder that does not exist is not created; nothing breaks.
    RenderPreview::renderAll(out + "/missing");
    EXPECT_FALSE(QDir(out + "/missing").exists());
}

} // namespace
