/*
 * Drives BoundedReply against a LoopbackHttpServer through the shared HttpSession. It checks how
 * much of a body is kept, when a reply counts as over its limit, and how much the underlying
 * QNetworkReply buffers meanwhile. The fixture's fetch sets a response, wraps the reply and waits
 * for it to finish. It then calls drain, reads body, received and isOverLimit, and deletes the
 * reply. The tests compare these results with what the server was asked to send and what it did
 * send.
 */
#include "Platform/BoundedReply.h"

#include "LoopbackHttpServer.h"
#include "Platform/HttpSession.h"
#include "QtTestApplication.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <limits>

namespace {

using Response = LoopbackHttpServer::Response;
using Behaviour = Response::Behaviour;

constexpr qint64 KiB = 1024;
constexpr qint64 MiB = 1024 * KiB;
// A loopback transfer of 100 MB takes a second or two, more under sanitizers.
constexpr int transferWaitMs = 60000;

class BoundedReplyTest : public ::testing::Test {
protected:
    // Network replies need a Qt application object, which is created once for the whole suite.
    static void SetUpTestSuite() { QtTestApplication::ensure(); }
    void SetUp() override { ASSERT_TRUE(server.isListening()); }

    struct Outcome {
        QByteArray body;
        qint64 received = 0;
        bool isOverLimit = false;
        QNetworkReply::NetworkError error = QNetworkReply::NoError;
        int status = 0;
        // The most the reply itself held unread at any moment.
        qint64 mostBuffered = 0;
    };

    Outcome fetch(const Response &response, qint64 keep, qint64 limit)
    {
        server.setResponse("/answer", response);
        QNetworkReply *reply = HttpSession::shared()->get(QNetworkRequest(server.url("/answer")));
        Outcome outcome;
        // Connected first, so it sees each arrival before the reader takes it.
        QObject::connect(reply, &QNetworkReply::readyRead, reply, [&outcome, reply] {
            outcome.mostBuffered = std::max(outcome.mostBuffered, reply->bytesAvailable());
        });
        auto *bounded = new BoundedReply(reply, keep, limit);
        QSignalSpy finished(reply, &QNetworkReply::finished);
        // A reply can already be finished before the spy exists, and waiting then would time out,
        // so the wait happens only otherwise.
        if (!reply->isFinished()) {
            EXPECT_TRUE(finished.wait(transferWaitMs));
        }
        // drain is called once the reply has finished and before the results are read from the
        // wrapper.
        bounded->drain();
        outcome.body = bounded->body();
        outcome.received = bounded->received();
        outcome.isOverLimit = bounded->isOverLimit();
        outcome.error = reply->error();
        // toInt gives 0 when no status attribute is present, so a status of 0 means no HTTP
        // response was parsed.
        outcome.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        delete reply;
        return outcome;
    }

