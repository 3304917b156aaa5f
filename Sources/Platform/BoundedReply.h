#pragma once

// Reads an HTTP reply's body as it arrives, so that an answer of any size
// costs a fixed amount of memory: the first `keep` bytes are kept, the rest
// is read and forgotten, and a body longer than `limit` (announced or
// received) ends the transfer there. The reply itself buffers at most one
// chunk, even while the thread that reads it is busy.

#include <QByteArray>
#include <QObject>

class QNetworkReply;

class BoundedReply : public QObject {
    Q_OBJECT
public:
    // What the reply may buffer before its transfer waits for a reader.
    static constexpr qint64 chunkSize = 64 * 1024;

    // Becomes a child of `reply`; make it right after the request is sent.
    BoundedReply(QNetworkReply *reply, qint64 keep, qint64 limit);

    // Reads what has arrived. Runs on every readyRead; call it once more when
    // the reply has finished.
    void drain();

    const QByteArray &body() const { return m_body; }
    // Body bytes read so far, kept or not.
    qint64 received() const { return m_received; }
    // The body passed the limit and the transfer was cut off here, after its
    // status line and headers had arrived.
    bool isOverLimit() const { return m_isOverLimit; }

private:
    void checkAnnouncedLength();
    void cutOff();

    QNetworkReply *const m_reply;
    const qint64 m_keep;
    const qint64 m_limit;
    QByteArray m_body;
    qint64 m_received = 0;
    bool m_isOverLimit = false;
};
