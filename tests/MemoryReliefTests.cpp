/*
 * Checks that a MemoryRelief attached to a panel empties the rock sprite cache and QPixmapCache
 * once the panel itself is hidden. It also checks that nothing is released while the panel is
 * shown again before events run, or when only a child is hidden. fillCaches() records how many
 * sprites exist so the second test can see the count unchanged.
 */
#include "App/MemoryRelief.h"

#include "QtTestApplication.h"
#include "Render/RockView.h"

#include <QCoreApplication>
#include <QPixmap>
#include <QPixmapCache>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

class MemoryReliefTest : public ::testing::Test {
protected:
    // Widgets need a QApplication before any QWidget is built, including the panel member.
    static void SetUpTestSuite() { QtTestApplication::ensureWidgets(); }

    void SetUp() override
    {
        // The sprite cache is shared by the whole process, so it is emptied here; the counts then
        // depend on this test alone.
        RockSpriteCache::clear();
        panel.resize(320, 470);
        child = new QWidget(&panel);
        // Parented to the panel, so it watches that panel and is deleted along with it.
        new MemoryRelief(&panel);
    }

    // What a panel's paint leaves behind: rock sprites and a cached pixmap.
    void fillCaches()
    {
        for (double seed : {0.1, 0.4, 0.8})
            RockImage{60, RockAppearance{}, seed, true, true}.sprite(2.0);
        QPixmapCache::insert(QStringLiteral("relief-test"), QPixmap(8, 8));
        filled = RockSpriteCache::count();
        ASSERT_GE(filled, 3);
    }

    static bool pixmapCached()
    {
        QPixmap found;
        return QPixmapCache::find(QStringLiteral("relief-test"), &found);
    }

    QWidget panel{nullptr, Qt::Tool | Qt::FramelessWindowHint};
    QWidget *child = nullptr;
    qsizetype filled = 0;
};

} // namespace

TEST_F(MemoryReliefTest, HidingThePanelReleasesThePictureCaches)
{
    panel.show();
    fillCaches();
    panel.hide();
    // Releasing happens later from the event loop, so the test spins events until the cache is
    // empty or qWaitFor times out.
    EXPECT_TRUE(QTest::qWaitFor([] { return RockSpriteCache::count() == 0; }));
    EXPECT_FALSE(pixmapCached());

    // The next paint makes what it needs again.
    RockImage{60, RockAppearance{}, 0.1, true, true}.sprite(2.0);
    EXPECT_GT(RockSpriteCache::count(), 0);
}

TEST_F(MemoryReliefTest, APanelShownAgainOrAChildHiddenKeepsThem)
{
    panel.show();
    fillCaches();
    // Hidden and shown again before the event loop turns: still open.
    panel.hide();
    panel.show();
    child->hide();
    // Two passes let any release queued by the hide, and anything it posts in turn, run before the
    // counts are compared.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(RockSpriteCache::count(), filled);
    EXPECT_TRUE(pixmapCached());
}
