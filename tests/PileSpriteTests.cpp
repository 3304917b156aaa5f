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
    PileSprite::makeMissing(sprites);
    for (const PileSprite &sprite : sprites) {
        const std::optional<QImage> stored = RockSpriteCache::find(sprite.key());
        ASSERT_TRUE(stored) << sprite.key().constData();
        const QImage here = sprite.make();
        EXPECT_EQ(*stored, here) << sprite.key().constData();
        EXPECT_EQ(stored->offset(), here.offset()) << sprite.key().constData();
    }
}

TEST_F(PileSpriteTest, EachMissingSpriteIsMadeOnceAndKept)
{
    std::vector<PileSprite> sprites = pile();
    // The same sprite asked for twice, and one already made, are made once.
    sprites.push_back(sprites.front());
    const QImage first = sprites[1].cached();
    PileSprite::makeMissing(sprites);
    const std::optional<QImage> kept = RockSpriteCache::find(sprites[1].key());
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->cacheKey(), first.cacheKey());
    for (const PileSprite &sprite : sprites)
        EXPECT_TRUE(RockSpriteCache::find(sprite.key())) << sprite.key().constData();
    // Asked again, nothing is made anew.
    const qsizetype count = RockSpriteCache::count();
    PileSprite::makeMissing(sprites);
    EXPECT_EQ(RockSpriteCache::count(), count);
}

} // namespace
