#include "Analytics.h"

#include "Clock.h"
#include "JsonWriter.h"
#include "Platform/AppDirectories.h"
#include "Platform/AtomicFile.h"
#include "Platform/BoundedReply.h"
#include "Platform/DocumentFile.h"
#include "Platform/HttpSession.h"
#include "Platform/SystemInfo.h"

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSemaphore>
#include <QThread>
#include <QTimer>
#include <QUuid>

#include <atomic>
#include <functional>
#include <memory>

namespace {

const QString projectToken = QStringLiteral("9f3b27c1d0a84e65b2c7f18e4d6a0b93");
const QString serviceHost = QStringLiteral("https://api.mixpanel.com");

QString newUuidText()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

qint64 nowMilliseconds()
{
    return Clock::now().toMSecsSinceEpoch();
}

QByteArray compact(const QJsonObject &record)
{
    return QJsonDocument(record).toJson(QJsonDocument::Compact);
}

QByteArray compactArray(const QList<QJsonObject> &records, qsizetype count)
{
    QJsonArray array;
    for (qsizetype i = 0; i < count; ++i)
        array.append(records[i]);
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

QNetworkRequest ingestionRequest(const QUrl &url)
{
    QNetworkRequest request(url);
    request.setTransferTimeout(Analytics::requestTimeoutMs);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setRawHeader("Accept", "text/plain");
    return request;
}

// Our part of an answer's body: the service answers "1" or "0"; anything
// longer is read no further.
constexpr qint64 answerLimit = 4 * 1024;

// What a finished upload means for its items.
Analytics::Answer answerOf(QNetworkReply *reply, const BoundedReply *body)
{
    using Answer = Analytics::Answer;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        return Answer::transportFailed;
    // A status line followed by a dropped connection or a short body is not a
    // delivery. Errors below ContentAccessDenied are the connection's and the
    // proxy's; above it Qt only restates the status code. A body we cut off
    // ourselves leaves the status to decide.
    if (!body->isOverLimit() && reply->error() != QNetworkReply::NoError
        && reply->error() < QNetworkReply::ContentAccessDenied)
        return Answer::transportFailed;
    const int code = status.toInt();
    if (code == 429 || (code >= 500 && code <= 599))
        return Answer::tryLater;
    if (code >= 200 && code <= 499)
        return Answer::delivered; // client errors too: dropped, not retried
    return Answer::transportFailed;
}

// Posts one part of a batch and calls `done` on `context`'s thread with the
// answer. An absent body has nothing to send and counts as delivered.
void post(QNetworkAccessManager *network, const std::optional<QByteArray> &body, const QUrl &url, QObject *context,
          std::function<void(Analytics::Answer)> done)
{
    if (!body) {
        done(Analytics::Answer::nothingToSend);
        return;
    }
    QNetworkReply *reply = network->post(ingestionRequest(url), *body);
    auto *answer = new BoundedReply(reply, 0, answerLimit);
    QObject::connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
    QObject::connect(reply, &QNetworkReply::finished, context, [reply, answer, done = std::move(done)] {
        answer->drain();
        done(answerOf(reply, answer));
    });
}

// The same, waiting on this thread's own event loop. A quit of the thread
// (the caller gave up) ends the wait as a failed transfer.
Analytics::Answer postAndWait(QNetworkAccessManager &network, const std::optional<QByteArray> &body, const QUrl &url)
{
    if (!body)
        return Analytics::Answer::nothingToSend;
    if (QThread::currentThread()->isInterruptionRequested())
        return Analytics::Answer::transportFailed;
    std::unique_ptr<QNetworkReply> reply(network.post(ingestionRequest(url), *body));
    auto *answer = new BoundedReply(reply.get(), 0, answerLimit);
    QEventLoop loop;
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec();
    if (!reply->isFinished()) {
        reply->abort();
        return Analytics::Answer::transportFailed;
    }
    answer->drain();
    return answerOf(reply.get(), answer);
}

// What the worker of a synchronous flush hands back.
struct SynchronousOutcome {
    QSemaphore done;
    std::atomic<Analytics::Answer> events = Analytics::Answer::transportFailed;
    std::atomic<Analytics::Answer> profiles = Analytics::Answer::transportFailed;
};

std::optional<QString> optionalString(const QJsonObject &o, QLatin1StringView key, bool *wrongType)
{
    const QJsonValue v = o.value(key);
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    if (!v.isString()) {
        *wrongType = true;
        return std::nullopt;
    }
    return v.toString();
}

// The records of a stored queue: each string is one record's JSON text;
// strings that are not JSON objects are skipped one by one.
std::optional<QList<QJsonObject>> pendingRecords(const QJsonObject &store, QLatin1StringView key)
{
    const QJsonValue v = store.value(key);
    if (v.isUndefined() || v.isNull())
        return QList<QJsonObject>{};
    if (!v.isArray())
        return std::nullopt;
    QList<QJsonObject> records;
    for (const QJsonValue &element : v.toArray()) {
        if (!element.isString())
            return std::nullopt;
        const QJsonDocument doc = QJsonDocument::fromJson(element.toString().toUtf8());
        if (doc.isObject())
            records.append(doc.object());
    }
    if (records.size() > Analytics::queueLimit)
        records.remove(0, records.size() - Analytics::queueLimit);
    return records;
}

} // namespace

// MARK: Environment

Analytics::Environment Analytics::Environment::current()
{
    static const Environment environment = [] {
        Environment e;
        const QString token = qEnvironmentVariable("TUMBOLT_MIXPANEL_TOKEN");
        e.token = token.isEmpty() ? projectToken : token;
        QString base = qEnvironmentVariable("TUMBOLT_ANALYTICS_URL");
        if (base.isEmpty())
            base = serviceHost;
        e.baseURL = QUrl(base);
#ifdef TUMBOLT_SHORT_VERSION
        e.appVersion = QStringLiteral(TUMBOLT_SHORT_VERSION);
#else
        e.appVersion = QStringLiteral("dev");
#endif
        e.osVersion = SystemInfo::osVersion();
        e.macModel = SystemInfo::machineModel();
        return e;
    }();
    return environment;
}

namespace {
QUrl below(const QUrl &base, const QString &pathAndQuery)
{
    QString text = base.toString();
    while (text.endsWith(u'/'))
        text.chop(1);
    return QUrl(text + pathAndQuery);
}
} // namespace

QUrl Analytics::Environment::trackURL() const
{
    return below(baseURL, QStringLiteral("/track?ip=1"));
}

QUrl Analytics::Environment::engageURL() const
{
    return below(baseURL, QStringLiteral("/engage?ip=1"));
}

// MARK: Construction and the store

Analytics &Analytics::shared()
{
    // Never destroyed: the timer and transfers may outlive static teardown.
    static Analytics *const instance = new Analytics;
    return *instance;
}

Analytics::Analytics(Environment environment, QObject *parent)
    : QObject(parent)
    , m_environment(std::move(environment))
    , m_launchedAt(Clock::now())
{
    m_isLoading = true;
    restore();
    m_isLoading = false;
}

Analytics::~Analytics() = default;

QString Analytics::storeURL()
{
    return AppDirectories::dataFolder() + QStringLiteral("/analytics.json");
}

void Analytics::restore()
{
    m_deviceID = newUuidText();
    m_installedAt = Timestamp::now();

    const QString path = storeURL();
    AtomicFile::removeLeftovers(path);
    // Only a regular file of sane size is read: a FIFO or a link to a device
    // in its place must not hang or flood the start.
    const DocumentFile::Contents contents = DocumentFile::read(path, maxStoreBytes);
    if (contents.kind == DocumentFile::Contents::Kind::missing)
        return;
    // Whatever follows may find it unusable; it is kept until the first save.
    m_setsStoreAside = true;
    if (contents.kind != DocumentFile::Contents::Kind::read)
        return;
    const QJsonDocument document = QJsonDocument::fromJson(contents.bytes);
    if (!document.isObject())
        return;
    const QJsonObject store = document.object();

    const QJsonValue deviceID = store.value(QLatin1String("deviceID"));
    const QJsonValue isEnabled = store.value(QLatin1String("isEnabled"));
    const QJsonValue launchCount = store.value(QLatin1String("launchCount"));
    const QJsonValue installedAt = store.value(QLatin1String("installedAt"));
    if (!deviceID.isString() || !isEnabled.isBool() || !launchCount.isDouble() || !installedAt.isDouble())
        return;
    // A count must be a whole number that an int holds.
    const double count = launchCount.toDouble();
    if (count != std::floor(count) || count < 0 || count > std::numeric_limits<int>::max())
        return;
    bool wrongType = false;
    const std::optional<QString> lastSeen = optionalString(store, QLatin1String("lastSeenVersion"), &wrongType);
    const auto events = pendingRecords(store, QLatin1String("pendingEvents"));
    const auto profiles = pendingRecords(store, QLatin1String("pendingProfiles"));
    if (wrongType || !events || !profiles)
        return;

    m_deviceID = deviceID.toString();
    m_launchCount = int(count);
    m_installedAt = Timestamp{installedAt.toDouble()};
    m_lastSeenVersion = lastSeen;
    m_queue = *events;
    m_profileQueue = *profiles;
    m_setsStoreAside = false;
    setEnabled(isEnabled.toBool()); // no reaction while loading
}

void Analytics::persistStore() const
{
    QByteArray bytes;
    {
        JsonWriter json(bytes);
        json.beginObject();
        json.field(QLatin1String("deviceID"), m_deviceID);
        json.field(QLatin1String("isEnabled"), m_isEnabled);
        json.field(QLatin1String("launchCount"), double(m_launchCount));
        json.field(QLatin1String("installedAt"), m_installedAt.seconds);
        if (m_lastSeenVersion)
            json.field(QLatin1String("lastSeenVersion"), *m_lastSeenVersion);
        // Each queued record is kept as its own JSON text; an opted-out
        // user's queues are never kept.
        for (auto [key, records] : {std::pair{QLatin1String("pendingEvents"), &m_queue},
                                    std::pair{QLatin1String("pendingProfiles"), &m_profileQueue}}) {
            json.key(key);
            json.beginArray();
            if (m_isEnabled) {
                for (const QJsonObject &record : *records)
                    json.utf8Value(compact(record));
            }
            json.endArray();
        }
        json.endObject();
    }
    const QString path = storeURL();
    if (m_setsStoreAside) {
        m_setsStoreAside = false;
        const QString stamp = Clock::now().toTimeZone(Clock::timeZone()).toString(QStringLiteral("yyyyMMdd-HHmmss"));
        m_canPersistStore =
            DocumentFile::setAside(path,
                                   QFileInfo(path).absolutePath() + QStringLiteral("/analytics-unreadable-") + stamp
                                       + QStringLiteral(".json"));
    }
    if (!m_canPersistStore)
        return;
    // Failures are ignored: the queues go on in memory.
    AtomicFile::write(path, bytes);
}

// MARK: Recording

void Analytics::start()
{
    if (m_environment.token.isEmpty() || m_hasStarted)
        return;
    m_hasStarted = true;
    m_launchCount += 1;

    const bool isFirstLaunch = m_launchCount == 1;
    const bool isAfterUpdate = !isFirstLaunch && m_lastSeenVersion && *m_lastSeenVersion != m_environment.appVersion;
    track(QStringLiteral("App Launched"),
          {{QLatin1String("is_first_launch"), isFirstLaunch},
           {QLatin1String("is_after_update"), isAfterUpdate},
           {QLatin1String("previous_app_version"), m_lastSeenVersion ? QJsonValue(*m_lastSeenVersion) : QJsonValue()}});
    if (isFirstLaunch) {
        engage(QStringLiteral("$set_once"),
               {{QLatin1String("first_seen_at"), m_installedAt.toDateTime().toString(Qt::ISODate)},
                {QLatin1String("install_app_version"), m_environment.appVersion},
                {QLatin1String("install_os_version"), m_environment.osVersion},
                {QLatin1String("install_mac_model"), m_environment.macModel}});
    }
    if (isAfterUpdate) {
        track(QStringLiteral("App Updated"),
              {{QLatin1String("from_app_version"), *m_lastSeenVersion},
               {QLatin1String("to_app_version"), m_environment.appVersion}});
    }
    m_lastSeenVersion = m_environment.appVersion;
    engage(QStringLiteral("$add"), {{QLatin1String("total_launches"), 1}});
    engage(QStringLiteral("$set"),
           {{QLatin1String("app_version"), m_environment.appVersion},
            {QLatin1String("os_version"), m_environment.osVersion},
            {QLatin1String("mac_model"), m_environment.macModel},
            {QLatin1String("locale"), SystemInfo::localeIdentifier()},
            {QLatin1String("timezone"), SystemInfo::timeZoneIdentifier()},
            {QLatin1String("screen_count"), SystemInfo::screenCount()}});
    persistStore();
    startTimer();
    flush();
}

void Analytics::track(const QString &event, const QJsonObject &properties)
{
    if (!m_isEnabled || !canRecord())
        return;
    append(event, properties);
    if (m_queue.size() >= batchLimit)
        flush();
}

void Analytics::append(const QString &event, const QJsonObject &properties)
{
    if (!canRecord())
        return;
    QJsonObject all = superProperties();
    for (auto it = properties.begin(); it != properties.end(); ++it) {
        if (!it->isNull() && !it->isUndefined())
            all.insert(it.key(), *it);
    }
    all.insert(QLatin1String("token"), m_environment.token);
    all.insert(QLatin1String("distinct_id"), distinctID());
    all.insert(QLatin1String("$device_id"), m_deviceID);
    all.insert(QLatin1String("time"), nowMilliseconds());
    all.insert(QLatin1String("$insert_id"), newUuidText());
    enqueue({{QLatin1String("event"), event}, {QLatin1String("properties"), all}}, m_queue);
}

void Analytics::engage(const QString &operation, const QJsonObject &properties)
{
    if (!m_isEnabled || !canRecord() || properties.isEmpty())
        return;
    enqueue({{QLatin1String("$token"), m_environment.token},
             {QLatin1String("$distinct_id"), distinctID()},
             {QLatin1String("$device_id"), m_deviceID},
             {QLatin1String("$time"), nowMilliseconds()},
             {operation, properties}},
            m_profileQueue);
}

void Analytics::enqueue(QJsonObject record, QList<QJsonObject> &into)
{
    into.append(std::move(record));
    if (into.size() > queueLimit)
        into.remove(0, into.size() - queueLimit);
}

QJsonValue Analytics::distinctID() const
{
    return QStringLiteral("$device:") + m_deviceID;
}

QJsonObject Analytics::superProperties() const
{
    // The zone is looked up once: reading it touches the file system.
    const QTimeZone zone = Clock::timeZone();
    const QDateTime local = Clock::now().toTimeZone(zone);
    return {
        {QLatin1String("platform"), SystemInfo::platformName()},
        {QLatin1String("app_version"), m_environment.appVersion},
        {QLatin1String("os_version"), m_environment.osVersion},
        {QLatin1String("mac_model"), m_environment.macModel},
        {QLatin1String("locale"), SystemInfo::localeIdentifier()},
        {QLatin1String("timezone"), QString::fromUtf8(zone.id())},
        {QLatin1String("days_since_install"), daysSinceInstall(zone, local.date())},
        {QLatin1String("launch_number"), m_launchCount},
        {QLatin1String("local_hour"), local.time().hour()},
        // 1 = Sunday … 7 = Saturday.
        {QLatin1String("local_weekday"), local.date().dayOfWeek() % 7 + 1},
        {QLatin1String("$os"), SystemInfo::osName()},
    };
}

qint64 Analytics::daysSinceInstall(const QTimeZone &zone, const QDate &today) const
{
    if (!m_installedAt.isRepresentable())
        return 0;
    return m_installedAt.toDateTime().toTimeZone(zone).date().daysTo(today);
}

// MARK: Sending

std::optional<Analytics::Batch> Analytics::nextBatch() const
{
    Batch batch;
    batch.eventCount = std::min(batchLimit, m_queue.size());
    batch.profileCount = std::min(batchLimit, m_profileQueue.size());
    if (batch.eventCount == 0 && batch.profileCount == 0)
        return std::nullopt;
    if (batch.eventCount > 0)
        batch.events = compactArray(m_queue, batch.eventCount);
    if (batch.profileCount > 0)
        batch.profiles = compactArray(m_profileQueue, batch.profileCount);
    return batch;
}

void Analytics::flush()
{
    if (!isBackingOff())
        sendNextBatch();
}

void Analytics::sendNextBatch()
{
    if (!m_isEnabled || !canRecord() || m_isFlushing)
        return;
    std::optional<Batch> batch = nextBatch();
    if (!batch)
        return;
    m_isFlushing = true;
    postInBackground(std::move(*batch));
}

void Analytics::postInBackground(Batch batch)
{
    QNetworkAccessManager *network = HttpSession::shared();
    const QUrl engageURL = m_environment.engageURL();
    // The events go first, then the profiles whatever the events' outcome;
    // both answers are handled here on the main thread, and only while this
    // instance exists.
    post(network, batch.events, m_environment.trackURL(), this, [this, network, engageURL, batch](Answer events) {
        post(network, batch.profiles, engageURL, this, [this, batch, events](Answer profiles) {
            settle(batch, events, profiles);
            m_isFlushing = false;
            persistStore();
            Q_EMIT flushFinished();
        });
    });
}

void Analytics::settle(const Batch &batch, Answer events, Answer profiles)
{
    const auto isGone = [](Answer answer) { return answer == Answer::delivered || answer == Answer::nothingToSend; };
    // By count from the front: records queued meanwhile stay.
    if (isGone(events))
        m_queue.remove(0, std::min(batch.eventCount, m_queue.size()));
    if (isGone(profiles))
        m_profileQueue.remove(0, std::min(batch.profileCount, m_profileQueue.size()));

    // A service that asks us to wait gets longer and longer pauses; any
    // other answer from it ends them. A failed transfer says nothing about
    // the service and changes neither.
    if (events == Answer::tryLater || profiles == Answer::tryLater)
        backOff();
    else if (events == Answer::delivered || profiles == Answer::delivered)
        resetBackOff();
}

qint64 Analytics::retryDelayMs(int refusals)
{
    if (refusals <= 0)
        return flushIntervalMs;
    // Doubling from the usual interval; the shift is bounded before it can overflow.
    const qint64 delay = qint64(flushIntervalMs) << std::min(refusals, 20);
    return std::min<qint64>(delay, maxRetryDelayMs);
}

bool Analytics::isBackingOff() const
{
    if (!m_retryNotBefore.isValid())
        return false;
    const qint64 left = Clock::now().msecsTo(m_retryNotBefore);
    // A clock set back would make the wait as long as the jump: never wait
    // longer than the longest pause.
    return left > 0 && left <= maxRetryDelayMs;
}

void Analytics::backOff()
{
    m_refusals += 1;
    const qint64 delay = retryDelayMs(m_refusals);
    m_retryNotBefore = Clock::now().addMSecs(delay);
    if (m_flushTimer)
        m_flushTimer->start(int(delay)); // the next tick ends the pause
}

void Analytics::resetBackOff()
{
    m_refusals = 0;
    if (m_flushTimer && m_retryNotBefore.isValid())
        m_flushTimer->start(flushIntervalMs);
    m_retryNotBefore = {};
}

void Analytics::flushSynchronously()
{
    if (!canRecord())
        return;
    const std::optional<Batch> batch = nextBatch();
    if (!batch)
        return;

    // The worker has its own network manager and event loop: the main
    // thread is blocked in the wait below and must not be needed.
    auto outcome = std::make_shared<SynchronousOutcome>();
    QThread *worker = QThread::create(
        [outcome, batch = *batch, trackURL = m_environment.trackURL(), engageURL = m_environment.engageURL()] {
            QNetworkAccessManager network;
            outcome->events = postAndWait(network, batch.events, trackURL);
            outcome->profiles = postAndWait(network, batch.profiles, engageURL);
            outcome->done.release();
        });
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    worker->start();

    if (outcome->done.tryAcquire(1, synchronousWaitMs)) {
        settle(*batch, outcome->events, outcome->profiles);
        return;
    }
    // Gave up: the items stay queued for the next launch, and the worker's
    // late answer only reaches its own outcome, which nobody reads.
    worker->requestInterruption();
    worker->quit();
}

void Analytics::stop()
{
    const qint64 uptime = m_launchedAt.secsTo(Clock::now());
    track(QStringLiteral("App Quit"), {{QLatin1String("uptime_seconds"), uptime}});
    flushSynchronously();
    persistStore();
}

void Analytics::startTimer()
{
    delete m_flushTimer;
    m_flushTimer = new QTimer(this);
    m_flushTimer->setInterval(int(retryDelayMs(m_refusals)));
    // Its interval is the pause itself, so a tick a little early (timers
    // may be) is not mistaken for one inside the pause.
    connect(m_flushTimer, &QTimer::timeout, this, &Analytics::sendNextBatch);
    m_flushTimer->start();
}

// MARK: Opting in and out

void Analytics::setEnabled(bool enabled)
{
    if (enabled == m_isEnabled)
        return;
    m_isEnabled = enabled;
    Q_EMIT isEnabledChanged();
    if (m_isLoading)
        return;
    if (enabled) {
        append(QStringLiteral("Analytics Opted In"), {});
    } else {
        append(QStringLiteral("Analytics Opted Out"), {{QLatin1String("launch_number"), m_launchCount}});
        flushSynchronously();
        m_queue.clear();
        m_profileQueue.clear();
    }
    persistStore();
}
