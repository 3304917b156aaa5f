/*
 * Wraps a LoopbackHttpServer so it runs on a thread of its own. The constructor starts the thread,
 * moves a parentless anchor object onto it, and then builds the server there. Every public call
 * packs its work into a lambda and hands it to onServerThread(), which posts it to the anchor and
 * blocks until it has run. Results come back through locals that the lambdas capture by reference.
 * The destructor deletes the server on that thread before it stops the thread.
 */
#include "BackgroundHttpServer.h"

#include <QCoreApplication>
#include <QTest>

template <class Work>
void BackgroundHttpServer::onServerThread(Work work) const
{
    // A blocking queued call made from the anchor's own thread would wait on itself forever, so
    // calls from the server thread are ruled out.
    Q_ASSERT(QThread::currentThread() != &m_thread);
    // The invocation runs on m_anchor's thread and returns only after the lambda finishes, which
    // is why reference captures of the caller's locals stay valid.
    QMetaObject::invokeMethod(m_anchor, std::move(work), Qt::BlockingQueuedConnection);
}

BackgroundHttpServer::BackgroundHttpServer()
{
    Q_ASSERT(QCoreApplication::instance());
    m_thread.setObjectName(QStringLiteral("BackgroundHttpServer"));
    // The thread must be running before work is queued to it, or the blocking call below would
    // never return.
    m_thread.start();
    m_anchor = new QObject;
    // The anchor is made without a parent so it can be moved; anything queued to it afterwards
    // runs on m_thread.
    m_anchor->moveToThread(&m_thread);
    // The server listens from its constructor, so it is made on its thread:
    // its socket notifiers then belong to that thread's event loop.
    onServerThread([this] { m_server = new LoopbackHttpServer; });
}

BackgroundHttpServer::~BackgroundHttpServer()
{
    // The server is deleted on its own thread, where its sockets and notifiers live, and the
    // anchor is scheduled for deletion there too.
    onServerThread([this] {
        delete m_server;
        // Deleted as the thread finishes.
        m_anchor->deleteLater();
    });
    // quit() is issued only after the blocking call has returned, so the deletion above has
    // already run and the anchor's deleteLater is pending as the loop ends.
    m_thread.quit();
    m_thread.wait();
}

bool BackgroundHttpServer::isListening() const
{
    bool listening = false;
    onServerThread([&] { listening = m_server->isListening(); });
    return listening;
}

quint16 BackgroundHttpServer::port() const
{
    quint16 port = 0;
    onServerThread([&] { port = m_server->port(); });
    return port;
}

QString BackgroundHttpServer::baseUrl() const
{
    QString url;
    onServerThread([&] { url = m_server->baseUrl(); });
    return url;
}

QUrl BackgroundHttpServer::url(const QString &path) const
{
    QUrl url;
    onServerThread([&] { url = m_server->url(path); });
    return url;
}

void BackgroundHttpServer::respond(const QByteArray &path, int status, QByteArray body, Headers headers)
{
    // body and headers are moved inside the lambda; this is sound only because the caller waits
    // until the lambda has consumed them.
    onServerThread([&] { m_server->respond(path, status, std::move(body), std::move(headers)); });
}

void BackgroundHttpServer::setResponse(const QByteArray &path, Response response)
{
    onServerThread([&] { m_server->setResponse(path, std::move(response)); });
}

qint64 BackgroundHttpServer::bodyBytesSent() const
{
    qint64 sent = 0;
    onServerThread([&] { sent = m_server->bodyBytesSent(); });
    return sent;
}

void BackgroundHttpServer::neverAnswer(const QByteArray &path)
{
    onServerThread([&] { m_server->neverAnswer(path); });
}

void BackgroundHttpServer::drop(const QByteArray &path)
{
    onServerThread([&] { m_server->drop(path); });
}

QList<BackgroundHttpServer::Request> BackgroundHttpServer::requests() const
{
    QList<Request> out;
    onServerThread([&] { out = m_server->requests(); });
    return out;
}

QList<BackgroundHttpServer::Request> BackgroundHttpServer::requests(QByteArrayView path) const
{
    QList<Request> out;
    onServerThread([&] { out = m_server->requests(path); });
    return out;
}

void BackgroundHttpServer::clearRequests()
{
    onServerThread([&] { m_server->clearRequests(); });
}

bool BackgroundHttpServer::waitForRequests(qsizetype count, int timeoutMs) const
{
    // Each poll copies the whole request list across threads, while qWaitFor keeps the main
    // thread's events moving between polls.
    return QTest::qWaitFor([&] { return requests().size() >= count; }, timeoutMs);
}
