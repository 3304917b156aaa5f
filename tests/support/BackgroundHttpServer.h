#pragma once

// A LoopbackHttpServer that serves from a thread of its own, so it keeps
// answering while the main thread is blocked (for instance in a bounded wait
// for a worker that is talking to it). Every call is carried out on the
// server's thread and waits for it; what it returns are copies.
//
// Make it on the main thread after the application object exists
// (QtTestApplication::ensure()).

#include "LoopbackHttpServer.h"

#include <QList>
#include <QString>
#include <QThread>
#include <QUrl>

class BackgroundHttpServer {
public:
    using Request = LoopbackHttpServer::Request;
    using Headers = LoopbackHttpServer::Headers;
    using Response = LoopbackHttpServer::Response;

    BackgroundHttpServer();
    ~BackgroundHttpServer();
    BackgroundHttpServer(const BackgroundHttpServer &) = delete;
    BackgroundHttpServer &operator=(const BackgroundHttpServer &) = delete;

    bool isListening() const;
    quint16 port() const;
    // "http://127.0.0.1:PORT", without a trailing slash.
    QString baseUrl() const;
    QUrl url(const QString &path) const;

    // As LoopbackHttpServer: replaces whatever the path answered before.
    void respond(const QByteArray &path, int status, QByteArray body = {}, Headers headers = {});
    void setResponse(const QByteArray &path, Response response);
    void neverAnswer(const QByteArray &path);
    void drop(const QByteArray &path);
    qint64 bodyBytesSent() const;

    QList<Request> requests() const;
    QList<Request> requests(QByteArrayView path) const;
    void clearRequests();

    // Waits, keeping the main thread's event loop running, until at least
    // `count` requests have been recorded; false when `timeoutMs` passed
    // first.
    bool waitForRequests(qsizetype count, int timeoutMs = 5000) const;

private:
    // Runs `work` on the server's thread and returns when it is done.
    template <class Work>
    void onServerThread(Work work) const;

    QThread m_thread;
    // Both live on m_thread; the anchor receives the calls, so the server is
    // never deleted from within one of its own events.
    QObject *m_anchor = nullptr;
    LoopbackHttpServer *m_server = nullptr;
};
