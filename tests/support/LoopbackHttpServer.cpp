/*
 * Implements a one-request-per-connection HTTP/1.1 test server on 127.0.0.1. accept() takes new
 * sockets and records each in m_incoming with an empty buffer. read() appends arriving bytes until
 * a full head and any Content-Length body are present, parses them into a Request and records it.
 * It then hands the request to serve(), which looks up the registered Response by path and either
 * writes it whole, truncates it, trickles or streams it, or stays silent. finish() starts the
 * close, and the `disconnected` handler removes the socket from both lists and deletes it.
 * refusingPort() separately holds a bound but never-listening loopback port.
 */
#include "LoopbackHttpServer.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A request head larger than this is garbage, not a test's request.
constexpr qsizetype maxHeadSize = 1 << 20;

// Codes outside this list are still sent, with the generic phrase "Status".
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 304: return "Not Modified";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

// Header names compare case-insensitively, so "content-length" matches "Content-Length".
bool sameName(QByteArrayView a, QByteArrayView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool hasHeader(const LoopbackHttpServer::Headers &headers, QByteArrayView name)
{
    for (const auto &header : headers) {
        if (sameName(header.first, name))
            return true;
    }
    return false;
}

} // namespace

// With a repeated header, the first value in arrival order wins.
QByteArray LoopbackHttpServer::Request::header(QByteArrayView name) const
{
    for (const auto &header : headers) {
        if (sameName(header.first, name))
            return header.second;
    }
    return {};
}

bool LoopbackHttpServer::Request::hasHeader(QByteArrayView name) const
{
    return ::hasHeader(headers, name);
}

LoopbackHttpServer::LoopbackHttpServer(QObject *parent)
    : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, &LoopbackHttpServer::accept);
    // Port 0 lets the system pick a free port; port() and isListening() report the outcome.
    m_server.listen(QHostAddress::LocalHost, 0);
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    // Closing a socket may emit signals; none of them reaches this half-gone
    // server.
    for (QTcpSocket *socket : std::as_const(m_sockets)) {
        // Detaching first keeps abort() from firing the `disconnected` lambda, which would edit
        // m_sockets mid-loop.
        socket->disconnect(this);
        socket->abort();
        delete socket;
    }
}

QString LoopbackHttpServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(port());
}

QUrl LoopbackHttpServer::url(const QString &path) const
{
    // "a" and "/a" both become baseUrl() + "/a".
    const QString slash = path.startsWith(u'/') ? QString() : QStringLiteral("/");
    return QUrl(baseUrl() + slash + path);
}

void LoopbackHttpServer::setResponse(const QByteArray &path, Response response)
{
    // QHash::insert overwrites any earlier entry for the same path.
    m_responses.insert(path, std::move(response));
}

void LoopbackHttpServer::respond(const QByteArray &path, int status, QByteArray body, Headers headers)
{
    setResponse(path, {status, std::move(body), std::move(headers), Response::Behaviour::answer});
}

void LoopbackHttpServer::neverAnswer(const QByteArray &path)
{
    // The status 0 is never sent, since serve() returns before building a head for this behaviour.
    setResponse(path, {0, {}, {}, Response::Behaviour::neverAnswer});
}

void LoopbackHttpServer::drop(const QByteArray &path)
{
    setResponse(path, {0, {}, {}, Response::Behaviour::drop});
}

QList<LoopbackHttpServer::Request> LoopbackHttpServer::requests(QByteArrayView path) const
{
    QList<Request> out;
    for (const Request &request : m_requests) {
        if (request.path == path)
            out.append(request);
    }
    return out;
}

void LoopbackHttpServer::accept()
{
    // The loop drains every pending connection, since one signal can stand for several.
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        m_sockets.append(socket);
        // An entry in m_incoming means the request has not yet been served or rejected.
        m_incoming.insert(socket, {});
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
        // This is the single place where a socket leaves the lists and is freed.
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_incoming.remove(socket);
            m_sockets.removeOne(socket);
            socket->deleteLater();
        });
        // Bytes may have arrived before the connection was taken.
        if (socket->bytesAvailable() > 0)
            read(socket);
    }
}

void LoopbackHttpServer::read(QTcpSocket *socket)
{
    // A missing entry means the socket was already served or rejected, so late bytes are drained
    // and dropped.
    auto incoming = m_incoming.find(socket);
    if (incoming == m_incoming.end()) {
        socket->readAll(); // already served; anything more is ignored
        return;
    }
    QByteArray &buffer = *incoming;
    buffer += socket->readAll();

    const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
    if (headEnd < 0) {
        // The size limit only matters while no blank line has arrived, which stops an endless head
        // from growing the buffer.
        if (buffer.size() > maxHeadSize)
            reject(socket);
        return;
    }

    Request request;
    // Splitting on '\n' leaves a '\r' on each line, which trimmed() removes; e.g. "GET /a?x=1
    // HTTP/1.1" gives target "/a?x=1" and path "/a".
    const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
    const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
    if (requestLine.size() != 3 || !requestLine[2].startsWith("HTTP/1.")) {
        reject(socket);
        return;
    }
    request.method = requestLine[0];
    request.target = requestLine[1];
    const qsizetype query = request.target.indexOf('?');
    request.path = query < 0 ? request.target : request.target.left(query);

    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray &line = lines[i];
        const qsizetype colon = line.indexOf(':');
        // A line with no colon, or one starting with it (an empty name), rejects the whole
        // request.
        if (colon <= 0) {
            reject(socket);
            return;
        }
        request.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }

    if (hasHeader(request.headers, "Transfer-Encoding")) {
        reject(socket); // chunked bodies are not supported
        return;
    }
    qsizetype length = 0;
    if (request.hasHeader("Content-Length")) {
        bool ok = false;
        // A value such as "12abc" or "-1" fails the check and is answered with 400.
        length = request.header("Content-Length").toLongLong(&ok);
        if (!ok || length < 0) {
            reject(socket);
            return;
        }
    }
    const qsizetype bodyStart = headEnd + 4;
    // Bytes beyond the declared length are ignored; with no Content-Length the body is empty.
    if (buffer.size() - bodyStart < length)
        return; // the rest of the body is still on its way
    request.body = buffer.mid(bodyStart, length);

    // The entry is erased before serving, so any further bytes on this socket are discarded by the
    // check at the top.
    m_incoming.erase(incoming); // one request per connection
    m_requests.append(request);
    serve(socket, request);
    // The signal fires after serve(), so the answer has already been queued for writing (or
    // withheld).
    Q_EMIT requestReceived();
}

