#pragma once

// Asks the product's web host for the latest released version and compares it
// with the running one, so the settings footer can offer a newer version.
// Errors are never reported: a failed check leaves the result unknown and the
// next ask() tries again. Main thread only.

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <optional>

class BoundedReply;
class QNetworkReply;

class UpdateCheck : public QObject {
    Q_OBJECT
public:
    struct Result {
        enum class Kind { available, unknown, upToDate };
        Kind kind = Kind::unknown;
        QString version; // the feed's version; only for Kind::available

        static Result available(QString version) { return {Kind::available, std::move(version)}; }
        static Result unknown() { return {}; }
        static Result upToDate() { return {Kind::upToDate, {}}; }

        bool operator==(const Result &) const = default;
    };

    // The product web site's root page and the version feed. The environment
    // variable TUMBOLT_UPDATE_URL, when set and not empty, replaces the product
    // host (it may carry a path prefix), so tests can serve both on loopback.
    static QUrl home();
    static QUrl feed();
    // The running application's short version, compiled in.
    static std::optional<QString> current();

    // Without a running version ask() never sends anything.
    explicit UpdateCheck(std::optional<QString> runningVersion = current(), QObject *parent = nullptr);

    // Whether a request is on its way.
    bool isChecking() const { return m_inFlight > 0; }

    // Initially unknown; once available or up to date it stays so.
    const Result &result() const { return m_result; }

    // Fetches the feed unless the result is already known or there is no
    // running version; returns at once and updates result() when the answer
    // arrives (at most 5 seconds later, however slowly it comes). The feed is
    // untrusted: a body over 64 KiB, or a "version" that is not digits and
    // dots of at most 32 characters, counts as unreadable.
    void ask();

    // True when version a is newer than version b: their parts() compared in
    // order, the shorter padded with zeros.
    static bool isNewer(const QString &a, const QString &than);
    // The integer components of a version: split at ".", empty pieces
    // dropped; a piece that is not entirely a decimal integer (an optional
    // sign, then ASCII digits only) or does not fit 64 bits counts as 0.
    static QList<qint64> parts(const QString &of);

Q_SIGNALS:
    // Only when the value changes.
    void resultChanged();
    // For callers that wait: emitted at the end of every ask() that sent a
    // request, whatever its outcome, after any resultChanged().
    void finished();

private:
    void take(QNetworkReply *reply, BoundedReply &body);
    void setResult(Result result);

    const std::optional<QString> m_runningVersion;
    Result m_result;
    int m_inFlight = 0;
};
