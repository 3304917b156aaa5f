/*
 * Drives Analytics end to end against a local HTTP server. Each test seeds or removes
 * analytics.json in a temporary data home, builds an Analytics from an Environment pointing at the
 * server, calls start, track, engage, flush, setEnabled and stop, then checks the in-memory
 * queues, the requests the server received and the saved store. A fixed clock pins the moment and
 * time zone, so times, local hours and day counts are exact, and moving it lets tests step past
 * retry pauses. settled() waits out any background flush before anything is inspected.
 */
#include "Analytics.h"
#include "AppState.h"
#include "BackgroundHttpServer.h"
#include "FixedClock.h"
#include "HostileFile.h"
#include "Platform/SystemInfo.h"
#include "QtTestApplication.h"
#include "TemporaryDataHome.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <optional>
#include <ostream>

// gtest uses these to print QString and QJsonValue in failure messages as readable text.
void PrintTo(const QString &string, std::ostream *out)
{
    *out << '"' << string.toStdString() << '"';
}

// A lone value is wrapped in an array because QJsonDocument only holds arrays and objects; the
// number 3 prints as [3].
void PrintTo(const QJsonValue &value, std::ostream *out)
{
    *out << QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact).toStdString();
}

namespace {

// Fixed environment values the tests compare against; storedDeviceID is what seed() writes, so a
// restored device ID can be told from a freshly made one.
const QString token = QStringLiteral("0123456789abcdef0123456789abcdef");
const QString appVersion = QStringLiteral("2.3.0");
const QString osVersion = QStringLiteral("6.1.0");
const QString machine = QStringLiteral("Test Board 9");
const QString storedDeviceID = QStringLiteral("6F1D0E2A-3B4C-4D5E-8F60-718293A4B5C6");

// Far above a loopback round trip, so a flush that never settles fails the
// test instead of hanging it.
constexpr int flushWaitMs = 8000;

// Seconds from 1970-01-01 to 2001-01-01, the store's reference date.
constexpr double referenceUnixSeconds = 978307200;

// Milliseconds since 1970 over 1000, less the reference offset: 2001-01-01T00:00:00Z gives 0.
double storeSeconds(const QDateTime &moment)
{
    return double(moment.toMSecsSinceEpoch()) / 1000.0 - referenceUnixSeconds;
}

// Upper-case hexadecimal only, so a lower-case UUID does not match.
bool isUuidText(const QString &text)
{
    static const QRegularExpression uuid(
        QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
    return uuid.match(text).hasMatch();
}

// The keys every event carries besides the caller's.
const QSet<QString> commonKeys = {"platform", "app_version",   "os_version",         "mac_model",  "locale",
                                  "timezone", "launch_number", "days_since_install", "local_hour", "local_weekday",
                                  "$os"};
// Keys added from the identity and the clock; a caller's properties of these names never replace
// them, unlike the common keys.
const QSet<QString> identityKeys = {"token", "distinct_id", "$device_id", "time", "$insert_id"};

// A set, so comparisons ignore the order of keys.
QSet<QString> keySet(const QJsonObject &object)
{
    const QStringList keys = object.keys();
    return {keys.begin(), keys.end()};
}

QStringList eventNames(const QList<QJsonObject> &records)
{
    QStringList names;
    for (const QJsonObject &record : records)
        names.append(record.value("event").toString());
    return names;
}

// The operation of each profile update: its one key that is not an identity key.
QStringList operations(const QList<QJsonObject> &profiles)
{
    // The keys every profile update carries; any other key counts as an operation, so an update
    // with two operation keys adds both.
    static const QSet<QString> identity = {"$token", "$distinct_id", "$device_id", "$time"};
    QStringList ops;
    for (const QJsonObject &profile : profiles) {
        for (const QString &key : profile.keys()) {
            if (!identity.contains(key))
                ops.append(key);
        }
    }
    return ops;
}

// Elements that are not objects become empty objects.
QList<QJsonObject> objects(const QJsonArray &array)
{
    QList<QJsonObject> out;
    for (const QJsonValue &value : array)
        out.append(value.toObject());
    return out;
}

// The records of one upload.
QList<QJsonObject> uploaded(const BackgroundHttpServer::Request &request)
{
    // An upload body is one JSON array of records; a body that does not parse gives an empty list.
    return objects(QJsonDocument::fromJson(request.body).array());
}

// Returns the first record of that event; when there is none it adds a non-fatal failure and
// returns an empty object, so the test goes on.
QJsonObject record(const QList<QJsonObject> &records, const QString &event)
{
    for (const QJsonObject &r : records) {
        if (r.value("event").toString() == event)
            return r;
    }
    ADD_FAILURE() << "no " << event.toStdString() << " record";
    return {};
}

QJsonObject properties(const QList<QJsonObject> &records, const QString &event)
{
    return record(records, event).value("properties").toObject();
}

// Returns what the first update holding this operation key holds under it, with the same non-fatal
// failure when none does.
QJsonObject profile(const QList<QJsonObject> &profiles, const QString &operation)
{
    for (const QJsonObject &p : profiles) {
        if (p.contains(operation))
            return p.value(operation).toObject();
    }
    ADD_FAILURE() << "no " << operation.toStdString() << " update";
    return {};
}

// Compact output has no line breaks, the form seed() writes into the store.
QByteArray compact(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// What an earlier run left in analytics.json.
struct StoreSeed {
    int events = 0;   // queued as "Seeded 0", "Seeded 1", …
    int profiles = 0; // queued as "$set" updates {"n": 0}, {"n": 1}, …
    // Defaults to the running version, so a seeded store reads as the same version unless a case
    // changes it.
    std::optional<QString> lastSeenVersion = appVersion;
    // start() adds one to this, so a seeded store launches as number 2 unless a case sets another
    // count.
    int launchCount = 1;
    QDateTime installedAt = QDateTime(QDate(2026, 2, 20), QTime(12, 0), Qt::UTC);
    bool isEnabled = true;
};

// Each test gets its own temporary data home, fixed clock and local server, so no store or request
// carries over between tests.
class AnalyticsTest : public ::testing::Test {
protected:
    // Replies, timers and queued calls need an application and its event
    // loop on this thread.
    static void SetUpTestSuite() { QtTestApplication::ensure(); }

    void SetUp() override
    {
        // Every test begins with both endpoints answering 200; tests that need other answers set
        // them again.
        ASSERT_TRUE(server.isListening());
        answer(200);
    }

    // In the order token, base URL, app version, OS version, machine; passing another version
    // stands for running a different build.
    Analytics::Environment environment(const QString &version = appVersion) const
    {
        return {token, QUrl(server.baseUrl()), version, osVersion, machine};
    }

    // Both endpoints give the same status with the body "1".
    void answer(int status)
    {
        server.respond("/track", status, "1");
        server.respond("/engage", status, "1");
    }

    QString storePath() const { return home.folder() + QStringLiteral("/analytics.json"); }
    // A missing or unparseable file reads as an empty object, whose lookups give undefined values.
    QJsonObject stored() const { return QJsonDocument::fromJson(TemporaryDataHome::read(storePath())).object(); }
    // The records of a stored queue, decoded from their JSON texts.
    QList<QJsonObject> storedQueue(const char *key) const
    {
        QList<QJsonObject> out;
        for (const QJsonValue &text : stored().value(key).toArray())
            out.append(QJsonDocument::fromJson(text.toString().toUtf8()).object());
        return out;
    }

    // Writes the store an earlier run would leave: the fixed device ID, the seeded flags and
    // counts, and each queued record as its compact JSON text. lastSeenVersion is left out
    // entirely when the seed has none.
    void seed(const StoreSeed &s) const
    {
        QJsonArray events;
        for (int i = 0; i < s.events; ++i) {
            const QJsonObject r{{"event", QStringLiteral("Seeded %1").arg(i)}, {"properties", QJsonObject{{"n", i}}}};
            events.append(QString::fromUtf8(compact(r)));
        }
        QJsonArray profiles;
        for (int i = 0; i < s.profiles; ++i) {
            const QJsonObject p{{"$token", token}, {"$set", QJsonObject{{"n", i}}}};
            profiles.append(QString::fromUtf8(compact(p)));
        }
        QJsonObject store{{"deviceID", storedDeviceID},   {"isEnabled", s.isEnabled},
                          {"launchCount", s.launchCount}, {"installedAt", storeSeconds(s.installedAt)},
                          {"pendingEvents", events},      {"pendingProfiles", profiles}};
        if (s.lastSeenVersion)
            store.insert("lastSeenVersion", *s.lastSeenVersion);
        TemporaryDataHome::write(storePath(), compact(store));
    }

    // Waits until no background flush is in flight.
    static bool settled(Analytics &analytics)
    {
        // Returns at once when nothing is in flight; otherwise waits for flushFinished and gives
        // false if it does not come within flushWaitMs.
        if (!analytics.isFlushing())
            return true;
        QSignalSpy finished(&analytics, &Analytics::flushFinished);
        return finished.wait(flushWaitMs);
    }

    TemporaryDataHome home;
    // A Sunday evening in Seoul: 2026-03-01T09:30:00Z.
    FixedClock clock{"Asia/Seoul", 2026, 3, 1, 18, 30, 0};
    BackgroundHttpServer server;
};

// MARK: Launch

TEST_F(AnalyticsTest, LaunchRecordsTellFirstLaunchRepeatAndUpdate)
{
    // Per case: whether a store exists, the version it saw last, the version running, and the
    // events and profile operations start() must queue.
    struct Case {
        const char *name;
        bool hasStore;
        std::optional<QString> storedVersion;
        QString running;
        QStringList events;
        QStringList operations;
    };
    const QStringList launched{"App Launched"};
    const QStringList updated{"App Launched", "App Updated"};
    // A returning launch queues $add then $set; only a first launch puts $set_once before them.
    const QStringList again{"$add", "$set"};
    const Case cases[] = {
        {"first launch", false, std::nullopt, appVersion, launched, {"$set_once", "$add", "$set"}},
        {"same version again", true, appVersion, appVersion, launched, again},
        {"after an update", true, QStringLiteral("2.2.9"), appVersion, updated, again},
        {"from a build without a version", true, QStringLiteral("dev"), appVersion, updated, again},
        {"to a build without a version", true, appVersion, QStringLiteral("dev"), updated, again},
        {"launched before, version never seen", true, std::nullopt, appVersion, launched, again},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts without a store; a seeded one holds launchCount 4, which start() makes
        // 5.
        QFile::remove(storePath());
        if (c.hasStore)
            seed({.lastSeenVersion = c.storedVersion, .launchCount = 4});
        // Requests of the previous case are cleared, so the counts below are this case's.
        server.clearRequests();

        Analytics analytics(environment(c.running));
        analytics.start();
        ASSERT_TRUE(analytics.hasStarted());
        const int launches = c.hasStore ? 5 : 1;
        EXPECT_EQ(analytics.launchCount(), launches);
        EXPECT_EQ(eventNames(analytics.queue()), c.events);
        EXPECT_EQ(operations(analytics.profileQueue()), c.operations);

        const QJsonObject launch = properties(analytics.queue(), "App Launched");
        const bool isAfterUpdate = c.events == updated;
        EXPECT_EQ(launch.value("is_first_launch"), QJsonValue(!c.hasStore));
        EXPECT_EQ(launch.value("is_after_update"), QJsonValue(isAfterUpdate));
        // previous_app_version is absent, not null, when no version was stored.
        EXPECT_EQ(launch.value("previous_app_version"),
                  c.storedVersion ? QJsonValue(*c.storedVersion) : QJsonValue(QJsonValue::Undefined));
        EXPECT_EQ(launch.value("launch_number"), QJsonValue(launches));
        EXPECT_EQ(launch.value("app_version"), QJsonValue(c.running));
        if (isAfterUpdate) {
            const QJsonObject update = properties(analytics.queue(), "App Updated");
            EXPECT_EQ(update.value("from_app_version"), QJsonValue(*c.storedVersion));
            EXPECT_EQ(update.value("to_app_version"), QJsonValue(c.running));
        }

        if (!c.hasStore) {
            // Sent once, on the first launch only; first_seen_at is the fixed clock's moment
            // written in UTC.
            EXPECT_EQ(profile(analytics.profileQueue(), "$set_once"),
                      QJsonObject({{"first_seen_at", "2026-03-01T09:30:00Z"},
                                   {"install_app_version", c.running},
                                   {"install_os_version", osVersion},
                                   {"install_mac_model", machine}}));
        }
        // total_launches is raised by one each launch rather than set to the count.
        EXPECT_EQ(profile(analytics.profileQueue(), "$add"), QJsonObject({{"total_launches", 1}}));
        const QJsonObject set = profile(analytics.profileQueue(), "$set");
        // $set holds exactly these six keys, nothing about the user's wishes.
        EXPECT_EQ(keySet(set),
                  QSet<QString>({"app_version", "os_version", "mac_model", "locale", "timezone", "screen_count"}));
        EXPECT_EQ(set.value("app_version"), QJsonValue(c.running));
        EXPECT_EQ(set.value("timezone"), QJsonValue("Asia/Seoul"));
        EXPECT_EQ(set.value("locale"), QJsonValue(SystemInfo::localeIdentifier()));
        EXPECT_EQ(set.value("screen_count"), QJsonValue(0)); // no screens without a GUI application

        // The launch flushes at once, and saves after the answer.
        ASSERT_TRUE(settled(analytics));
        // One upload to /track carries every event the launch queued.
        ASSERT_EQ(server.requests("/track").size(), 1);
        EXPECT_EQ(eventNames(uploaded(server.requests("/track").first())), c.events);
        // After a 200 both queues are empty.
        EXPECT_TRUE(analytics.queue().isEmpty());
        EXPECT_TRUE(analytics.profileQueue().isEmpty());

        const QJsonObject store = stored();
        EXPECT_EQ(store.value("launchCount"), QJsonValue(launches));
        EXPECT_EQ(store.value("lastSeenVersion"), QJsonValue(c.running));
        EXPECT_EQ(store.value("isEnabled"), QJsonValue(true));
        // A seeded store keeps its device ID and install time; a fresh one gets a new UUID and the
        // clock's moment.
        if (c.hasStore) {
            EXPECT_EQ(store.value("deviceID"), QJsonValue(storedDeviceID));
            EXPECT_EQ(store.value("installedAt"), QJsonValue(storeSeconds(StoreSeed{}.installedAt)));
        } else {
            EXPECT_TRUE(isUuidText(store.value("deviceID").toString()));
            EXPECT_EQ(store.value("installedAt"), QJsonValue(storeSeconds(clock.now())));
        }
        // The saved device ID is the one the object reports.
        EXPECT_EQ(store.value("deviceID").toString(), analytics.deviceID());
    }
}

TEST_F(AnalyticsTest, StartCountsOnlyOnce)
{
    Analytics analytics(environment());
    analytics.start();
    ASSERT_TRUE(settled(analytics));
    // A second start after the first has settled counts no launch, queues nothing and starts no
    // flush.
    analytics.start();
    EXPECT_EQ(analytics.launchCount(), 1);
    EXPECT_TRUE(analytics.queue().isEmpty());
    EXPECT_FALSE(analytics.isFlushing());
}

TEST_F(AnalyticsTest, StoreFileIsPrivateAndQueuesSurviveARestart)
{
    answer(503); // everything stays queued
    Analytics analytics(environment());
    analytics.start();
    ASSERT_TRUE(settled(analytics));
    // Quotes, a backslash, a newline, a tab, a control character, a line separator and non-ASCII
    // text: the saved JSON must escape them all and read them back unchanged.
    analytics.track("Tricky",
                    {{"text",
                      QStringLiteral("quote\" backslash\\ newline\n tab\t "
                                     "control\x01 separator\u2028 돌 🪨")}});
    // Three events: the launch, "Tricky" and "App Quit", which stop() adds.
    analytics.stop();
    ASSERT_EQ(analytics.queue().size(), 3);

    struct stat st { };
    ASSERT_EQ(::stat(QFile::encodeName(storePath()).constData(), &st), 0);
    // Compared bit for bit: the owner reads and writes, group and others get nothing.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    const QByteArray file = TemporaryDataHome::read(storePath());
    // The store is one line; the pattern checks launchCount is saved as the integer 1, not 1.0 or
    // 10.
    EXPECT_FALSE(file.contains('\n'));
    EXPECT_TRUE(QRegularExpression(QStringLiteral(R"("launchCount":1[,}])")).match(QString::fromUtf8(file)).hasMatch())
        << file.left(200).toStdString();

    // A second object reading the same file without start() restores the same queues and identity,
    // and its launch count stays 1.
    Analytics next(environment());
    EXPECT_EQ(next.queue(), analytics.queue());
    EXPECT_EQ(next.profileQueue(), analytics.profileQueue());
    EXPECT_EQ(next.deviceID(), analytics.deviceID());
    EXPECT_EQ(next.launchCount(), 1);
    EXPECT_EQ(next.installedAt(), analytics.installedAt());
    EXPECT_EQ(next.lastSeenVersion(), std::optional<QString>(appVersion));
    EXPECT_TRUE(next.isEnabled());
}

// MARK: Records

TEST_F(AnalyticsTest, EventPropertiesLayerCommonThenCallerThenIdentity)
{
    answer(503); // keep everything queued
    // Seeded at 6, so this start is launch 7.
    seed({.launchCount = 6});
    Analytics analytics(environment());
    analytics.start();
    ASSERT_TRUE(settled(analytics));

    // Colliding keys: the common ones, launch_number and locale, take the caller's value, the
    // identity ones keep their own, and a null property is dropped.
    analytics.track("Rock Broken",
                    {{"launch_number", 99},
                     {"locale", "xx_XX"},
                     {"pieces", 3},
                     {"note", QJsonValue()}, // absent: left out
                     {"token", "mine"},
                     {"time", 1},
                     {"distinct_id", "me"},
                     {"$device_id", "mine"},
                     {"$insert_id", "same"}});
    // The launch event and this one.
    ASSERT_EQ(analytics.queue().size(), 2);
    const QJsonObject broken = analytics.queue().last();
    // A queued record holds only its event name and properties.
    EXPECT_EQ(keySet(broken), QSet<QString>({"event", "properties"}));
    EXPECT_EQ(broken.value("event"), QJsonValue("Rock Broken"));

    const QJsonObject props = broken.value("properties").toObject();
    EXPECT_EQ(keySet(props), commonKeys + identityKeys + QSet<QString>({"pieces"}));
    EXPECT_EQ(props.value("launch_number"), QJsonValue(99));
    EXPECT_EQ(props.value("locale"), QJsonValue("xx_XX"));
    EXPECT_EQ(props.value("pieces"), QJsonValue(3));
    EXPECT_EQ(props.value("token"), QJsonValue(token));
    // time is milliseconds since 1970, held as a double.
    EXPECT_EQ(props.value("time"), QJsonValue(double(clock.now().toMSecsSinceEpoch())));
    // distinct_id is the device ID behind the "$device:" prefix.
    EXPECT_EQ(props.value("distinct_id"), QJsonValue("$device:" + storedDeviceID));
    EXPECT_EQ(props.value("$device_id"), QJsonValue(storedDeviceID));
    const QString insertID = props.value("$insert_id").toString();
    EXPECT_TRUE(isUuidText(insertID)) << insertID.toStdString();
    // Every record gets its own insert ID.
    EXPECT_NE(insertID, properties(analytics.queue(), "App Launched").value("$insert_id").toString());

    // The common values, as the launch event carries them.
    const QJsonObject launch = properties(analytics.queue(), "App Launched");
    const QSet<QString> launchKeys{"is_first_launch", "is_after_update", "previous_app_version"};
    EXPECT_EQ(keySet(launch), commonKeys + identityKeys + launchKeys);
    EXPECT_EQ(launch.value("platform"), QJsonValue("linux"));
    EXPECT_EQ(launch.value("$os"), QJsonValue("Linux"));
    EXPECT_EQ(launch.value("app_version"), QJsonValue(appVersion));
    EXPECT_EQ(launch.value("os_version"), QJsonValue(osVersion));
    EXPECT_EQ(launch.value("mac_model"), QJsonValue(machine));
    EXPECT_EQ(launch.value("locale"), QJsonValue(SystemInfo::localeIdentifier()));
    EXPECT_EQ(launch.value("timezone"), QJsonValue("Asia/Seoul"));
    // 7: the seeded count of 6 plus this launch.
    EXPECT_EQ(launch.value("launch_number"), QJsonValue(7));
    // 18:30 in Seoul gives hour 18; weekday 1 is Sunday.
    EXPECT_EQ(launch.value("local_hour"), QJsonValue(18));
    EXPECT_EQ(launch.value("local_weekday"), QJsonValue(1)); // Sunday
}

TEST_F(AnalyticsTest, DaysSinceInstallCountsCalendarDaysInTheUserZone)
{
    answer(503);
    // Now is Sunday 2026-03-01 18:30 in Seoul (09:30 UTC).
    const struct {
        const char *name;
        QDateTime installedAt;
        int days;
    } cases[] = {
        {"same day", clock.local(2026, 3, 1, 0, 0), 0},
        {"same day here, the day before in UTC", clock.local(2026, 3, 1, 8, 0), 0},
        {"yesterday, under 24 hours ago", clock.local(2026, 2, 28, 19, 0), 1},
        {"late two days ago", clock.local(2026, 2, 27, 23, 50), 2},
        {"clock set back", clock.local(2026, 3, 2, 9, 0), -1},
    };
    // Days count between calendar dates in Seoul: 08:00 today is yesterday in UTC but counts 0,
    // 19:00 yesterday is under 24 hours ago but counts 1, and an install after now gives -1.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case overwrites the store with its own install time.
        seed({.installedAt = c.installedAt});
        Analytics analytics(environment());
        analytics.start();
        EXPECT_EQ(properties(analytics.queue(), "App Launched").value("days_since_install"), QJsonValue(c.days));
        // Settled before the next case, so no flush of this object outlives it.
        ASSERT_TRUE(settled(analytics));
    }
}

TEST_F(AnalyticsTest, ProfileUpdatesCarryIdentityAndNeverFlushByThemselves)
{
    Analytics analytics(environment());
    analytics.start();
    ASSERT_TRUE(settled(analytics));
    ASSERT_TRUE(analytics.profileQueue().isEmpty());

    // An update with no properties queues nothing.
    analytics.engage("$set", {});
    EXPECT_TRUE(analytics.profileQueue().isEmpty());

    analytics.engage("$add", {{"wish_count", 2}});
    ASSERT_EQ(analytics.profileQueue().size(), 1);
    // Each update carries token, distinct ID, device ID and time in milliseconds beside its
    // operation.
    EXPECT_EQ(analytics.profileQueue().first(),
              QJsonObject({{"$token", token},
                           {"$distinct_id", "$device:" + analytics.deviceID()},
                           {"$device_id", analytics.deviceID()},
                           {"$time", double(clock.now().toMSecsSinceEpoch())},
                           {"$add", QJsonObject{{"wish_count", 2}}}}));

    // 61 updates in all, beyond the 50 that make events flush, and still no flush: profile updates
    // wait for one started another way.
    for (int i = 0; i < 60; ++i)
        analytics.engage("$set", {{"n", i}});
    EXPECT_EQ(analytics.profileQueue().size(), 61);
    EXPECT_FALSE(analytics.isFlushing());
}

TEST_F(AnalyticsTest, NothingIsRecordedOrSentBeforeStart)
{
    // Before start(), tracking, updating and flushing do nothing; only the restored queue is
    // there.
    seed({.events = 2});
    Analytics analytics(environment());
    analytics.track("Early");
    analytics.engage("$set", {{"a", 1}});
    analytics.flush();
    EXPECT_FALSE(analytics.isFlushing());
    EXPECT_EQ(eventNames(analytics.queue()), QStringList({"Seeded 0", "Seeded 1"}));
    EXPECT_TRUE(analytics.profileQueue().isEmpty());

    analytics.stop(); // no "App Quit", nothing sent; saved
    EXPECT_EQ(eventNames(analytics.queue()), QStringList({"Seeded 0", "Seeded 1"}));
    // The store is written with the restored queue unchanged.
    EXPECT_EQ(storedQueue("pendingEvents"), analytics.queue());

    // Opting out still empties the queues and is saved, but records nothing;
    // opting in records nothing either.
    analytics.setEnabled(false);
    EXPECT_TRUE(analytics.queue().isEmpty());
    EXPECT_EQ(stored().value("isEnabled"), QJsonValue(false));
    analytics.setEnabled(true);
    EXPECT_TRUE(analytics.queue().isEmpty());
    // Nothing was sent at any point.
    EXPECT_TRUE(server.requests().isEmpty());
    // Still the seeded count: no launch was counted.
    EXPECT_EQ(stored().value("launchCount"), QJsonValue(1));

    // Not deferred either: the first start records only its own events.
    answer(503);
    // Opting out emptied the seeded events, so the launch is the only record.
    analytics.start();
    EXPECT_EQ(eventNames(analytics.queue()), QStringList({"App Launched"}));
    ASSERT_TRUE(settled(analytics));
}

TEST_F(AnalyticsTest, EmptyTokenNeverStarts)
{
    seed({.events = 3, .profiles = 1, .launchCount = 2});
    const QByteArray before = TemporaryDataHome::read(storePath());
    Analytics::Environment noToken = environment();
    // An empty token keeps start() from running: no launch counted, nothing queued or sent, the
    // store left byte for byte.
    noToken.token.clear();
    Analytics analytics(noToken);

    analytics.start();
    analytics.track("Something");
    analytics.engage("$set", {{"a", 1}});
    analytics.flush();
    EXPECT_FALSE(analytics.hasStarted());
    EXPECT_FALSE(analytics.isFlushing());
    EXPECT_EQ(analytics.launchCount(), 2);
    EXPECT_EQ(analytics.queue().size(), 3);
    EXPECT_EQ(analytics.profileQueue().size(), 1);
    EXPECT_EQ(TemporaryDataHome::read(storePath()), before); // start() did not save

    // stop() only rewrites the file with what was restored.
    analytics.stop();
    // No request was made, even by stop().
    EXPECT_TRUE(server.requests().isEmpty());
    const QJsonObject store = stored();
    EXPECT_EQ(store.value("launchCount"), QJsonValue(2));
    EXPECT_EQ(store.value("deviceID"), QJsonValue(storedDeviceID));
    EXPECT_EQ(eventNames(storedQueue("pendingEvents")), QStringList({"Seeded 0", "Seeded 1", "Seeded 2"}));
    EXPECT_EQ(storedQueue("pendingProfiles").size(), 1);
}

// MARK: Queues and batches

TEST_F(AnalyticsTest, TrackingThe50thQueuedEventStartsAFlush)
{
    answer(503);
    seed({.events = 47});
    Analytics analytics(environment());
    // 47 seeded plus the launch.
    analytics.start(); // 48 queued with "App Launched"
    ASSERT_TRUE(settled(analytics));
    ASSERT_EQ(analytics.queue().size(), 48);
    server.clearRequests();
    // The pause the 503 asked for is over.
    clock.set(clock.now().addMSecs(Analytics::retryDelayMs(analytics.refusals())));

    // 49 queued starts no flush; the 50th, the batch size, starts one at once.
    analytics.track("Forty-ninth");
    EXPECT_FALSE(analytics.isFlushing());
    analytics.track("Fiftieth");
    EXPECT_TRUE(analytics.isFlushing());
    ASSERT_TRUE(settled(analytics));
    ASSERT_EQ(server.requests("/track").size(), 1);
    // The one upload holds all 50.
    EXPECT_EQ(uploaded(server.requests("/track").first()).size(), 50);
}

TEST_F(AnalyticsTest, QueuesKeepTheNewest500)
{
    answer(503);
    seed({.events = 500, .profiles = 499});
    Analytics analytics(environment());
    // 500 seeded events plus the launch drop the oldest, "Seeded 0"; 499 seeded updates plus two
    // drop {"n": 0}.
    analytics.start(); // one event and two profile updates more

    ASSERT_EQ(analytics.queue().size(), 500);
    EXPECT_EQ(analytics.queue().first().value("event"), QJsonValue("Seeded 1"));
    EXPECT_EQ(analytics.queue().last().value("event"), QJsonValue("App Launched"));
    ASSERT_EQ(analytics.profileQueue().size(), 500);
    EXPECT_EQ(analytics.profileQueue().first().value("$set").toObject().value("n"), QJsonValue(1));
    // The last two updates are the launch's $add and $set.
    EXPECT_EQ(operations(analytics.profileQueue().mid(498)), QStringList({"$add", "$set"}));

    ASSERT_TRUE(settled(analytics));
    // The trimmed queues are what is saved.
    EXPECT_EQ(stored().value("pendingEvents").toArray().size(), 500);
    EXPECT_EQ(stored().value("pendingProfiles").toArray().size(), 500);
}

TEST_F(AnalyticsTest, FlushSendsTheFirst50AndRemovesThemByCount)
{
    // 119 seeded plus the launch make 120.
    seed({.events = 119});
    Analytics analytics(environment());
    // "App Launched" makes 120 and starts the flush, before the launch's
    // profile updates are queued: the batch holds events only.
    analytics.start();
    // Tracked while the flush is in flight; its success must not remove them.
    analytics.track("In Flight");
    analytics.track("In Flight");
    ASSERT_TRUE(settled(analytics));

    // One request, to /track only: the batch holds no profile updates.
    ASSERT_EQ(server.requests().size(), 1);
    const BackgroundHttpServer::Request tracked = server.requests().first();
    QStringList first50;
    for (int i = 0; i < 50; ++i)
        first50.append(QStringLiteral("Seeded %1").arg(i));
    EXPECT_EQ(eventNames(uploaded(tracked)), first50);
    EXPECT_EQ(tracked.method, "POST");
    // Both endpoints are called with the query "ip=1".
    EXPECT_EQ(tracked.target, "/track?ip=1");
    EXPECT_EQ(tracked.header("Content-Type"), "application/json");
    EXPECT_EQ(tracked.header("Accept"), "text/plain");
    // The body is compact, with no line break.
    EXPECT_FALSE(tracked.body.contains('\n'));

    // 70 of the batch's queue are left, and the two queued meanwhile stay.
    ASSERT_EQ(analytics.queue().size(), 72);
    // Removal by count: the first 50 go, so "Seeded 50" leads.
    EXPECT_EQ(analytics.queue().first().value("event"), QJsonValue("Seeded 50"));
    // Seeds 50 to 118 fill positions 0 to 68, so from 69 on come the launch and the two events
    // tracked during the flush.
    EXPECT_EQ(eventNames(analytics.queue().mid(69)), QStringList({"App Launched", "In Flight", "In Flight"}));
    EXPECT_EQ(operations(analytics.profileQueue()), QStringList({"$add", "$set"}));
    EXPECT_EQ(storedQueue("pendingEvents"), analytics.queue());

    // The next flush takes the next 50 and the profile updates.
    server.clearRequests();
    // With 72 queued, the next flush sends 50 events and both profile updates; 22 events remain.
    analytics.flush();
    ASSERT_TRUE(settled(analytics));
    ASSERT_EQ(server.requests("/track").size(), 1);
    ASSERT_EQ(server.requests("/engage").size(), 1);
    EXPECT_EQ(uploaded(server.requests("/track").first()).first().value("event"), QJsonValue("Seeded 50"));
    EXPECT_EQ(server.requests("/engage").first().target, "/engage?ip=1");
    EXPECT_EQ(operations(uploaded(server.requests("/engage").first())), QStringList({"$add", "$set"}));
    EXPECT_EQ(analytics.queue().size(), 22);
    EXPECT_TRUE(analytics.profileQueue().isEmpty());
}

TEST_F(AnalyticsTest, ServerAnswersDecideWhatStaysQueued)
{
    // A negative status: that status line and headers, then the body cut short.
    enum : int { dropConnection = 0, refuseConnection = -1 };
    const struct {
        const char *name;
        int trackStatus;
        int engageStatus;
        bool eventsStay;
        bool profilesStay;
    } cases[] = {
        {"200", 200, 200, false, false},
        {"400 is dropped, not retried", 400, 400, false, false},
        {"499", 499, 499, false, false},
        {"503 keeps", 503, 503, true, true},
        {"500 keeps", 500, 500, true, true},
        {"429 keeps", 429, 429, true, true},
        {"events kept, profiles still sent", 503, 200, true, false},
        {"events sent, profiles kept", 200, 502, false, true},
        {"closed without an answer", dropConnection, dropConnection, true, true},
        {"refused connection", refuseConnection, refuseConnection, true, true},
        {"200 whose body is cut short", -200, -200, true, true},
        {"400 whose body is cut short", -400, -400, true, true},
        {"events cut short, profiles sent", -200, 200, true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto &[path, status] :
             {std::pair{QByteArray("/track"), c.trackStatus}, std::pair{QByteArray("/engage"), c.engageStatus}}) {
            // 0 drops the connection, below -1 gives a cut-short answer of the negated status, and
            // -1 sets nothing on the server because the base URL is changed to refuse instead.
            // Only trackStatus decides refusal.
            if (status == dropConnection) {
                server.drop(path);
            } else if (status < refuseConnection) {
                BackgroundHttpServer::Response cut;
                cut.status = -status;
                cut.body = "1111111111";
                cut.behaviour = BackgroundHttpServer::Response::Behaviour::truncate;
                server.setResponse(path, cut);
            } else if (status != refuseConnection) {
                server.respond(path, status);
            }
        }
        server.clearRequests();
        seed({.events = 9});

        Analytics::Environment env = environment();
        if (c.trackStatus == refuseConnection)
            env.baseURL = refusingUrl();
        Analytics analytics(env);
        analytics.start(); // 10 events, 2 profile updates
        ASSERT_TRUE(settled(analytics));

        // Any complete 2xx or 4xx answer, 400 and 499 included, removes the batch; 429, 5xx, a
        // dropped or refused connection or a body cut short keep it. Each endpoint decides for its
        // own queue.
        EXPECT_EQ(analytics.queue().size(), c.eventsStay ? 10 : 0);
        EXPECT_EQ(analytics.profileQueue().size(), c.profilesStay ? 2 : 0);
        // The profiles go out whatever the events' outcome. (The HTTP client
        // may repeat a request whose connection closed without an answer.)
        if (c.trackStatus == refuseConnection) {
            EXPECT_TRUE(server.requests().isEmpty());
        } else if (c.trackStatus <= dropConnection) {
            // At least one, since the client may repeat a request whose connection closed.
            EXPECT_GE(server.requests("/track").size(), 1);
            EXPECT_GE(server.requests("/engage").size(), 1);
        } else {
            EXPECT_EQ(server.requests("/track").size(), 1);
            EXPECT_EQ(server.requests("/engage").size(), 1);
        }
        // The saved queues match what is kept in memory.
        EXPECT_EQ(stored().value("pendingEvents").toArray().size(), c.eventsStay ? 10 : 0);
        EXPECT_EQ(stored().value("pendingProfiles").toArray().size(), c.profilesStay ? 2 : 0);
    }
}

// The service answers "1"; a body of any other size is not kept, and one of
// 100 MB is not even read to its end.
TEST_F(AnalyticsTest, HugeAnswersAreNotKept)
{
    constexpr qint64 hundredMB = 100 * 1024 * 1024;
    const struct {
        const char *name;
        int status;
        bool announced; // Content-Length sent
        bool itemsStay;
    } cases[] = {
        {"200, announced", 200, true, false},
        {"200, ended by the close", 200, false, false},
        {"400, announced", 400, true, false},
        {"503, ended by the close", 503, false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        for (const QByteArray &path : {QByteArray("/track"), QByteArray("/engage")}) {
            BackgroundHttpServer::Response huge;
            huge.status = c.status;
            // Both endpoints stream a 100 MB body.
            huge.behaviour = BackgroundHttpServer::Response::Behaviour::stream;
            huge.streamSize = hundredMB;
            huge.announceLength = c.announced;
            server.setResponse(path, huge);
        }
        seed({.events = 9});
        // Read before this case, so only its bytes count.
        const qint64 sentBefore = server.bodyBytesSent();
        Analytics analytics(environment());
        analytics.start();
        ASSERT_TRUE(settled(analytics));

        // A complete 200 or 400 with a huge body still removes the batch and a 503 keeps it,
        // whether the length was announced or the close ended the body.
        EXPECT_EQ(analytics.queue().size(), c.itemsStay ? 10 : 0);
        EXPECT_EQ(analytics.profileQueue().size(), c.itemsStay ? 2 : 0);
        // The transfers were cut off: together they took less than the two
        // whole bodies (how much the network thread reads ahead before the
        // cut depends on the machine's load, so not much less).
        EXPECT_LT(server.bodyBytesSent() - sentBefore, 2 * hundredMB);
    }
}

TEST_F(AnalyticsTest, TryLaterAnswersBackOffUntilTheServiceAnswers)
{
    // The pause after n refusals in a row: doubling from 30 s, capped.
    const struct {
        int refusals;
        qint64 delayMs;
    } delays[] = {{0, 30000},
                  {1, 60000},
                  {2, 120000},
                  {3, 240000},
                  {4, 480000},
                  {5, Analytics::maxRetryDelayMs},
                  {40, Analytics::maxRetryDelayMs}};
    for (const auto &d : delays) {
        SCOPED_TRACE(d.refusals);
        EXPECT_EQ(Analytics::retryDelayMs(d.refusals), d.delayMs);
    }

    // What each flush meets, in order, and the refusals counted after it.
    // Flushes wait out the pause before each step.
    const struct {
        const char *answer;
        int status; // 0: connection closed without an answer
        int refusals;
        int queued;
    } steps[] = {
        {"503", 503, 1, 10},
        {"429", 429, 2, 10},
        {"a lost connection changes nothing", 0, 2, 10},
        {"502", 502, 3, 10},
        {"200 ends the pauses", 200, 0, 0},
        {"500 starts again from the first pause", 500, 1, 1},
        {"400 is an answer too", 400, 0, 0},
    };
    // /engage always answers 200, so the profile updates leave at the first flush and only events
    // stay queued.
    seed({.events = 9});
    answer(503);
    server.respond("/engage", 200);
    Analytics analytics(environment());
    bool started = false;
    for (const auto &step : steps) {
        SCOPED_TRACE(step.answer);
        if (step.status == 0)
            server.drop("/track");
        else
            server.respond("/track", step.status);
        server.clearRequests();
        if (!started) {
            analytics.start(); // 10 events; the profile updates go out at once
            started = true;
        } else {
            // When the last step emptied the queue, one event gives the flush something to send.
            if (analytics.queue().isEmpty())
                analytics.track("Another");
            // Not before the pause is over; then the next flush goes out.
            const qint64 pause = Analytics::retryDelayMs(analytics.refusals());
            if (analytics.isBackingOff()) {
                // One second before the pause ends it is still backing off, and flush() starts
                // nothing; then the clock moves on the last second.
                clock.set(clock.now().addMSecs(pause - 1000));
                EXPECT_TRUE(analytics.isBackingOff());
                analytics.flush();
                EXPECT_FALSE(analytics.isFlushing());
                clock.set(clock.now().addMSecs(1000));
            }
            EXPECT_FALSE(analytics.isBackingOff());
            analytics.flush();
            EXPECT_TRUE(analytics.isFlushing());
        }
        ASSERT_TRUE(settled(analytics));
        EXPECT_GE(server.requests("/track").size(), 1);
        // Each answer of 429 or above adds a refusal, a lost connection leaves the count, and 200
        // or 400 resets it to 0.
        EXPECT_EQ(analytics.refusals(), step.refusals);
        // A lost connection used up the pause without starting another.
        EXPECT_EQ(analytics.isBackingOff(), step.status >= 429);
        // 10 events stay until the 200; the 500 keeps the one "Another", and the 400 drops it.
        EXPECT_EQ(analytics.queue().size(), step.queued);
    }

    // Reaching the event threshold does not cut a pause short either; a
    // clock set far back does not stretch it.
    server.respond("/track", 503);
    analytics.track("Refused");
    analytics.flush();
    ASSERT_TRUE(settled(analytics));
    ASSERT_TRUE(analytics.isBackingOff());
    server.clearRequests();
    // Filling to batchLimit during the pause starts no flush.
    while (analytics.queue().size() < Analytics::batchLimit)
        analytics.track("Threshold");
    EXPECT_FALSE(analytics.isFlushing());
    // With the clock a day behind, isBackingOff() is false and flush() starts at once.
    clock.set(clock.now().addDays(-1));
    EXPECT_FALSE(analytics.isBackingOff());
    analytics.flush();
    EXPECT_TRUE(analytics.isFlushing());
    ASSERT_TRUE(settled(analytics));
    EXPECT_EQ(server.requests("/track").size(), 1);
}

TEST_F(AnalyticsTest, BatchOfOneKindSendsOneRequest)
{
    Analytics analytics(environment());
    analytics.start();
    ASSERT_TRUE(settled(analytics));
    server.clearRequests();

    // Only events queued: one request, to /track, none to /engage; then only a profile update: one
    // request, to /engage.
    for (int i = 0; i < 3; ++i)
        analytics.track("Only Events");
    analytics.flush();
    ASSERT_TRUE(settled(analytics));
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests().first().path, "/track");
    EXPECT_EQ(uploaded(server.requests().first()).size(), 3);
    EXPECT_TRUE(analytics.queue().isEmpty());

    server.clearRequests();
    analytics.engage("$set", {{"only", "profiles"}});
    analytics.flush();
    ASSERT_TRUE(settled(analytics));
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests().first().path, "/engage");
    EXPECT_TRUE(analytics.profileQueue().isEmpty());
}

// MARK: Opting out and in

TEST_F(AnalyticsTest, OptingOutSendsWhatFitsOneBatchThenForgetsEverything)
{
    const struct {
        int queued;
        bool optOutSent;
    } cases[] = {{10, true}, {60, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.queued);
        answer(503);
        // One fewer than queued, since the launch adds one.
        seed({.events = c.queued - 1});
        Analytics analytics(environment());
        analytics.start();
        ASSERT_TRUE(settled(analytics));
        ASSERT_EQ(analytics.queue().size(), c.queued);
        // Queued under 503, sent under 200.
        answer(200);
        server.clearRequests();

        QSignalSpy changed(&analytics, &Analytics::isEnabledChanged);
        analytics.setEnabled(false);
        EXPECT_FALSE(analytics.isEnabled());
        EXPECT_EQ(changed.count(), 1);

        // Sent before setEnabled returned: one request of each kind.
        ASSERT_EQ(server.requests("/track").size(), 1);
        ASSERT_EQ(server.requests("/engage").size(), 1);
        const QList<QJsonObject> sent = uploaded(server.requests("/track").first());
        // 10 + 1 gives 11; 60 + 1 is capped at 50.
        EXPECT_EQ(sent.size(), std::min(c.queued + 1, 50));
        EXPECT_EQ(sent.first().value("event"), QJsonValue("Seeded 0"));
        EXPECT_EQ(eventNames(sent).contains("Analytics Opted Out"), c.optOutSent);
        if (c.optOutSent) {
            EXPECT_EQ(sent.last().value("event"), QJsonValue("Analytics Opted Out"));
            // 2: the seeded count of 1 plus this start.
            EXPECT_EQ(sent.last().value("properties").toObject().value("launch_number"), QJsonValue(2));
        }
        // The launch's two profile updates go in the same synchronous flush.
        EXPECT_EQ(uploaded(server.requests("/engage").first()).size(), 2);

        EXPECT_TRUE(analytics.queue().isEmpty());
        EXPECT_TRUE(analytics.profileQueue().isEmpty());
        // Everything else, sent or not, is dropped, and the store is saved empty with isEnabled
        // false.
        QJsonObject store = stored();
        EXPECT_EQ(store.value("isEnabled"), QJsonValue(false));
        EXPECT_EQ(store.value("pendingEvents"), QJsonValue(QJsonArray()));
        EXPECT_EQ(store.value("pendingProfiles"), QJsonValue(QJsonArray()));

        // While off, nothing is queued or sent.
        server.clearRequests();
        analytics.track("Ignored");
        analytics.engage("$set", {{"ignored", true}});
        analytics.flush();
        EXPECT_FALSE(analytics.isFlushing());
        EXPECT_TRUE(analytics.queue().isEmpty());
        EXPECT_TRUE(analytics.profileQueue().isEmpty());

        // Switched back on: one event, queued and saved, not sent yet.
        analytics.setEnabled(true);
        EXPECT_EQ(changed.count(), 2);
        ASSERT_EQ(eventNames(analytics.queue()), QStringList({"Analytics Opted In"}));
        // "Analytics Opted In" carries only the common and identity keys.
        EXPECT_EQ(keySet(analytics.queue().first().value("properties").toObject()), commonKeys + identityKeys);
        EXPECT_FALSE(analytics.isFlushing());
        EXPECT_TRUE(server.requests().isEmpty());
        store = stored();
        EXPECT_EQ(store.value("isEnabled"), QJsonValue(true));
        EXPECT_EQ(storedQueue("pendingEvents"), analytics.queue());
    }
}

TEST_F(AnalyticsTest, SettingTheCurrentValueDoesNothing)
{
    Analytics analytics(environment());
    analytics.start();
    ASSERT_TRUE(settled(analytics));
    QSignalSpy changed(&analytics, &Analytics::isEnabledChanged);

    for (const bool value : {true, false}) {
        SCOPED_TRACE(value);
        // The first call brings the object to the value; then the store and requests are cleared,
        // so the repeated call can be seen to save, notify, queue and send nothing.
        analytics.setEnabled(value);
        QFile::remove(storePath());
        server.clearRequests();
        const QList<QJsonObject> queued = analytics.queue();
        const qsizetype notified = changed.count();

        analytics.setEnabled(value);
        EXPECT_EQ(analytics.queue(), queued);
        EXPECT_EQ(changed.count(), notified);
        EXPECT_FALSE(QFileInfo::exists(storePath()));
        EXPECT_TRUE(server.requests().isEmpty());
    }
}

// The bounded wait of stop() and of opting out, against a server that takes
// the request and never answers. Each case takes about two seconds.
TEST_F(AnalyticsTest, SynchronousFlushGivesUpAfterTwoSeconds)
{
    const struct {
        const char *name;
        bool optOut;
    } cases[] = {{"stop", false}, {"opting out", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        answer(503);
        seed({.events = 4});
        Analytics analytics(environment());
        analytics.start(); // 5 events, 2 profile updates, kept by the 503
        ASSERT_TRUE(settled(analytics));
        server.neverAnswer("/track");
        server.clearRequests();
        // 75.9 s on: past the 30 s pause the 503 began, so the flush goes out, and "App Quit"
        // reports 75 whole seconds of uptime.
        clock.set(clock.now().addMSecs(75900));

        QElapsedTimer elapsed;
        elapsed.start();
        if (c.optOut)
            analytics.setEnabled(false);
        else
            analytics.stop();
        const qint64 ms = elapsed.elapsed();
        // Both wait about two seconds; anything from 1.5 to 4 s is accepted.
        EXPECT_GE(ms, 1500);
        EXPECT_LE(ms, 4000);
        // The request did arrive: the time went into waiting for its answer.
        EXPECT_TRUE(server.waitForRequests(1));
        EXPECT_EQ(server.requests("/track").size(), 1);

        if (c.optOut) {
            // Opting out forgets everything, answered or not.
            EXPECT_TRUE(analytics.queue().isEmpty());
            EXPECT_TRUE(analytics.profileQueue().isEmpty());
            EXPECT_EQ(stored().value("pendingEvents"), QJsonValue(QJsonArray()));
        } else {
            // Nothing settled: all kept for the next launch, "App Quit" included.
            ASSERT_EQ(analytics.queue().size(), 6);
            EXPECT_EQ(analytics.queue().last().value("event"), QJsonValue("App Quit"));
            EXPECT_EQ(analytics.queue().last().value("properties").toObject().value("uptime_seconds"), QJsonValue(75));
            EXPECT_EQ(analytics.profileQueue().size(), 2);
            EXPECT_EQ(storedQueue("pendingEvents"), analytics.queue());
            EXPECT_EQ(storedQueue("pendingProfiles"), analytics.profileQueue());
        }
    }
}

TEST_F(AnalyticsTest, StopSendsWhatItCanAndSaves)
{
    answer(503);
    seed({.events = 2});
    Analytics analytics(environment());
    analytics.start();
    ASSERT_TRUE(settled(analytics));
    answer(200);
    server.clearRequests();

    // stop() adds "App Quit" and sends at once; the one /track request holds the seeds, the launch
    // and the quit.
    analytics.stop();
    ASSERT_EQ(server.requests("/track").size(), 1);
    EXPECT_EQ(eventNames(uploaded(server.requests("/track").first())),
              QStringList({"Seeded 0", "Seeded 1", "App Launched", "App Quit"}));
    EXPECT_TRUE(analytics.queue().isEmpty());
    EXPECT_TRUE(analytics.profileQueue().isEmpty());
    EXPECT_EQ(stored().value("pendingEvents"), QJsonValue(QJsonArray()));
}

// MARK: Restoring

TEST_F(AnalyticsTest, UnusableStoreGivesFreshDefaults)
{
    // Part of a valid store, completed in each case with one field missing or of the wrong type.
    const QByteArray valid = R"("deviceID":"6F1D0E2A-3B4C-4D5E-8F60-718293A4B5C6","isEnabled":false)";
    const struct {
        const char *name;
        std::optional<QByteArray> file;
    } cases[] = {
        {"no file", std::nullopt},
        {"empty file", ""},
        {"malformed JSON", R"({"deviceID":"6F1D0E2A-3B4C-4D5E-8F60-718293A4B5C6",)"},
        {"not an object", "[]"},
        {"deviceID missing", R"({"isEnabled":false,"launchCount":3,"installedAt":5})"},
        {"deviceID a number", R"({"deviceID":7,"isEnabled":false,"launchCount":3,"installedAt":5})"},
        {"isEnabled a string", R"({"deviceID":"D","isEnabled":"false","launchCount":3,"installedAt":5})"},
        {"launchCount a string", "{" + valid + R"(,"launchCount":"3","installedAt":5})"},
        {"launchCount a fraction", "{" + valid + R"(,"launchCount":2.5,"installedAt":5})"},
        {"installedAt missing", "{" + valid + R"(,"launchCount":3})"},
        {"installedAt a string", "{" + valid + R"(,"launchCount":3,"installedAt":"2026-01-01"})"},
        {"lastSeenVersion a number", "{" + valid + R"(,"launchCount":3,"installedAt":5,"lastSeenVersion":2})"},
        {"pendingEvents not an array", "{" + valid + R"(,"launchCount":3,"installedAt":5,"pendingEvents":"[]"})"},
        {"pendingProfiles holds a number", "{" + valid + R"(,"launchCount":3,"installedAt":5,"pendingProfiles":[1])"},
    };
    // Every case gives defaults: enabled, a new UUID, launch count 0, installed at the clock's
    // moment, no version, empty queues and the "onboarding" screen.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(storePath());
        if (c.file)
            TemporaryDataHome::write(storePath(), *c.file);

        Analytics analytics(environment());
        EXPECT_TRUE(analytics.isEnabled());
        EXPECT_NE(analytics.deviceID(), storedDeviceID);
        EXPECT_TRUE(isUuidText(analytics.deviceID())) << analytics.deviceID().toStdString();
        EXPECT_EQ(analytics.launchCount(), 0);
        EXPECT_EQ(analytics.installedAt().seconds, storeSeconds(clock.now()));
        EXPECT_FALSE(analytics.lastSeenVersion().has_value());
        EXPECT_TRUE(analytics.queue().isEmpty());
        EXPECT_TRUE(analytics.profileQueue().isEmpty());
        EXPECT_EQ(analytics.currentScreen(), QStringLiteral("onboarding"));
        // Restoring never writes.
        EXPECT_EQ(QFileInfo::exists(storePath()), c.file.has_value());
        if (c.file) {
            // The file is left byte for byte.
            EXPECT_EQ(TemporaryDataHome::read(storePath()), *c.file);
        }
    }
}

TEST_F(AnalyticsTest, HostileFilesInPlaceOfTheStoreAreNeverReadNorOverwritten)
{
    using Kind = HostileFile::Kind;
    const QByteArray valid = R"({"deviceID":"6F1D0E2A-3B4C-4D5E-8F60-718293A4B5C6","isEnabled":true,)"
                             R"("launchCount":3,"installedAt":5,"pendingEvents":[],"pendingProfiles":[]})";
    // HostileFile::everyKind builds its cases from a valid store, the size limit, a store with
    // launchCount a string and one with bytes that are not valid UTF-8.
    const QList<HostileFile> cases = HostileFile::everyKind(
        valid, Analytics::maxStoreBytes, QByteArray(valid).replace("\"launchCount\":3", "\"launchCount\":\"3\""),
        QByteArray(valid).replace("6F1D", "\xff\xfe"));
    for (const HostileFile &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh folder each case, so files set aside by an earlier case are not found.
        QDir(home.folder()).removeRecursively();
        QDir().mkpath(home.folder());
        ASSERT_TRUE(c.make(storePath()));

        Analytics analytics(environment()); // returns: nothing blocks or floods
        // 0: nothing was taken from the file.
        EXPECT_EQ(analytics.launchCount(), 0);
        analytics.start();
        ASSERT_TRUE(settled(analytics));
        analytics.stop();

        // Set aside by the first save, which wrote a fresh store.
        const QString aside = c.findIn(home.folder(), {QStringLiteral("analytics-unreadable-*.json")});
        EXPECT_FALSE(aside.isEmpty());
        // The fresh store counts this one launch.
        EXPECT_EQ(stored().value("launchCount"), QJsonValue(1));
        struct stat st { };
        // Where the hostile file was plain bytes, the copy set aside is still owner-only.
        if (c.kind == Kind::bytes && ::stat(QFile::encodeName(home.folder() + u'/' + aside).constData(), &st) == 0) {
            EXPECT_EQ(st.st_mode & 07777, 0600u);
        }
    }
}

TEST_F(AnalyticsTest, StoreIsRestoredSkippingQueuedTextsThatAreNotObjects)
{
    // Of eight queued event texts only "A" and "C" are whole objects; "not json", an array, a
    // string, a number, a cut-off object and an empty text are skipped, as is the "null" profile.
    const QByteArray file = R"({"deviceID":"6F1D0E2A-3B4C-4D5E-8F60-718293A4B5C6","isEnabled":false,)"
                            R"("launchCount":7,"installedAt":700000000.5,"lastSeenVersion":"1.9",)"
                            R"("pendingEvents":["{\"event\":\"A\",\"properties\":{}}","not json","[1,2]",)"
                            R"("\"text\"","42","{\"event\":\"B\"","",)"
                            R"("{\"event\":\"C\",\"properties\":{\"k\":\"\u00fc\"}}"],)"
                            R"("pendingProfiles":["null","{\"$token\":\"t\",\"$set\":{\"a\":1}}"]})";
    TemporaryDataHome::write(storePath(), file);

    Analytics analytics(environment());
    EXPECT_FALSE(analytics.isEnabled());
    EXPECT_EQ(analytics.deviceID(), storedDeviceID);
    EXPECT_EQ(analytics.launchCount(), 7);
    // The fraction survives restoring.
    EXPECT_EQ(analytics.installedAt().seconds, 700000000.5);
    EXPECT_EQ(analytics.lastSeenVersion(), std::optional<QString>(QStringLiteral("1.9")));
    EXPECT_EQ(eventNames(analytics.queue()), QStringList({"A", "C"}));
    EXPECT_EQ(analytics.queue().last().value("properties").toObject().value("k"), QJsonValue(QStringLiteral("ü")));
    ASSERT_EQ(analytics.profileQueue().size(), 1);
    EXPECT_EQ(analytics.profileQueue().first().value("$set"), QJsonValue(QJsonObject{{"a", 1}}));
    // Restoring leaves the file as it was.
    EXPECT_EQ(TemporaryDataHome::read(storePath()), file);

    // An opted-out user's queues are not written back.
    analytics.stop();
    EXPECT_EQ(stored().value("isEnabled"), QJsonValue(false));
    EXPECT_EQ(stored().value("pendingEvents"), QJsonValue(QJsonArray()));
    EXPECT_EQ(stored().value("pendingProfiles"), QJsonValue(QJsonArray()));
    // Still 7, since start() was never called.
    EXPECT_EQ(stored().value("launchCount"), QJsonValue(7));
}