void LoopbackHttpServer::serve(QTcpSocket *socket, const Request &request)
{
    // An unregistered path gets an empty 404 that is answered and then closed.
    const auto registered = m_responses.constFind(request.path);
    const Response response =
        registered != m_responses.cend() ? *registered : Response{404, {}, {}, Response::Behaviour::answer};

    switch (response.behaviour) {
    case Response::Behaviour::neverAnswer: return;
    case Response::Behaviour::drop: finish(socket); return;
    case Response::Behaviour::answer:
    case Response::Behaviour::truncate:
    case Response::Behaviour::trickle:
    case Response::Behaviour::stream: break;
    }

    const bool streamed = response.behaviour == Response::Behaviour::stream;
    // For truncate this is still the full body size, so the announced length exceeds what is sent.
    const qint64 length = streamed ? response.streamSize : response.body.size();
    QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status) + "\r\n";
    for (const auto &header : response.headers)
        out += header.first + ": " + header.second + "\r\n";
    if (response.announceLength && !hasHeader(response.headers, "Content-Length"))
        out += "Content-Length: " + QByteArray::number(length) + "\r\n";
    // The server closes after every answer, so it says so unless the test set its own Connection
    // header.
    if (!hasHeader(response.headers, "Connection"))
        out += "Connection: close\r\n";
    out += "\r\n";
    socket->write(out);
    // HEAD gets the head only, with the Content-Length of the body it would have had.
    if (request.method == "HEAD") {
        finish(socket);
        return;
    }
    switch (response.behaviour) {
    case Response::Behaviour::truncate:
        // A 10-byte body sends 5 bytes under "Content-Length: 10".
        writeBody(socket, response.body.first(response.body.size() / 2));
        finish(socket);
        return;
    case Response::Behaviour::trickle: trickle(socket, response.body, response.intervalMs); return;
    case Response::Behaviour::stream: stream(socket, response.streamSize); return;
    default:
        writeBody(socket, response.body);
        finish(socket);
        return;
    }
}

// Only body bytes are counted here; heads and reject() answers are written directly and not
// counted.
void LoopbackHttpServer::writeBody(QTcpSocket *socket, const QByteArray &bytes)
{
    m_bodyBytesSent += bytes.size();
    socket->write(bytes);
}

void LoopbackHttpServer::trickle(QTcpSocket *socket, QByteArray body, int intervalMs)
{
    // The timer dies with the connection.
    auto *timer = new QTimer(socket);
    // The position is shared so the repeating lambda can advance it between ticks.
    auto next = std::make_shared<qsizetype>(0);
    connect(timer, &QTimer::timeout, this, [this, socket, timer, body, next] {
        // Finishing happens one tick after the last byte, so an n-byte body takes n+1 intervals.
        if (*next >= body.size()) {
            timer->stop();
            finish(socket);
            return;
        }
        writeBody(socket, body.sliced((*next)++, 1));
    });
    timer->start(intervalMs);
}

void LoopbackHttpServer::stream(QTcpSocket *socket, qint64 size)
{
    // Refilled as the kernel takes the bytes: one chunk in memory at a time.
    static const QByteArray chunk(64 * 1024, 'x');
    auto left = std::make_shared<qint64>(size);
    auto refill = [this, socket, left] {
        // Writing stops once 64 KiB are buffered; e.g. for 100000 bytes, 65536 go first and the
        // other 34464 go once bytesWritten shows the buffer shrinking.
        while (*left > 0 && socket->bytesToWrite() < chunk.size()) {
            const qint64 n = std::min<qint64>(*left, chunk.size());
            writeBody(socket, chunk.first(n));
            *left -= n;
        }
        if (*left == 0) {
            *left = -1;
            finish(socket);
        }
    };
    connect(socket, &QTcpSocket::bytesWritten, this, refill);
    refill();
}

void LoopbackHttpServer::finish(QTcpSocket *socket)
{
    // Sends what is still buffered, then closes; `disconnected` cleans up.
    socket->disconnectFromHost();
}

void LoopbackHttpServer::reject(QTcpSocket *socket)
{
    // The entry is removed first, so bytes still arriving are drained instead of parsed.
    m_incoming.remove(socket);
    socket->write("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    finish(socket);
}

quint16 refusingPort()
{
    // The static is initialised once, under C++'s thread-safe static initialisation, so every call
    // returns the same held port.
    static const quint16 port = [] {
        // Kept open on purpose until the process ends.
        const int held = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Binding port 0 lets the kernel choose, and getsockname reads back which port it gave.
        socklen_t length = sizeof address;
        if (held < 0 || ::bind(held, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
            || ::getsockname(held, reinterpret_cast<sockaddr *>(&address), &length) != 0)
            qFatal("no loopback port could be held");
        return ntohs(address.sin_port);
    }();
    return port;
}

QUrl refusingUrl()
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(refusingPort()));
}
