/*
 * Streams a reply's body through a fixed scratch buffer, keeping a prefix and counting the rest.
 * It aborts once the announced or received length passes the limit.
 */
#include "Platform/BoundedReply.h"

#include <QNetworkReply>

#include <algorithm>

BoundedReply::BoundedReply(QNetworkReply *reply, qint64 keep, qint64 limit)
    : QObject(reply)
    , m_reply(reply)
    , m_keep(std::min(keep, limit))
    , m_limit(limit)
{
    // Keeps the reply's own buffer at one chunk, which drain empties.
    m_reply->setReadBufferSize(chunkSize);
    connect(m_reply, &QNetworkReply::metaDataChanged, this, &BoundedReply::checkAnnouncedLength);
    connect(m_reply, &QNetworkReply::readyRead, this, &BoundedReply::drain);
}

void BoundedReply::checkAnnouncedLength()
{
    // No need to wait for a body that is announced too long.
    const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid() && length.toLongLong() > m_limit)
        cutOff();
}

void BoundedReply::drain()
{
    char scratch[16 * 1024];
    while (!m_isOverLimit && m_reply->bytesAvailable() > 0) {
        const qint64 n = m_reply->read(scratch, sizeof scratch);
        if (n <= 0)
            break;
        const qint64 room = std::max<qint64>(0, m_keep - m_body.size());
        // Appends only up to keep, while the byte count still grows by all of n.
        m_body.append(scratch, qsizetype(std::min(n, room)));
        m_received += n;
        if (m_received > m_limit)
            cutOff();
    }
}

void BoundedReply::cutOff()
{
    // Runs once, and a reply that is no longer running is not aborted.
    if (m_isOverLimit)
        return;
    m_isOverLimit = true;
    if (m_reply->isRunning())
        m_reply->abort();
}
