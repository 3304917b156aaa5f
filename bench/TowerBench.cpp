// Repainting the tower's rock area while the pile animates: a 200-rock week
// in the tall panel (the area 620 pt high, inside the 320-pt-wide screen),
// one rock opened and one bursting, at device pixel ratio 2, scrolled to the
// bottom (the wide base, the opened and the bursting rock on screen) and to
// the top (the spire). Each frame clears the 320 × 620 pt region and paints
// the area into it, as a window repaint does. Frames after the first: every
// sprite has been made once, and the counter "sprites_made" shows that no
// frame makes another. Beside them, the first frame with every cache cold.

#include "Analytics.h"
#include "AppState.h"
#include "Render/RockAsset.h"
#include "Render/RockView.h"
#include "Render/Theme.h"
#include "Views/Tower/RockPileView.h"
#include "Views/Tower/TowerRockArea.h"
#include "Views/Tower/TowerView.h"

#include <QApplication>
#include <QEventLoop>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmapCache>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace {

CustomRockShape outline()
{
    CustomRockShape shape;
    for (int i = 0; i < 120; ++i) {
        const double t = 2 * M_PI * i / 120;
        const double r = 1 + 0.08 * std::sin(3 * t + 1) + 0.04 * std::sin(5 * t);
        shape.points.append({0.5 + 0.42 * std::cos(t) * r, 0.53 + 0.38 * std::sin(t) * r});
    }
    return shape;
}

// Two hundred wishes of this week in three looks, as a user who changed
// their rock twice would have.
QList<Wish> week()
{
    const RockAppearance looks[] = {
        {TumboltCharacter::tomong, RockColor::original, RockExpression::none, std::nullopt},
        {TumboltCharacter::tomong, RockColor::blue, RockExpression::smile, std::nullopt},
        {TumboltCharacter::tomong, RockColor::pink, RockExpression::none, outline()},
    };
    QList<Wish> wishes;
    const Timestamp now = Timestamp::now();
    for (int i = 0; i < 200; ++i) {
        wishes.append(Wish{QUuid::createUuid(), QStringLiteral("소원 %1").arg(i), Timestamp{now.seconds - 200 + i},
                           std::nullopt, std::fmod(i * 0.618034, 1.0), looks[i * 3 / 200]});
    }
    return wishes;
}

void wait(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void click(QWidget *widget, QPointF at)
{
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, at, widget->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(widget, &event);
    }
}

struct Tower {
    Analytics analytics{Analytics::Environment{}}; // no token: records nothing
    AppState state;
    std::unique_ptr<TowerView> view;

    Tower()
    {
        const QList<Wish> wishes = week();
        state.setWishes(wishes);
        state.setTowerTall(true);
        view = std::make_unique<TowerView>(state, analytics);
        // The rock area is 620 pt with a one-row card open under it.
        view->resize(320, 620 + 4 + 10 + 46 + 38);
        view->show();
        // Open a rock of the base by tapping it, and let the card settle.
        view->rockArea()->setOffset(view->rockArea()->maximumOffset());
        click(view->pile(), view->pile()->rockCenter(2));
        wait(1200);
        // A neighbour bursting, frozen a third of the way.
        RockPileView *pile = view->pile();
        pile->setBreaking(wishes[7].id, 3, true);
        pile->finishAnimations();
        pile->setBurstPreviewProgress(0.3);
    }
};

// Made on first use and never deleted: widgets must not outlive the
// application object at exit.
Tower &tower()
{
    static Tower *instance = new Tower;
    return *instance;
}

void BM_TowerRockArea(benchmark::State &state)
{
    const bool top = state.range(0) == 1;
    TowerRockArea *area = tower().view->rockArea();
    area->setOffset(top ? 0 : area->maximumOffset());

    QImage frame(QSize(320, 620) * 2, QImage::Format_ARGB32_Premultiplied);
    frame.setDevicePixelRatio(2);
    auto paint = [&] {
        frame.fill(Theme::bg());
        area->render(&frame, QPoint(24, 0), QRegion(), QWidget::DrawChildren);
    };
    paint(); // makes the sprites
    const qsizetype sprites = RockSpriteCache::count();
    for (auto _ : state) {
        paint();
        benchmark::DoNotOptimize(frame.constBits());
    }
    state.counters["sprites_made"] = double(RockSpriteCache::count() - sprites);
    state.SetLabel(top ? "scrolled to the top" : "scrolled to the bottom");
}
BENCHMARK(BM_TowerRockArea)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The first frame after the panel opens with every picture cache empty, as
// after the panel was closed (the caches are released then): each sprite on
// screen is made from the artwork again.
void BM_TowerFirstPaintCold(benchmark::State &state)
{
    TowerRockArea *area = tower().view->rockArea();
    area->setOffset(area->maximumOffset());
    QImage frame(QSize(320, 620) * 2, QImage::Format_ARGB32_Premultiplied);
    frame.setDevicePixelRatio(2);
    qsizetype made = 0;
    for (auto _ : state) {
        state.PauseTiming();
        RockSpriteCache::clear();
        RockAsset::releaseCache();
        QPixmapCache::clear();
        state.ResumeTiming();
        frame.fill(Theme::bg());
        area->render(&frame, QPoint(24, 0), QRegion(), QWidget::DrawChildren);
        benchmark::DoNotOptimize(frame.constBits());
        made = RockSpriteCache::count();
    }
    state.counters["sprites_made"] = double(made);
}
BENCHMARK(BM_TowerFirstPaintCold)->Unit(benchmark::kMillisecond)->MinTime(2);

} // namespace

int main(int argc, char **argv)
{
    // Nothing of the user's: data in a folder of its own, no display needed.
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    qputenv("HOME", home.path().toUtf8());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Theme::registerFonts();

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
