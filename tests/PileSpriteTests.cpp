#include "Render/PileSprite.h"

#include "QtTestApplication.h"
#include "SampleOutline.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class PileSpriteTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { QtTestApplication::ensureWidgets(); }
    void SetUp() override { RockSpriteCache::clear(); }
    void TearDown() override { RockSpriteCache::clear(); }

    // The sprites of a mixed pile: three looks, many sizes and leans, at two
    // pixel densities, with the opened rock's larger one.
    static std::vector<PileSprite> pile()
    {
        const RockAppearance looks[] = {
            {TumboltCharacter::tomong, RockColor::original, RockExpression::none, std::nullopt},
            {TumboltCharacter::tomong, RockColor::blue, RockExpression::smile, std::nullopt},
            {TumboltCharacter::tomong, RockColor::pink, RockExpression::none, sampleOutline()},
        };
        std::vector<PileSprite> sprites;
        for (int i = 0; i < 160; ++i) {
            const RockImage rock{qreal(60 + 3 * (i % 13)), looks[i % 3], (i * 0.618034) - int(i * 0.618034), true,
                                 i % 7 == 0};
            sprites.push_back({rock, -24 + 1.75 * i, (i % 2 ? 2.0 : 3.0) * (i % 9 == 0 ? 1.14 : 1.0)});
        }
        return sprites;
    }
};

// Many sprites of a cold pile are made off the UI thread. Each must be the
// picture the UI thread itself makes: on the threads of Qt's global pool a
// smooth turn rounds some pixels differently, which once put stray pixels
// into the pile.
TEST_F(PileSpriteTest, MadeSideBySideTheyAreWhatTheUiThreadMakes)
{
    const std::vector<PileSprite> sprites = pile();
    const std::vector<QImage> images = PileSprite::cachedAll(sprites);
    ASSERT_EQ(images.size(), sprites.size());
    for (size_t i = 0; i < sprites.size(); ++i) {
        const QImage here = sprites[i].make();
        EXPECT_EQ(images[i], here) << sprites[i].key().constData();
        EXPECT_EQ(images[i].offset(), here.offset()) << sprites[i].key().constData();
    }
}

TEST_F(PileSpriteTest, EachMissingSpriteIsMadeOnceAndKept)
{
    std::vector<PileSprite> sprites = pile();
    // The same sprite asked for twice, and one already made, are made once.
    sprites.push_back(sprites.front());
    const QImage first = RockSpriteCache::insert(sprites[1].key(), sprites[1].make());
    const std::vector<QImage> images = PileSprite::cachedAll(sprites);
    EXPECT_EQ(images[1].cacheKey(), first.cacheKey());
    EXPECT_EQ(images.back().cacheKey(), images.front().cacheKey());
    for (size_t i = 0; i < sprites.size(); ++i) {
        const std::optional<QImage> kept = RockSpriteCache::find(sprites[i].key());
        ASSERT_TRUE(kept) << sprites[i].key().constData();
        EXPECT_EQ(kept->cacheKey(), images[i].cacheKey());
    }
    // Asked again, everything comes from the cache.
    const qsizetype count = RockSpriteCache::count();
    const std::vector<QImage> again = PileSprite::cachedAll(sprites);
    EXPECT_EQ(RockSpriteCache::count(), count);
    for (size_t i = 0; i < sprites.size(); ++i)
        EXPECT_EQ(again[i].cacheKey(), images[i].cacheKey());
}

} // namespace
