// Painting many rocks per frame, as the tower does while rocks animate: 200
// rocks of mixed stock and custom looks, each mirrored and tilted by its
// seed, into a 640 × 2000 pt image at device pixel ratio 2. "Warm" is every
// frame after the first (sprites cached); "cold" includes making them.

#include "Render/RockView.h"
#include "Render/Theme.h"

#include <QGuiApplication>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

// Builds a closed outline of 120 points in unit coordinates: an ellipse of half-widths 0.42 and
// 0.38 centred at (0.5, 0.53), its radius wobbled by a third harmonic shifted by variant and a
// smaller fifth one, so variants 0 to 3 give four slightly different shapes.
CustomRockShape outline(int variant)
{
    CustomRockShape shape;
    for (int i = 0; i < 120; ++i) {
        const double t = 2 * M_PI * i / 120;
        const double r = 1 + 0.08 * std::sin(3 * t + variant) + 0.04 * std::sin(5 * t);
        shape.points.append({0.5 + 0.42 * std::cos(t) * r, 0.53 + 0.38 * std::sin(t) * r});
    }
    return shape;
}

// One rock to paint: its image and the point it is painted around.
struct Rock {
    RockImage image;
    QPointF centre;
};

QList<Rock> rocks()
{
    QList<Rock> list;
    const RockColor colours[] = {RockColor::original, RockColor::blue, RockColor::pink, RockColor::black,
                                 RockColor::yellow};
    // Colours cycle through five, expressions through three, and every odd rock gets a custom
    // outline of one of four variants; sizes run from 66 to 92, seeds are the fraction of i ×
    // 0.618034, and rocks sit in 10 columns 58 pt apart and 20 rows 96 pt apart. The last flag is
    // set for every seventh rock.
    for (int i = 0; i < 200; ++i) {
        RockAppearance look{TumboltCharacter::tomong, colours[i % 5], RockExpression(i % 3),
                            i % 2 ? std::optional(outline(i % 4)) : std::nullopt};
        const double seed = std::fmod(i * 0.618034, 1.0);
        const qreal size = 66 + (i % 27);
        list.append({RockImage{size, look, seed, true, i % 7 == 0}, QPointF(60 + (i % 10) * 58, 40 + (i / 10) * 96)});
    }
    return list;
}

void paintAll(QImage &target, const QList<Rock> &all)
{
    // Filling with the background first makes each frame start from the same pixels, as a repaint
    // does.
    target.fill(Theme::bg());
    QPainter painter(&target);
    for (const Rock &rock : all)
        rock.image.paint(painter, rock.centre);
}

void BM_PaintRocksWarm(benchmark::State &state)
{
    // 1280 × 4000 pixels at ratio 2 is the 640 × 2000 pt target.
    QImage target(1280, 4000, QImage::Format_ARGB32_Premultiplied);
    target.setDevicePixelRatio(2);
    const QList<Rock> all = rocks();
    RockSpriteCache::clear();
    // One untimed frame fills the sprite cache, so every timed frame is warm; the counters read
    // afterwards report how many sprites and megabytes that cache holds.
    paintAll(target, all);
    for (auto _ : state)
        paintAll(target, all);
    state.counters["sprites"] = double(RockSpriteCache::count());
    state.counters["cacheMB"] = double(RockSpriteCache::bytes()) / (1024 * 1024);
}
BENCHMARK(BM_PaintRocksWarm)->Unit(benchmark::kMillisecond);

void BM_PaintRocksCold(benchmark::State &state)
{
    QImage target(1280, 4000, QImage::Format_ARGB32_Premultiplied);
    target.setDevicePixelRatio(2);
    const QList<Rock> all = rocks();
    for (auto _ : state) {
        // Clearing inside the timed loop makes each frame make every sprite again, so the time
        // includes making them.
        RockSpriteCache::clear();
        paintAll(target, all);
    }
}
BENCHMARK(BM_PaintRocksCold)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Set before the application object is made, so no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
