// The UI thread's share of one save of the heavy document (1,000 drawn
// wishes of 300 points, 11.5 MB). Before: the whole save ran on the UI
// thread (encode, write, sync, rename). Now: the assignment hands a shared
// copy to the writer thread; the writer's own time is measured apart and is
// not UI-thread time.

#include "AppState.h"
#include "DocumentWriter.h"
#include "Platform/AtomicFile.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

SaveData heavyDocument()
{
    SaveData data;
    data.hasOnboarded = true;
    for (int i = 0; i < 1000; ++i) {
        QList<DrawingStroke> strokes(3);
        for (int p = 0; p < 300; ++p)
            strokes[p % 3].points.append({12.5 + p * 0.731, 40.25 + std::sin(p * 0.1) * 20.0});
        data.wishes.append(
            Wish{QUuid::createUuid(), Wish::drawingText, Timestamp{786297600 + i * 3671.25}, strokes,
                 (i * 0.618034) - std::floor(i * 0.618034),
                 RockAppearance{TumboltCharacter::tomong, RockColor::blue, RockExpression::smile, std::nullopt}});
    }
    return data;
}

// A state loaded from the heavy document in a private data folder.
struct HeavyState {
    QTemporaryDir dir;
    std::unique_ptr<AppState> state;
    HeavyState()
    {
        qputenv("XDG_DATA_HOME", dir.path().toUtf8());
        const SaveData data = heavyDocument();
        AtomicFile::write(AppState::storeURL(), data.encoded());
        state = std::make_unique<AppState>();
    }
};

// Before: encoding and the atomic write, as the UI thread did them.
void BM_SaveOnUiThread_Synchronous(benchmark::State &state)
{
    const SaveData data = heavyDocument();
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/data.json");
    for (auto _ : state) {
        if (!AtomicFile::write(path, data.encoded()))
            state.SkipWithError("write failed");
    }
}

// Now: one assignment of a saved property, writer idle at the start. The
// wait for the writer is paused, so the count of iterations is fixed: the
// measured part alone would take many thousands.
void BM_SaveOnUiThread_Assignment(benchmark::State &state)
{
    HeavyState heavy;
    int colour = 0;
    for (auto _ : state) {
        heavy.state->setRockColor(RockColor(++colour % 3));
        state.PauseTiming();
        if (!heavy.state->finishSaving())
            state.SkipWithError("write failed");
        state.ResumeTiming();
    }
}

// Now: a new drawn wish (the list is copied for the new value), writer idle.
void BM_SaveOnUiThread_AddDrawnWish(benchmark::State &state)
{
    HeavyState heavy;
    const QList<Wish> original = heavy.state->wishes();
    const QList<DrawingStroke> strokes{DrawingStroke{{{1, 2}, {3, 4}, {5, 6}}}};
    for (auto _ : state) {
        heavy.state->addDrawingWish(strokes);
        state.PauseTiming();
        heavy.state->setWishes(original);
        if (!heavy.state->finishSaving())
            state.SkipWithError("write failed");
        state.ResumeTiming();
    }
}

// The writer thread's time for one save (not UI-thread time).
void BM_WriterThread_OneSave(benchmark::State &state)
{
    HeavyState heavy;
    int colour = 0;
    for (auto _ : state) {
        heavy.state->setRockColor(RockColor(++colour % 3));
        if (!heavy.state->finishSaving())
            state.SkipWithError("write failed");
    }
}

BENCHMARK(BM_SaveOnUiThread_Synchronous)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveOnUiThread_Assignment)->Unit(benchmark::kMillisecond)->Iterations(60);
BENCHMARK(BM_SaveOnUiThread_AddDrawnWish)->Unit(benchmark::kMillisecond)->Iterations(60);
BENCHMARK(BM_WriterThread_OneSave)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
