// What a 100 MB HTTP answer costs in memory: the peak resident size reached
// while it is received, over the size before. A loopback server in this
// process streams the body one 64 KiB chunk at a time, so the growth is the
// receiving side's. For comparison, the same answer read the plain way
// (the whole body buffered by the reply, as before the bounded reader).

#include "Analytics.h"
#include "Platform/BoundedReply.h"
#include "Platform/HttpSession.h"

#include "LoopbackHttpServer.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr qint64 hundredMB = 100 * 1024 * 1024;

// Kernel's figures for this process, in KiB.
qint64 statusField(const char *name)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(name))
            return line.mid(qsizetype(qstrlen(name))).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

// Starts a new peak: from here VmHWM follows the resident size again.
void resetPeak()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

LoopbackHttpServer::Response hugeAnswer(int status)
{
    LoopbackHttpServer::Response r;
    r.status = status;
    r.behaviour = LoopbackHttpServer::Response::Behaviour::stream;
    r.streamSize = hundredMB;
    r.announceLength = false; // the client cannot refuse it by its header
    return r;
}

template <class Receive>
void measure(benchmark::State &state, Receive receive)
{
    qint64 growthKiB = 0;
    for (auto _ : state) {
        resetPeak();
        const qint64 before = statusField("VmRSS:");
        receive();
        growthKiB = std::max(growthKiB, statusField("VmHWM:") - before);
    }
    state.counters["peak_growth_MiB"] = double(growthKiB) / 1024.0;
}

void waitFor(QNetworkReply *reply)
{
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec();
}

// The bounded reader taking the whole 100 MB to its end, keeping 4 KiB.
void BM_BoundedReaderReadsToTheEnd(benchmark::State &state)
{
    LoopbackHttpServer server;
    server.setResponse("/huge", hugeAnswer(200));
    measure(state, [&] {
        QNetworkReply *reply = HttpSession::shared()->get(QNetworkRequest(server.url("/huge")));
        auto *body = new BoundedReply(reply, 4096, std::numeric_limits<qint64>::max());
        waitFor(reply);
        body->drain();
        if (body->received() != hundredMB)
            state.SkipWithError("the body did not arrive whole");
        delete reply;
    });
}
BENCHMARK(BM_BoundedReaderReadsToTheEnd)->Unit(benchmark::kMillisecond)->Iterations(3);

// An analytics upload whose service answers 100 MB.
void BM_AnalyticsUploadWithAHugeAnswer(benchmark::State &state)
{
    LoopbackHttpServer server;
    server.setResponse("/track", hugeAnswer(200));
    server.setResponse("/engage", hugeAnswer(200));
    Analytics analytics({QStringLiteral("0123456789abcdef0123456789abcdef"), QUrl(server.baseUrl()),
                         QStringLiteral("1.0.0"), QStringLiteral("6.1.0"), QStringLiteral("Bench Machine")});
    analytics.start();
    measure(state, [&] {
        QEventLoop loop;
        QObject::connect(&analytics, &Analytics::flushFinished, &loop, &QEventLoop::quit);
        analytics.track(QStringLiteral("Bench"));
        analytics.flush();
        if (analytics.isFlushing())
            loop.exec();
    });
}
BENCHMARK(BM_AnalyticsUploadWithAHugeAnswer)->Unit(benchmark::kMillisecond)->Iterations(3);

// The plain way: the reply keeps the whole body until it is read.
void BM_PlainReplyBuffersTheWholeBody(benchmark::State &state)
{
    LoopbackHttpServer server;
    server.setResponse("/huge", hugeAnswer(200));
    measure(state, [&] {
        QNetworkReply *reply = HttpSession::shared()->get(QNetworkRequest(server.url("/huge")));
        waitFor(reply);
        benchmark::DoNotOptimize(reply->readAll().size());
        delete reply;
    });
}
BENCHMARK(BM_PlainReplyBuffersTheWholeBody)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    HttpSession::shutdown();
    return 0;
}