// MARK: Privacy

TEST_F(AnalyticsTest, WishContentsNeverLeaveTheMachine)
{
    // Two markers, one non-ASCII and one ASCII, searched for in every record, upload and file.
    const QString secrets[] = {QStringLiteral("비밀소원-7f3a"), QStringLiteral("secret-wish-7f3a")};
    Analytics analytics(environment());
    analytics.start();
    // The AppState uses the same data home, so its data file is among the files walked.
    AppState state;
    state.setAnalytics(&analytics);
    state.setHasOnboarded(true);

    ASSERT_TRUE(state.addWish(secrets[0]));
    const std::optional<Wish> ascii = state.addWish(secrets[1]);
    ASSERT_TRUE(ascii);
    ASSERT_TRUE(state.addDrawingWish({DrawingStroke{{{0.1, 0.2}, {0.4, 0.5}, {0.7, 0.3}}}}));
    state.syncAnalyticsProfile();
    analytics.track("Wish Added", state.analyticsRockProperties());
    const QList<Wish> week = state.wishes();
    state.deleteWish(*ascii, week);
    state.syncAnalyticsProfile();
    analytics.track("Wish Deleted", state.analyticsRockProperties());
    // The first summaries go out before the last wish is added.
    ASSERT_TRUE(settled(analytics));
    analytics.flush();
    ASSERT_TRUE(settled(analytics));

    // Some left queued and saved at quit.
    answer(503);
    ASSERT_TRUE(state.addWish(secrets[1]));
    state.syncAnalyticsProfile();
    analytics.track("Wish Added", state.analyticsRockProperties());
    analytics.stop();
    ASSERT_TRUE(state.finishSaving()); // quit writes the last state too

    // The summaries did go out, and some records stayed queued.
    QList<int> wishCounts;
    for (const BackgroundHttpServer::Request &request : server.requests("/engage")) {
        for (const QJsonObject &update : uploaded(request)) {
            const QJsonObject set = update.value("$set").toObject();
            if (set.contains("total_wish_count"))
                wishCounts.append(set.value("total_wish_count").toInt());
        }
    }
    // total_wish_count: 3 after three wishes, 2 after the deletion, 3 after the last addition.
    EXPECT_EQ(wishCounts, QList<int>({3, 2, 3}));
    ASSERT_FALSE(analytics.queue().isEmpty());
    ASSERT_FALSE(analytics.profileQueue().isEmpty());

    // For each marker, no queued record, no request body and no file but the app's data file may
    // hold its UTF-8 bytes.
    for (const QString &secret : secrets) {
        SCOPED_TRACE(secret.toStdString());
        const QByteArray bytes = secret.toUtf8();
        for (const QJsonObject &r : analytics.queue() + analytics.profileQueue())
            EXPECT_FALSE(compact(r).contains(bytes)) << compact(r).toStdString();
        for (const BackgroundHttpServer::Request &request : server.requests())
            EXPECT_FALSE(request.body.contains(bytes)) << request.target.toStdString();

        QStringList walked;
        // Hidden and system files are walked too.
        QDirIterator files(home.root(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            walked.append(path);
            if (path == home.dataFile())
                continue;
            EXPECT_FALSE(TemporaryDataHome::read(path).contains(bytes)) << path.toStdString();
        }
        // The walk must have reached the analytics store, or the search proves nothing.
        EXPECT_TRUE(walked.contains(storePath()));
        // The search does find the text where it belongs.
        EXPECT_TRUE(TemporaryDataHome::read(home.dataFile()).contains(bytes));
    }
}

// MARK: Platform values

TEST(AnalyticsSystemInfo, OsVersionIsThreeNumbersFromTheKernelRelease)
{
    const struct {
        const char *release;
        const char *version;
    } cases[] = {
        {"6.1.0-18-amd64", "6.1.0"},
        {"5.15", "5.15.0"},
        {"4", "4.0.0"},
        {"5.15.90.1-microsoft-standard-WSL2", "5.15.90"},
        {"6.8.0-rc3+", "6.8.0"},
        {"10.0.22621", "10.0.22621"},
        {"garbage", "0.0.0"},
        {"", "0.0.0"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.release);
        EXPECT_EQ(SystemInfo::osVersion(QString::fromLatin1(c.release)), QString::fromLatin1(c.version));
    }
    EXPECT_EQ(SystemInfo::platformName(), QStringLiteral("linux"));
    EXPECT_EQ(SystemInfo::osName(), QStringLiteral("Linux"));
    // The running machine's kernel release must give three numbers too.
    static const QRegularExpression threeNumbers(QStringLiteral("^\\d+\\.\\d+\\.\\d+$"));
    EXPECT_TRUE(threeNumbers.match(SystemInfo::osVersion()).hasMatch()) << SystemInfo::osVersion().toStdString();
    EXPECT_FALSE(SystemInfo::machineModel().isEmpty());
}

// The process environment is read once per process, so each case runs in a
// fresh child process.
TEST(AnalyticsEnvironmentDeathTest, TokenComesFromTheEnvironmentUnlessEmpty)
{
    // In this style each death test runs the test program again, so the child reads the
    // environment afresh.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const char *const projectToken = "9f3b27c1d0a84e65b2c7f18e4d6a0b93";
    const struct {
        const char *variable; // nullptr: unset
        const char *token;
    } cases[] = {
        {nullptr, projectToken},
        {"", projectToken},
        {"feedfacefeedfacefeedfacefeedface", "feedfacefeedfacefeedfacefeedface"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.variable ? c.variable : "(unset)");
        if (c.variable)
            qputenv("TUMBOLT_MIXPANEL_TOKEN", c.variable);
        else
            qunsetenv("TUMBOLT_MIXPANEL_TOKEN");
        // The child exits 0 only when the token matches; the parent checks that exit code.
        EXPECT_EXIT(std::exit(Analytics::Environment::current().token == QLatin1String(c.token) ? 0 : 1),
                    ::testing::ExitedWithCode(0), "");
    }
    // Unset afterwards, so later tests see no variable.
    qunsetenv("TUMBOLT_MIXPANEL_TOKEN");
}

} // namespace
