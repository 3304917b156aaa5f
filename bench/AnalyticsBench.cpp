// Recording an event on a full queue, and writing the store with both queues
// full (500 events, 500 profile updates). Uploads go to a closed loopback
// port and, with no event loop running, stay in flight: nothing leaves the
// machine and the numbers are the bookkeeping alone.

#include "Analytics.h"

#include <QCoreApplication>
#include <QTcpServer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Listens on a port the system picks, then closes it, so connections to that port are refused.
QUrl closedLoopbackPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    const quint16 port = probe.serverPort();
    probe.close();
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port));
}

Analytics::Environment environment()
{
    return {QStringLiteral("0123456789abcdef0123456789abcdef"), closedLoopbackPort(), QStringLiteral("1.0.0"),
            QStringLiteral("6.1.0"), QStringLiteral("Bench Machine")};
}

const QJsonObject wishCreated{{QLatin1String("mode"), QStringLiteral("text")},
                              {QLatin1String("text_length"), 12},
                              {QLatin1String("rock_type"), QStringLiteral("custom")},
                              {QLatin1String("rock_color"), QStringLiteral("blue")},
                              {QLatin1String("rock_expression"), QStringLiteral("smile")},
                              {QLatin1String("compose_attempt"), 1}};

void fill(Analytics &analytics)
{
    analytics.start();
    // Leaves one event slot free. BM_PersistStoreFull's extra track fills it, while
    // BM_TrackOnFullQueue's first iteration takes it.
    while (analytics.queue().size() < Analytics::queueLimit - 1)
        analytics.track(QStringLiteral("Wish Created"), wishCreated);
    // The profile queue is filled right up to queueLimit.
    while (analytics.profileQueue().size() < Analytics::queueLimit)
        analytics.engage(QStringLiteral("$set"), wishCreated);
}

void BM_TrackOnFullQueue(benchmark::State &state)
{
    Analytics analytics(environment());
    fill(analytics);
    for (auto _ : state)
        analytics.track(QStringLiteral("Wish Created"), wishCreated);
    state.counters["queued"] = double(analytics.queue().size());
}
BENCHMARK(BM_TrackOnFullQueue)->Unit(benchmark::kMicrosecond);

void BM_PersistStoreFull(benchmark::State &state)
{
    Analytics analytics(environment());
    fill(analytics);
    // Fills the last event slot, so both queues hold queueLimit entries before the timed writes.
    analytics.track(QStringLiteral("Wish Created"), wishCreated);
    for (auto _ : state)
        analytics.persistStore();
    state.counters["events"] = double(analytics.queue().size());
    state.counters["profiles"] = double(analytics.profileQueue().size());
}
BENCHMARK(BM_PersistStoreFull)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // XDG_DATA_HOME is pointed at a temporary directory before the application exists, so the
    // store is written there and removed with the directory.
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