    LoopbackHttpServer server;
};

// Builds a fixed-body response; announced decides whether the server states the body length up
// front, which changes the over-limit outcome.
Response answer(QByteArray body, bool announced = true)
{
    Response r;
    r.body = std::move(body);
    r.announceLength = announced;
    return r;
}

// Builds a response the server produces as a stream of size bytes instead of a held body, so
// r.body stays empty.
Response stream(qint64 size, bool announced = true)
{
    Response r;
    r.behaviour = Behaviour::stream;
    r.streamSize = size;
    r.announceLength = announced;
    return r;
}

TEST_F(BoundedReplyTest, KeepsAtMostItsShareAndStopsAtTheLimit)
{
    const QByteArray feed(64 * KiB, 'v');
    // keptBytes is the expected body size and overLimit the expected flag. With 64 KiB + 1
    // announced against a 64 KiB limit, nothing is read. Without the announcement, the full 64 KiB
    // is kept before the extra byte trips the limit. A keep of 0 reads the body but holds none of
    // it.
    const struct {
        const char *name;
        Response response;
        qint64 keep;
        qint64 limit;
        qint64 keptBytes;
        bool overLimit;
    } cases[] = {
        {"small body, kept whole", answer("hello"), 64 * KiB, 64 * KiB, 5, false},
        {"exactly the limit", answer(feed), 64 * KiB, 64 * KiB, 64 * KiB, false},
        {"one byte over, announced: not read at all", answer(feed + 'v'), 64 * KiB, 64 * KiB, 0, true},
        {"one byte over, not announced", answer(feed + 'v', false), 64 * KiB, 64 * KiB, 64 * KiB, true},
        {"read and forgotten", answer("1"), 0, 4 * KiB, 0, false},
        {"100 MB announced", stream(100 * MiB), 0, 4 * KiB, 0, true},
        {"100 MB not announced", stream(100 * MiB, false), 0, 4 * KiB, 0, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The server's byte counter runs across all cases, so the difference from its value before
        // this fetch isolates this case's traffic.
        const qint64 sentBefore = server.bodyBytesSent();
        const Outcome outcome = fetch(c.response, c.keep, c.limit);
        EXPECT_EQ(outcome.status, 200);
        EXPECT_EQ(outcome.body.size(), c.keptBytes);
        EXPECT_EQ(outcome.isOverLimit, c.overLimit);
        if (c.overLimit) {
            EXPECT_EQ(outcome.error, QNetworkReply::OperationCanceledError);
            // Cut off at the limit: whatever more came was not read, and the
            // server was not made to send all the rest.
            EXPECT_LE(outcome.received, c.limit + 16 * KiB);
            if (c.response.behaviour == Behaviour::stream) {
                EXPECT_LT(server.bodyBytesSent() - sentBefore, c.response.streamSize);
            }
        } else {
            EXPECT_EQ(outcome.error, QNetworkReply::NoError);
            EXPECT_EQ(outcome.received, c.response.body.size());
        }
        // Taking the smaller of keptBytes and the body size keeps this valid for stream cases,
        // whose body is empty. It also covers the unannounced over-limit case, where 64 KiB of the
        // 64 KiB + 1 bytes is kept.
        EXPECT_TRUE(outcome.body == c.response.body.first(std::min(c.keptBytes, c.response.body.size())));
    }
}

// The memory check: 100 MB read to the end, of which 1 KiB is kept, pass
// through a reply that never holds more than a few chunks.
TEST_F(BoundedReplyTest, AHundredMegabytesPassThroughAFewChunks)
{
    // The largest qint64 as limit means never over; a keep of 1 KiB means only the first KiB of
    // the stream, all 'x' bytes, stays in body.
    const Outcome outcome = fetch(stream(100 * MiB), KiB, std::numeric_limits<qint64>::max());
    EXPECT_EQ(outcome.error, QNetworkReply::NoError);
    EXPECT_EQ(outcome.received, 100 * MiB);
    EXPECT_EQ(outcome.body, QByteArray(KiB, 'x'));
    EXPECT_FALSE(outcome.isOverLimit);
    // Receiving all 100 MiB while the reply's backlog never exceeds four chunkSize shows the body
    // was consumed as it arrived.
    EXPECT_LE(outcome.mostBuffered, 4 * BoundedReply::chunkSize);
}

TEST_F(BoundedReplyTest, ABodyCutShortIsAnError)
{
    Response truncated = answer(QByteArray(1000, 'x'));
    // The test expects this response to arrive short of its announced 1000 bytes while still
    // carrying a 200 status.
    truncated.behaviour = Behaviour::truncate;
    const Outcome outcome = fetch(truncated, 64 * KiB, 64 * KiB);
    EXPECT_EQ(outcome.status, 200);
    EXPECT_NE(outcome.error, QNetworkReply::NoError);
    // Qt lists network and proxy errors below ContentAccessDenied, so the cut-off must surface as
    // a transport error rather than an HTTP content one.
    EXPECT_LT(outcome.error, QNetworkReply::ContentAccessDenied);
    EXPECT_FALSE(outcome.isOverLimit);
}

} // namespace
