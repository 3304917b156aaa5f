#include "UpdateCheck.h"

#include "Platform/BoundedReply.h"
#include "Platform/HttpSession.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <algorithm>
#include <limits>

namespace {

const QString productHost = QStringLiteral("https://tumbolt.app");

// Long enough for a slow network, short enough that a hanging or trickling
// host never keeps the check open for long: the whole transfer, not each
// silence, is bounded.
constexpr int deadlineMs = 5000;
// The real feed is a few dozen bytes.
constexpr qint64 feedLimit = 64 * 1024;
// Plenty for any real version, small enough for the footer and an
// analytics property.
constexpr qsizetype versionLengthLimit = 32;

// Digits separated by single dots: "1", "1.4.0", "2026.3.12".
bool isVersionText(const QString &text)
{
    if (text.isEmpty() || text.size() > versionLengthLimit)
        return false;
    bool digitBefore = false;
    for (QChar c : text) {
        if (c >= u'0' && c <= u'9') {
            digitBefore = true;
        } else if (c == u'.' && digitBefore) {
            digitBefore = false;
        } else {
            return false;
        }
    }
    return digitBefore;
}

QString base()
{
    QString url = qEnvironmentVariable("TUMBOLT_UPDATE_URL");
    if (url.isEmpty())
        url = productHost;
    while (url.endsWith(u'/'))
        url.chop(1);
    return url;
}

// A whole piece as a 64-bit integer: optional sign, then at least one ASCII
// digit and nothing else. Hand-written because QString::toLongLong accepts
// surrounding whitespace and locale digits.
std::optional<qint64> integer(QStringView piece)
{
    bool negative = false;
    if (!piece.isEmpty() && (piece.front() == u'+' || piece.front() == u'-')) {
        negative = piece.front() == u'-';
        piece = piece.sliced(1);
    }
    if (piece.isEmpty())
        return std::nullopt;
    // The magnitude may reach 2^63 only for a negative number.
    const quint64 limit = quint64(std::numeric_limits<qint64>::max()) + (negative ? 1 : 0);
    quint64 magnitude = 0;
    for (QChar c : piece) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const quint64 digit = c.unicode() - u'0';
        if (magnitude > (limit - digit) / 10)
            return std::nullopt;
        magnitude = magnitude * 10 + digit;
    }
    if (!negative)
        return qint64(magnitude);
    // -2^63 has no positive counterpart; negate in unsigned arithmetic.
    return qint64(~magnitude + 1);
}

// The "version" string of the feed document, or nothing when the reply is not
// a readable feed.
std::optional<QString> feedVersion(QNetworkReply *reply, const BoundedReply &body)
{
    if (reply->error() != QNetworkReply::NoError || body.isOverLimit())
        return std::nullopt;
    // No status at all means the answer did not come over HTTP.
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid() || status.toInt() != 200)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body.body(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonValue version = document.object().value(QLatin1StringView("version"));
    if (!version.isString() || !isVersionText(version.toString()))
        return std::nullopt;
    return version.toString();
}

} // namespace

QUrl UpdateCheck::home()
{
    return QUrl(base() + u'/');
}

QUrl UpdateCheck::feed()
{
    return QUrl(base() + QStringLiteral("/version.json"));
}

std::optional<QString> UpdateCheck::current()
{
    return QStringLiteral(TUMBOLT_SHORT_VERSION);
}

UpdateCheck::UpdateCheck(std::optional<QString> runningVersion, QObject *parent)
    : QObject(parent)
    , m_runningVersion(std::move(runningVersion))
{
}

void UpdateCheck::ask()
{
    if (m_result.kind != Result::Kind::unknown)
        return;
    if (!m_runningVersion)
        return;

    QNetworkRequest request(feed());
    request.setTransferTimeout(deadlineMs);
    // A cached answer could hide a release; ask the host itself, and tell
    // caches on the way to do the same.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setRawHeader("Cache-Control", "no-cache");

    QNetworkReply *reply = HttpSession::shared()->get(request);
    auto *body = new BoundedReply(reply, feedLimit, feedLimit);
    // Both die with the reply.
    auto *deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    connect(deadline, &QTimer::timeout, reply, &QNetworkReply::abort);
    deadline->start(deadlineMs);
    ++m_inFlight;
    // The reply goes away even when this check is gone before it finishes;
    // with this check as context, a late reply never touches a dead object.
    connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
    connect(reply, &QNetworkReply::finished, this, [this, reply, body] { take(reply, *body); });
}

void UpdateCheck::take(QNetworkReply *reply, BoundedReply &body)
{
    --m_inFlight;
    body.drain();
    if (const std::optional<QString> version = feedVersion(reply, body)) {
        setResult(isNewer(*version, *m_runningVersion) ? Result::available(*version) : Result::upToDate());
    }
    Q_EMIT finished();
}

void UpdateCheck::setResult(Result result)
{
    if (result == m_result)
        return;
    m_result = std::move(result);
    Q_EMIT resultChanged();
}

bool UpdateCheck::isNewer(const QString &a, const QString &than)
{
    const QList<qint64> pa = parts(a);
    const QList<qint64> pb = parts(than);
    const qsizetype n = std::max(pa.size(), pb.size());
    for (qsizetype i = 0; i < n; ++i) {
        const qint64 x = i < pa.size() ? pa[i] : 0;
        const qint64 y = i < pb.size() ? pb[i] : 0;
        if (x != y)
            return x > y;
    }
    return false;
}

QList<qint64> UpdateCheck::parts(const QString &of)
{
    QList<qint64> out;
    for (QStringView piece : QStringView(of).split(u'.', Qt::SkipEmptyParts))
        out.append(integer(piece).value_or(0));
    return out;
}
