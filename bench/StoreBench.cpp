// Saving and loading the data document at sizes a long-time user reaches:
// 1,000 and 10,000 text wishes, and 1,000 drawn wishes of 300 points. Each
// save is measured beside the bare atomic write of the same bytes, so the
// encoding's share is visible. Loading is measured with the fast reader
// (falling back to Qt's) and with Qt's reader alone, beside the bare parse
// of the three parsers that were weighed for it: Qt's, simdjson, RapidJSON.

#include "AppState.h"
#include "Platform/AtomicFile.h"

#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <rapidjson/document.h>
#include <simdjson.h>

#include <cmath>

namespace {

enum class Kind { text, drawn };

// Every document carries a 120-point custom outline, steps of 0.0524 rad making nearly one full
// turn. Wishes get fresh ids, numbered texts, times 3671.25 s apart from a fixed base and seeds
// from the fraction of i × 0.618034. For Kind::drawn the text becomes Wish::drawingText and three
// strokes share 300 points in turn, 100 each.
SaveData document(int count, Kind kind)
{
    SaveData data;
    data.hasOnboarded = true;
    data.customRockShape = CustomRockShape{};
    for (int i = 0; i < 120; ++i)
        data.customRockShape->points.append({0.5 + 0.4 * std::cos(i * 0.0524), 0.5 + 0.4 * std::sin(i * 0.0524)});
    data.usesCustomRock = true;
    const double base = 786297600;
    for (int i = 0; i < count; ++i) {
        Wish wish{QUuid::createUuid(),
                  QStringLiteral("시험 잘 보게 해주세요 %1번째 소원").arg(i),
                  Timestamp{base + i * 3671.25},
                  std::nullopt,
                  (i * 0.618034) - std::floor(i * 0.618034),
                  RockAppearance{TumboltCharacter::tomong, RockColor::blue, RockExpression::smile, std::nullopt}};
        if (kind == Kind::drawn) {
            wish.text = Wish::drawingText;
            QList<DrawingStroke> strokes(3);
            for (int p = 0; p < 300; ++p)
                strokes[p % 3].points.append({12.5 + p * 0.731, 40.25 + std::sin(p * 0.1) * 20.0});
            wish.drawingStrokes = strokes;
        }
        data.wishes.append(wish);
    }
    return data;
}

// Each fixture owns a temporary folder that is removed with it, so every benchmark writes its own
// data.json.
struct Fixture {
    QTemporaryDir dir;
    QString path() const { return dir.path() + QStringLiteral("/data.json"); }
};

// Called after the loop, when iterations() is final: the byte count becomes a counter and
// iterations × bytes a throughput figure.
void sizeCounters(benchmark::State &state, const QByteArray &bytes)
{
    state.counters["bytes"] = double(bytes.size());
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
}

void BM_Encode(benchmark::State &state, int count, Kind kind)
{
    const SaveData data = document(count, kind);
    QByteArray bytes;
    for (auto _ : state) {
        // Kept in a variable outside the loop and passed to DoNotOptimize, so the encoding cannot
        // be dropped as unused.
        bytes = data.encoded();
        benchmark::DoNotOptimize(bytes.data());
    }
    sizeCounters(state, bytes);
}

void BM_Save(benchmark::State &state, int count, Kind kind)
{
    const SaveData data = document(count, kind);
    Fixture fixture;
    for (auto _ : state) {
        // Encoding runs inside the timed loop here and not in BM_AtomicWriteOnly, so the gap
        // between the two is the encoding's share.
        if (!AtomicFile::write(fixture.path(), data.encoded()))
            state.SkipWithError("write failed");
    }
    // Encodes once more, after timing, only to learn the byte count.
    sizeCounters(state, data.encoded());
}

void BM_AtomicWriteOnly(benchmark::State &state, int count, Kind kind)
{
    // Encoded once before timing: only the atomic write is measured.
    const QByteArray bytes = document(count, kind).encoded();
    Fixture fixture;
    for (auto _ : state) {
        if (!AtomicFile::write(fixture.path(), bytes))
            state.SkipWithError("write failed");
    }
    sizeCounters(state, bytes);
}

// The decoder is a template argument, so the same loop times SaveData::decode and decodeWithQt.
// The file is opened and read on every iteration, so reading it is part of the time.
template <std::optional<SaveData> (*decode)(const QByteArray &)>
void loadWith(benchmark::State &state, int count, Kind kind)
{
    const QByteArray bytes = document(count, kind).encoded();
    Fixture fixture;
    AtomicFile::write(fixture.path(), bytes);
    for (auto _ : state) {
        QFile file(fixture.path());
        file.open(QIODevice::ReadOnly);
        const auto data = decode(file.readAll());
        // Checking the wish count also catches a decoder that returns only part of the document.
        if (!data || data->wishes.size() != count)
            state.SkipWithError("document did not load");
        benchmark::DoNotOptimize(data->wishes.data());
    }
    sizeCounters(state, bytes);
}

void BM_Load(benchmark::State &state, int count, Kind kind)
{
    loadWith<&SaveData::decode>(state, count, kind);
}

void BM_LoadWithQt(benchmark::State &state, int count, Kind kind)
{
    loadWith<&SaveData::decodeWithQt>(state, count, kind);
}

// The parsers alone, from bytes in memory to their own tree.
void BM_ParseQt(benchmark::State &state, int count, Kind kind)
{
    const QByteArray bytes = document(count, kind).encoded();
    for (auto _ : state) {
        const QJsonDocument parsed = QJsonDocument::fromJson(bytes);
        if (!parsed.isObject())
            state.SkipWithError("parse failed");
    }
    sizeCounters(state, bytes);
}

void BM_ParseSimdjson(benchmark::State &state, int count, Kind kind)
{
    const QByteArray bytes = document(count, kind).encoded();
    for (auto _ : state) {
        // A new parser in every iteration, so setting up its buffers is part of each measurement,
        // as for the other parsers.
        simdjson::dom::parser parser;
        simdjson::dom::element root;
        // get() returns an error code, which is nonzero when the parse fails.
        if (parser.parse(bytes.constData(), size_t(bytes.size())).get(root))
            state.SkipWithError("parse failed");
    }
    sizeCounters(state, bytes);
}

void BM_ParseRapidjson(benchmark::State &state, int count, Kind kind)
{
    const QByteArray bytes = document(count, kind).encoded();
    for (auto _ : state) {
        // A fresh document per iteration, so its allocations are counted each time.
        rapidjson::Document parsed;
        // Full precision: the default reading may be one unit off in the last place.
        parsed.Parse<rapidjson::kParseFullPrecisionFlag>(bytes.constData(), size_t(bytes.size()));
        if (parsed.HasParseError())
            state.SkipWithError("parse failed");
    }
    sizeCounters(state, bytes);
}

// Registers all eight measurements for one document, named by its suffix, so encode, save, bare
// write, both loads and the three parses appear side by side.
#define TUMBOLT_STORE_BENCH(name, count, kind)                                                                         \
    BENCHMARK_CAPTURE(BM_Encode, name, count, kind)->Unit(benchmark::kMillisecond);                                    \
    BENCHMARK_CAPTURE(BM_Save, name, count, kind)->Unit(benchmark::kMillisecond);                                      \
    BENCHMARK_CAPTURE(BM_AtomicWriteOnly, name, count, kind)->Unit(benchmark::kMillisecond);                           \
    BENCHMARK_CAPTURE(BM_Load, name, count, kind)->Unit(benchmark::kMillisecond);                                      \
    BENCHMARK_CAPTURE(BM_LoadWithQt, name, count, kind)->Unit(benchmark::kMillisecond);                                \
    BENCHMARK_CAPTURE(BM_ParseQt, name, count, kind)->Unit(benchmark::kMillisecond);                                   \
    BENCHMARK_CAPTURE(BM_ParseSimdjson, name, count, kind)->Unit(benchmark::kMillisecond);                             \
    BENCHMARK_CAPTURE(BM_ParseRapidjson, name, count, kind)->Unit(benchmark::kMillisecond);

// Ten times the text wishes shows how the costs grow with count; the drawn document is the
// heaviest of the three in points.
TUMBOLT_STORE_BENCH(text_1000, 1000, Kind::text)
TUMBOLT_STORE_BENCH(text_10000, 10000, Kind::text)
TUMBOLT_STORE_BENCH(drawn_1000x300, 1000, Kind::drawn)

} // namespace

BENCHMARK_MAIN();
