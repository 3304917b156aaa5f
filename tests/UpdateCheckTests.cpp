/*
 * Tests UpdateCheck against a LoopbackHttpServer. The fixture points the update-URL environment
 * variable at the local server, and each test sets a canned response for the feed path, builds an
 * UpdateCheck with a running version, calls ask() and waits for finished before reading result().
 * The cases cover how feed answers are validated and compared, the body-size and total-time
 * limits, the cache bypass, the rule that a known result is final while an unknown one is asked
 * again, destroying a check mid-request, the address override, and the static parts/isNewer
 * version comparison.
 */
#include "LoopbackHttpServer.h"
#include "Platform/HttpSession.h"
#include "QtTestApplication.h"
#include "UpdateCheck.h"

#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QPointer>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <ostream>

// gtest calls these PrintTo overloads when it prints QString and Result values in failure
// messages.
void PrintTo(const QString &string, std::ostream *out)
{
    *out << '"' << string.toStdString() << '"';
}

void PrintTo(const UpdateCheck::Result &result, std::ostream *out)
{
    switch (result.kind) {
    case UpdateCheck::Result::Kind::available: *out << "available(" << result.version.toStdString() << ")"; return;
    case UpdateCheck::Result::Kind::unknown: *out << "unknown"; return;
    case UpdateCheck::Result::Kind::upToDate: *out << "upToDate"; return;
    }
}

