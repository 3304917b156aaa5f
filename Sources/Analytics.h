#pragma once

// Usage statistics: events and profile updates are queued in memory (at most
// 500 of each), kept across restarts in analytics.json beside the data
// document, and uploaded in batches of at most 50 to the ingestion service's
// "/track?ip=1" and "/engage?ip=1". Wish contents are never recorded. The
// user can opt out; then nothing is queued or sent and the queues are
// emptied. Main thread only; only the transfers run elsewhere.

#include "Models.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimeZone>
#include <QUrl>

#include <optional>

class QNetworkAccessManager;
class QTimer;

class Analytics : public QObject {
    Q_OBJECT
public:
    // What the pipeline reads from the process once: the project token, the
    // ingestion host and the facts every event carries.
    struct Environment {
        QString token;      // empty: the whole pipeline is off
        QUrl baseURL;       // the ingestion host; tracks and engages go below it
        QString appVersion; // "dev" when the build has none
        QString osVersion;
        QString macModel;

        // TUMBOLT_MIXPANEL_TOKEN (when not empty) or the project's token;
        // TUMBOLT_ANALYTICS_URL (when not empty) or the service's public
        // host; the compiled-in version; the running system's values.
        static Environment current();
        QUrl trackURL() const;
        QUrl engageURL() const;
    };

    // Limits.
    static constexpr qsizetype queueLimit = 500;
    static constexpr qsizetype batchLimit = 50;
    static constexpr int flushIntervalMs = 30000;
    static constexpr int requestTimeoutMs = 60000;
    static constexpr int synchronousWaitMs = 2000;
    // After "try later" answers (429, 5xx) the pause before the next flush
    // doubles from 30 seconds up to this; any other answer resets it.
    static constexpr int maxRetryDelayMs = 10 * 60 * 1000;

    // What an upload's answer means for its items.
    enum class Answer {
        delivered,       // 200 to 499 but 429: sent, or refused for good; removed
        tryLater,        // 429 or 5xx: kept, and the next flush waits longer
        transportFailed, // no answer, or one cut short: kept
        nothingToSend,   // an absent part
    };
    // The pause before the next flush after `refusals` "try later" answers in
    // a row (0: the usual 30 seconds).
    static qint64 retryDelayMs(int refusals);

    // The one instance of the process, made on first use.
    static Analytics &shared();

    // Restores analytics.json from the data folder. Tests make their own
    // instances; the application uses shared().
    explicit Analytics(Environment environment = Environment::current(), QObject *parent = nullptr);
    ~Analytics() override;

    // Once at launch: counts the launch, queues the launch events and
    // profile updates, saves, starts the 30-second timer and flushes.
    void start();
    // Queues one event. Caller properties override the common ones, the
    // identity keys override both; a null value means "absent" and is left
    // out. Ignored before start(), while disabled or without a token.
    void track(const QString &event, const QJsonObject &properties = {});
    // Queues one profile update ("$set", "$set_once" or "$add"); never
    // flushes by itself. Ignored like track() and for empty properties.
    void engage(const QString &operation, const QJsonObject &properties);
    // Sends the next batch in the background unless one is in flight or the
    // service asked us to wait.
    void flush();
    // At quit: records "App Quit", sends what it can within 2 seconds, saves.
    void stop();

    bool isEnabled() const { return m_isEnabled; }
    // Switching off records "Analytics Opted Out", sends what it can within
    // 2 seconds and empties the queues; switching on records
    // "Analytics Opted In". Both save.
    void setEnabled(bool enabled);

    const QString &currentScreen() const { return m_currentScreen; }
    void setCurrentScreen(const QString &screen) { m_currentScreen = screen; }

    const Environment &environment() const { return m_environment; }
    const QString &deviceID() const { return m_deviceID; }
    int launchCount() const { return m_launchCount; }
    const Timestamp &installedAt() const { return m_installedAt; }
    const std::optional<QString> &lastSeenVersion() const { return m_lastSeenVersion; }
    const QList<QJsonObject> &queue() const { return m_queue; }
    const QList<QJsonObject> &profileQueue() const { return m_profileQueue; }
    bool hasStarted() const { return m_hasStarted; }
    bool isFlushing() const { return m_isFlushing; }
    // Consecutive "try later" answers, and whether flush() waits because of them.
    int refusals() const { return m_refusals; }
    bool isBackingOff() const;

    // $XDG_DATA_HOME/Tumbolt/analytics.json; creates the folder when missing.
    static QString storeURL();
    // The largest store that is read; the capped queues stay far below it.
    static constexpr qint64 maxStoreBytes = qint64(16) << 20;
    // Writes the store file (atomically, owner-only).
    void persistStore() const;

Q_SIGNALS:
    void isEnabledChanged();
    // For callers that wait: a background flush has settled and saved.
    void flushFinished();

private:
    // One flush's worth: at most 50 of each queue, serialised.
    struct Batch {
        std::optional<QByteArray> events;
        std::optional<QByteArray> profiles;
        qsizetype eventCount = 0;
        qsizetype profileCount = 0;
    };

    bool canRecord() const { return m_hasStarted && !m_environment.token.isEmpty(); }
    void restore();
    void append(const QString &event, const QJsonObject &properties);
    static void enqueue(QJsonObject record, QList<QJsonObject> &into);
    QJsonObject superProperties() const;
    // Whole calendar days from the install day to today.
    qint64 daysSinceInstall(const QTimeZone &zone, const QDate &today) const;
    QJsonValue distinctID() const;
    std::optional<Batch> nextBatch() const;
    // flush() without looking at the pause; what the timer calls.
    void sendNextBatch();
    void postInBackground(Batch batch);
    void settle(const Batch &batch, Answer events, Answer profiles);
    void backOff();
    void resetBackOff();
    void flushSynchronously();
    void startTimer();

    const Environment m_environment;
    bool m_isEnabled = true;
    QString m_deviceID;
    int m_launchCount = 0;
    Timestamp m_installedAt;
    std::optional<QString> m_lastSeenVersion;
    QList<QJsonObject> m_queue;
    QList<QJsonObject> m_profileQueue;
    QString m_currentScreen = QStringLiteral("onboarding");
    bool m_isLoading = false;
    // A store that was there but unusable is moved aside by the first save;
    // if that fails, nothing is written over it.
    mutable bool m_setsStoreAside = false;
    mutable bool m_canPersistStore = true;
    QTimer *m_flushTimer = nullptr;
    bool m_isFlushing = false;
    const QDateTime m_launchedAt;
    bool m_hasStarted = false;
    int m_refusals = 0;
    QDateTime m_retryNotBefore; // by Clock; invalid when not backing off
};
