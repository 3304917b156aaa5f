#pragma once

// A small HTTP/1.1 server on 127.0.0.1 for tests. It listens on a free port
// from construction on and serves on the event loop of the thread that made
// it, so it answers while the test waits (QSignalSpy::wait, QTest::qWaitFor).
//
// The test registers a response per path; requests to other paths get 404.
// Every complete request is recorded. Request bodies must carry a
// Content-Length (no chunked uploads); each connection serves one request and
// is then closed by the server. Besides plain answers it can misbehave: close
// without a word, never answer, cut the body short, trickle it, or stream a
// body far larger than it ever holds.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QTcpServer>
#include <QUrl>

class QTcpSocket;

// A port on 127.0.0.1 that refuses every connection while this process runs.
// It stays bound but is never listened on, so no suite running beside this
// one can take it for a server of its own (a port merely found free and
// closed again could be, and then answer).
quint16 refusingPort();
// http://127.0.0.1 at that port.
QUrl refusingUrl();

class LoopbackHttpServer : public QObject {
    Q_OBJECT
public:
    using Headers = QList<QPair<QByteArray, QByteArray>>;

    struct Request {
        QByteArray method;
        QByteArray target; // as sent, query included
        QByteArray path;   // the target without its query
        Headers headers;   // in arrival order, names as sent, values trimmed
        QByteArray body;

        // The first value of the named header (case-insensitive); empty when
        // missing.
        QByteArray header(QByteArrayView name) const;
        bool hasHeader(QByteArrayView name) const;
    };

    struct Response {
        enum class Behaviour {
            answer,      // send the status, headers and body, then close
            neverAnswer, // read the request, keep the connection open, say nothing
            drop,        // read the request, close without a word
            truncate,    // announce the whole body, send half of it, close
            trickle,     // send the head, then the body one byte every `intervalMs`
            stream,      // a body of `streamSize` filler bytes, written as the
                         // client takes them: the server holds one chunk at a time
        };
        int status = 200;
        QByteArray body;
        // Sent as given; Content-Length (see announceLength) and
        // "Connection: close" are added unless present.
        Headers headers;
        Behaviour behaviour = Behaviour::answer;
        int intervalMs = 0;         // trickle only
        qint64 streamSize = 0;      // stream only
        bool announceLength = true; // false: no Content-Length, the close ends the body
    };

    explicit LoopbackHttpServer(QObject *parent = nullptr);
    ~LoopbackHttpServer() override;

    bool isListening() const { return m_server.isListening(); }
    quint16 port() const { return m_server.serverPort(); }
    // "http://127.0.0.1:PORT", without a trailing slash.
    QString baseUrl() const;
    QUrl url(const QString &path) const;

    // Replaces whatever the path answered before.
    void setResponse(const QByteArray &path, Response response);
    void respond(const QByteArray &path, int status, QByteArray body = {}, Headers headers = {});
    void neverAnswer(const QByteArray &path);
    void drop(const QByteArray &path);

    // Body bytes handed to connections so far, over all answers.
    qint64 bodyBytesSent() const { return m_bodyBytesSent; }

    const QList<Request> &requests() const { return m_requests; }
    QList<Request> requests(QByteArrayView path) const;
    void clearRequests() { m_requests.clear(); }

Q_SIGNALS:
    // After a request has been recorded and answered (or not, as registered).
    void requestReceived();

private:
    void accept();
    void read(QTcpSocket *socket);
    void serve(QTcpSocket *socket, const Request &request);
    void finish(QTcpSocket *socket);
    void reject(QTcpSocket *socket);
    void trickle(QTcpSocket *socket, QByteArray body, int intervalMs);
    void stream(QTcpSocket *socket, qint64 size);
    void writeBody(QTcpSocket *socket, const QByteArray &bytes);

    QTcpServer m_server;
    QHash<QByteArray, Response> m_responses;
    QList<Request> m_requests;
    // Connections whose request is still arriving, with the bytes so far.
    QHash<QTcpSocket *, QByteArray> m_incoming;
    // Open connections (children of m_server until closed).
    QList<QTcpSocket *> m_sockets;
    qint64 m_bodyBytesSent = 0;
};