namespace {

using Result = UpdateCheck::Result;

// Far above the transfer timeout, so a hanging check fails the test instead
// of waiting forever.
constexpr int answerWaitMs = 8000;
// How long to watch for a request that must not come; a loopback request
// arrives within milliseconds.
constexpr int silenceWaitMs = 300;

const QByteArray feedPath = "/version.json";

// The version text goes in without escaping. For example, feedBody("2.0") is {"version":"2.0"},
// which is 17 bytes.
QByteArray feedBody(const char *version)
{
    return QByteArray(R"({"version":")") + version + R"("})";
}

class UpdateCheckTest : public ::testing::Test {
protected:
    // The network needs an application object and an event loop on this
    // thread, before the fixture's server is made.
    static void SetUpTestSuite() { QtTestApplication::ensure(); }

    void SetUp() override
    {
        ASSERT_TRUE(server.isListening());
        // Set before every test, because UpdateCheck reads the feed address from this variable.
        // TearDown removes it again so tests without the fixture see the default.
        qputenv("TUMBOLT_UPDATE_URL", server.baseUrl().toUtf8());
    }
    void TearDown() override { qunsetenv("TUMBOLT_UPDATE_URL"); }

    // Runs one ask() to its end; false when it never finished.
    static bool askAndWait(UpdateCheck &check)
    {
        // The spy exists before ask() is called, so an emission during ask() is also recorded.
        QSignalSpy finished(&check, &UpdateCheck::finished);
        check.ask();
        return finished.wait(answerWaitMs);
    }

    // True when the server receives no request for a while.
    bool staysSilent()
    {
        // The wait lasts silenceWaitMs, 300 ms; any request in that time makes this false.
        QSignalSpy received(&server, &LoopbackHttpServer::requestReceived);
        return !received.wait(silenceWaitMs);
    }

    LoopbackHttpServer server;
};

TEST_F(UpdateCheckTest, FeedAnswersDecideTheResult)
{
    struct Case {
        const char *name;
        const char *running;
        int status;
        QByteArray body;
        Result expected;
    };
    // Parts compare as numbers, so 1.10 is newer than 1.9. Missing parts count as zero, so 1.2
    // equals 1.2.0. Only status 200 with a JSON object whose "version" is a string gives a known
    // result, and other keys are ignored.
    const Case cases[] = {
        {"newer by numbers, not by text", "1.9", 200, feedBody("1.10"), Result::available("1.10")},
        {"equal with padding", "1.2.0", 200, feedBody("1.2"), Result::upToDate()},
        {"older feed", "2.0", 200, feedBody("1.99.99"), Result::upToDate()},
        {"other keys ignored", "1.3", 200, R"({"notes":"x","version":"1.4.0","n":1})", Result::available("1.4.0")},
        {"not found", "1.0", 404, feedBody("9.9"), Result::unknown()},
        {"server error", "1.0", 500, feedBody("9.9"), Result::unknown()},
        {"success but not 200", "1.0", 201, feedBody("9.9"), Result::unknown()},
        {"version is a number", "1.0", 200, R"({"version":2})", Result::unknown()},
        {"version missing", "1.0", 200, R"({"latest":"9.9"})", Result::unknown()},
        {"not JSON", "1.0", 200, "<html>9.9</html>", Result::unknown()},
        {"JSON but not an object", "1.0", 200, R"(["9.9"])", Result::unknown()},
        {"empty body", "1.0", 200, "", Result::unknown()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.respond(feedPath, c.status, c.body, {{"Content-Type", "application/json"}});
        UpdateCheck check(QString::fromLatin1(c.running));
        QSignalSpy changed(&check, &UpdateCheck::resultChanged);

        ASSERT_TRUE(askAndWait(check));
        EXPECT_EQ(check.result(), c.expected);
        // A fresh check starts out unknown, so resultChanged fires only when the answer is known,
        // and an unknown answer emits nothing.
        EXPECT_EQ(changed.count(), c.expected == Result::unknown() ? 0 : 1);
    }
}

// The feed is untrusted: what it says reaches the footer and an analytics
// property, so only a short version of digits and dots is believed.
TEST_F(UpdateCheckTest, FeedBodiesAreBelievedOnlyWhenSmallAndPlain)
{
    constexpr qsizetype feedLimit = 64 * 1024;
    // A feed document padded with spaces to exactly `size` bytes.
    const auto padded = [](const char *version, qsizetype size) {
        QByteArray body = feedBody(version);
        return body + QByteArray(size - body.size(), ' ');
    };
    const struct {
        const char *name;
        QByteArray body;
        Result expected;
    } cases[] = {
        {"plain", feedBody("2.0.1"), Result::available("2.0.1")},
        {"32 characters", feedBody("1.2.3.4.5.6.7.8.9.10.11.12.13.14"),
         Result::available("1.2.3.4.5.6.7.8.9.10.11.12.13.14")},
        {"33 characters", feedBody("1.2.3.4.5.6.7.8.9.10.11.12.13.145"), Result::unknown()},
        {"a 20 MB version", QByteArray(R"({"version":")") + QByteArray(20 << 20, '9') + R"("})", Result::unknown()},
        {"body of exactly 64 KiB", padded("3.0", feedLimit), Result::available("3.0")},
        {"body one byte over 64 KiB", padded("3.0", feedLimit + 1), Result::unknown()},
        {"a suffix", feedBody("1.3-beta"), Result::unknown()},
        {"a prefix", feedBody("v2.0"), Result::unknown()},
        {"a space", feedBody(" 2.0"), Result::unknown()},
        {"two dots in a row", feedBody("2..0"), Result::unknown()},
        {"leading dot", feedBody(".2"), Result::unknown()},
        {"trailing dot", feedBody("2."), Result::unknown()},
        {"empty", feedBody(""), Result::unknown()},
        {"a sign", feedBody("+2"), Result::unknown()},
        {"other digits", feedBody("\u0663.0"), Result::unknown()},
        {"a line break", feedBody("2.0\n"), Result::unknown()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        server.respond(feedPath, 200, c.body);
        UpdateCheck check(QStringLiteral("1.0"));
        ASSERT_TRUE(askAndWait(check));
        EXPECT_EQ(check.result(), c.expected);
    }
}

// The five seconds bound the whole check, not each silence: a host that
// trickles its answer is given up on like one that says nothing.
TEST_F(UpdateCheckTest, SlowFeedsAreGivenUpAfterFiveSecondsInTotal)
{
    const struct {
        const char *name;
        int byteIntervalMs;
        Result expected;
    } cases[] = {
        {"slow but in time", 20, Result::available("2.0")},
        {"one byte every 400 ms", 400, Result::unknown()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackHttpServer::Response trickle;
        // At 20 ms a byte, the 37 bytes arrive in about 0.74 s, well within the bound.
        trickle.body = feedBody("2.0") + QByteArray(20, ' '); // 37 bytes
        trickle.behaviour = LoopbackHttpServer::Response::Behaviour::trickle;
        trickle.intervalMs = c.byteIntervalMs;
        server.setResponse(feedPath, trickle);
        UpdateCheck check(QStringLiteral("1.0"));
        // At 400 ms a byte the whole body would take 14.8 s.
        ASSERT_TRUE(askAndWait(check));
        EXPECT_EQ(check.result(), c.expected);
    }
}

TEST_F(UpdateCheckTest, RequestIsAPlainGetThatBypassesCaches)
{
    server.respond(feedPath, 200, feedBody("1.0"));
    UpdateCheck check(QStringLiteral("1.0"));

    ASSERT_TRUE(askAndWait(check));
    // Exactly one request reaches the server, and it must ask caches not to answer by carrying
    // no-cache.
    ASSERT_EQ(server.requests().size(), 1);
    const LoopbackHttpServer::Request &request = server.requests().first();
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.target, feedPath);
    EXPECT_TRUE(request.header("Cache-Control").contains("no-cache")) << request.header("Cache-Control").toStdString();
}

// The shared session has no cache today; one may come, and must not answer
// for the feed.
TEST_F(UpdateCheckTest, CachedFeedIsNotUsed)
{
    QTemporaryDir cacheDir;
    ASSERT_TRUE(cacheDir.isValid());
    // The cache goes on the shared session, and the scope guard takes it off again even when an
    // ASSERT returns early.
    auto *cache = new QNetworkDiskCache;
    cache->setCacheDirectory(cacheDir.path());
    HttpSession::shared()->setCache(cache);
    const auto removeCache = qScopeGuard([] { HttpSession::shared()->setCache(nullptr); });

    // The one-hour max-age makes both answers storable, so only the request's own header can force
    // a trip to the server.
    const LoopbackHttpServer::Headers cacheable = {{"Cache-Control", "public, max-age=3600"}};
    server.respond(feedPath, 200, feedBody("1.0"), cacheable);
    UpdateCheck first(QStringLiteral("1.0"));
    ASSERT_TRUE(askAndWait(first));
    ASSERT_EQ(first.result(), Result::upToDate());
    // The answer was stored, so a request honouring the cache would stay local.
    ASSERT_TRUE(cache->metaData(UpdateCheck::feed()).isValid());

    server.respond(feedPath, 200, feedBody("2.0"), cacheable);
    UpdateCheck second(QStringLiteral("1.0"));
    ASSERT_TRUE(askAndWait(second));
    // The second check reached the server and saw the new version, instead of the stored 1.0.
    EXPECT_EQ(server.requests(feedPath).size(), 2);
    EXPECT_EQ(second.result(), Result::available("2.0"));
}

TEST_F(UpdateCheckTest, KnownResultIsFinal)
{
    const struct {
        const char *feedVersion;
        Result expected;
    } cases[] = {
        {"1.0", Result::upToDate()},
        {"2.0", Result::available("2.0")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.feedVersion);
        // Requests are cleared per case so that the count below covers only this case.
        server.clearRequests();
        server.respond(feedPath, 200, feedBody(c.feedVersion));
        UpdateCheck check(QStringLiteral("1.0"));
        ASSERT_TRUE(askAndWait(check));
        ASSERT_EQ(check.result(), c.expected);

        // Even a feed that now says something else is not asked again.
        server.respond(feedPath, 200, feedBody("3.0"));
        QSignalSpy finished(&check, &UpdateCheck::finished);
        // Once the result is known, ask() sends nothing and emits no finished, so it is called
        // directly rather than through askAndWait.
        check.ask();
        EXPECT_TRUE(staysSilent());
        EXPECT_EQ(server.requests().size(), 1);
        EXPECT_EQ(finished.count(), 0);
        EXPECT_EQ(check.result(), c.expected);
    }
}

TEST_F(UpdateCheckTest, FailedCheckIsRetried)
{
    server.respond(feedPath, 404);
    UpdateCheck check(QStringLiteral("1.0"));
    ASSERT_TRUE(askAndWait(check));
    ASSERT_EQ(check.result(), Result::unknown());

    server.respond(feedPath, 200, feedBody("1.1"));
    // The same object asks again after an unknown result, and this second request succeeds.
    ASSERT_TRUE(askAndWait(check));
    EXPECT_EQ(server.requests(feedPath).size(), 2);
    EXPECT_EQ(check.result(), Result::available("1.1"));
}

TEST_F(UpdateCheckTest, DroppedConnectionLeavesResultUnknown)
{
    // The server closes the connection without answering.
    server.drop(feedPath);
    UpdateCheck check(QStringLiteral("1.0"));
    ASSERT_TRUE(askAndWait(check));
    EXPECT_EQ(check.result(), Result::unknown());
}

// Takes the transfer timeout, about five seconds.
TEST_F(UpdateCheckTest, SilentHostTimesOut)
{
    server.neverAnswer(feedPath);
    UpdateCheck check(QStringLiteral("1.0"));
    QSignalSpy changed(&check, &UpdateCheck::resultChanged);

    ASSERT_TRUE(askAndWait(check));
    EXPECT_EQ(server.requests(feedPath).size(), 1);
    EXPECT_EQ(check.result(), Result::unknown());
    // Timing out leaves the result unknown, and as with every unknown result, no change is
    // signalled.
    EXPECT_EQ(changed.count(), 0);
}

TEST_F(UpdateCheckTest, NoRunningVersionSendsNothing)
{
    server.respond(feedPath, 200, feedBody("9.9"));
    // Without a running version there is nothing to compare, so ask() sends no request and emits
    // no finished; askAndWait would only time out here.
    UpdateCheck check(std::nullopt);
    QSignalSpy finished(&check, &UpdateCheck::finished);

    check.ask();
    EXPECT_TRUE(staysSilent());
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_EQ(finished.count(), 0);
    EXPECT_EQ(check.result(), Result::unknown());
}

TEST_F(UpdateCheckTest, CompiledInVersionIsTheDefault)
{
    ASSERT_TRUE(UpdateCheck::current().has_value());
    // The compiled-in version must exist and parse into at least one part.
    EXPECT_FALSE(UpdateCheck::parts(*UpdateCheck::current()).isEmpty());

    // A default check compares against the compiled-in version.
    server.respond(feedPath, 200, feedBody("0"));
    UpdateCheck check;
    ASSERT_TRUE(askAndWait(check));
    EXPECT_EQ(check.result(), Result::upToDate());
}

TEST_F(UpdateCheckTest, CheckDestroyedWhileAskingIsLeftAlone)
{
    // This is a separate server, so it can be destroyed while the request is still open; the
    // fixture's TearDown still unsets the variable afterwards.
    auto silent = std::make_unique<LoopbackHttpServer>();
    ASSERT_TRUE(silent->isListening());
    silent->neverAnswer(feedPath);
    qputenv("TUMBOLT_UPDATE_URL", silent->baseUrl().toUtf8());

    bool ended = false;
    QPointer<QNetworkReply> reply;
    const QMetaObject::Connection watch =
        QObject::connect(HttpSession::shared(), &QNetworkAccessManager::finished, [&](QNetworkReply *finished) {
            ended = true;
            reply = finished;
        });
    {
        QSignalSpy received(silent.get(), &LoopbackHttpServer::requestReceived);
        UpdateCheck check(QStringLiteral("1.0"));
        check.ask();
        ASSERT_TRUE(received.wait(answerWaitMs));
    }

    // Closing the connection ends the reply after its check is gone: the
    // reply must still be cleaned up, and must not reach the dead check (a
    // memory checker such as valgrind or ASan reports it if it does).
    silent.reset();
    ASSERT_TRUE(QTest::qWaitFor([&ended] { return ended; }, answerWaitMs));
    EXPECT_TRUE(QTest::qWaitFor([&reply] { return reply.isNull(); }, answerWaitMs));
    // Disconnected because the lambda captures locals by reference, while the shared session
    // outlives the test.
    QObject::disconnect(watch);
}

TEST(UpdateCheckAddresses, HostCanBeReplaced)
{
    const struct {
        const char *variable; // nullptr: unset
        const char *home;
        const char *feed;
    } cases[] = {
        {nullptr, "https://tumbolt.app/", "https://tumbolt.app/version.json"},
        {"", "https://tumbolt.app/", "https://tumbolt.app/version.json"},
        {"http://127.0.0.1:8080", "http://127.0.0.1:8080/", "http://127.0.0.1:8080/version.json"},
        {"http://127.0.0.1:8080/", "http://127.0.0.1:8080/", "http://127.0.0.1:8080/version.json"},
        {"http://127.0.0.1:8080/mirror/", "http://127.0.0.1:8080/mirror/", "http://127.0.0.1:8080/mirror/version.json"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.variable ? c.variable : "(unset)");
        if (c.variable)
            qputenv("TUMBOLT_UPDATE_URL", c.variable);
        else
            qunsetenv("TUMBOLT_UPDATE_URL");
        EXPECT_EQ(UpdateCheck::home(), QUrl(QString::fromLatin1(c.home)));
        EXPECT_EQ(UpdateCheck::feed(), QUrl(QString::fromLatin1(c.feed)));
    }
    // Unset so that later tests do not see the last case's value.
    qunsetenv("TUMBOLT_UPDATE_URL");
}

TEST(UpdateCheckVersions, Parts)
{
    constexpr qint64 max = std::numeric_limits<qint64>::max();
    constexpr qint64 min = std::numeric_limits<qint64>::min();
    const struct {
        const char *version;
        QList<qint64> parts;
    } cases[] = {
        {"1.2.0", {1, 2, 0}},
        {"007.10", {7, 10}},
        {"1..2", {1, 2}},
        {".1.", {1}},
        {"", {}},
        {"...", {}},
        {"1.3-beta", {1, 0}},
        {"v1.2", {0, 2}},
        {"+3", {3}},
        {"-1", {-1}},
        {"+", {0}},
        {"-", {0}},
        {"+-1", {0}},
        {"1-", {0}},
        {" 1", {0}},
        {"1 ", {0}},
        {"1e3", {0}},
        {"0x10", {0}},
        {"9223372036854775807", {max}},
        {"9223372036854775808", {0}},
        {"-9223372036854775808", {min}},
        {"-9223372036854775809", {0}},
        {"99999999999999999999", {0}},
        {"18446744073709551617", {0}}, // wraps to 1 in 64 unsigned bits
        {"\u0663", {0}},               // ARABIC-INDIC DIGIT THREE
        {"\uff11.2", {0, 2}},          // FULLWIDTH DIGIT ONE
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.version);
        EXPECT_EQ(UpdateCheck::parts(QString::fromUtf8(c.version)), c.parts);
    }
}

TEST(UpdateCheckVersions, IsNewer)
{
    // order: 1 when a is newer than b, 0 when they count as equal, -1 when b is newer.
    const struct {
        const char *a;
        const char *b;
        int order;
    } cases[] = {
        {"1.2", "1.2.0", 0},
        {"1.10", "1.9", 1},
        {"2", "1.99.99", 1},
        {"1.2.10", "1.2.3", 1},
        {"1.0.1", "1", 1},
        {"1", "1.0.-1", 1},
        {"1.3-beta", "1.0", 0},
        {"1.3-beta", "1.0.1", -1},
        {"1..2", "1.2", 0},
        {"+3", "3", 0},
        {"-1", "0", -1},
        {"99999999999999999999", "0", 0},
        {"99999999999999999999", "1", -1},
        {"9223372036854775807", "-9223372036854775808", 1},
        {"", "0.0", 0},
        {"", "0.0.1", -1},
        {" 2", "1", -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        const QString a = QString::fromUtf8(c.a);
        const QString b = QString::fromUtf8(c.b);
        // Both directions are checked, so a pair counted as equal must be newer in neither.
        EXPECT_EQ(UpdateCheck::isNewer(a, b), c.order > 0);
        EXPECT_EQ(UpdateCheck::isNewer(b, a), c.order < 0);
    }
}

} // namespace
