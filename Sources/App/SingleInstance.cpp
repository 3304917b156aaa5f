#include "App/SingleInstance.h"

#include "Platform/Console.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QThread>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QByteArray showMessage = "show\n";
const QByteArray shownReply = "shown\n";

// Opens the lock file for writing, owner-only, never through a link.
int openLockFile(const QByteArray &path, int extraFlags)
{
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | extraFlags, S_IRUSR | S_IWUSR);
    if (fd >= 0)
        ::fchmod(fd, S_IRUSR | S_IWUSR);
    return fd;
}

// Something else in the lock's place (a folder, a link, a FIFO): no live
// copy can hold it, so it goes. A non-empty folder stays.
bool removeNonFile(const QByteArray &path)
{
    struct stat st { };
    if (::lstat(path.constData(), &st) != 0 || S_ISREG(st.st_mode))
        return false;
    return S_ISDIR(st.st_mode) ? ::rmdir(path.constData()) == 0 : ::unlink(path.constData()) == 0;
}

} // namespace

SingleInstance::SingleInstance(const QString &folder, QObject *parent)
    : QObject(parent)
    , m_folder(folder)
{
    connect(&m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = m_server.nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                if (!socket->readAll().contains("show"))
                    return;
                socket->write(shownReply);
                socket->flush();
                socket->disconnectFromServer();
                Q_EMIT showRequested();
            });
        }
    });
}

SingleInstance::~SingleInstance()
{
    if (m_lockFd >= 0)
        ::close(m_lockFd);
}

QString SingleInstance::lockPath() const
{
    return m_folder + QStringLiteral("/instance.lock");
}

QString SingleInstance::socketPath() const
{
    return m_folder + QStringLiteral("/instance.sock");
}

int SingleInstance::lock(bool *held, QString *error) const
{
    *held = false;
    const QByteArray path = QFile::encodeName(lockPath());
    int fd = openLockFile(path, 0);
    int code = errno;
    if (fd < 0 && removeNonFile(path)) {
        fd = openLockFile(path, 0);
        code = errno;
    }
    if (fd < 0) {
        *error = Console::systemError(code);
        return -1;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
        return fd;
    *held = errno == EWOULDBLOCK;
    *error = Console::systemError(errno);
    ::close(fd);
    return -1;
}

bool SingleInstance::claim()
{
    bool held = false;
    QString error;
    m_lockFd = lock(&held, &error);
    if (m_lockFd >= 0) {
        // The content is for people looking; the lock is the flock.
        const QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
        if (::ftruncate(m_lockFd, 0) == 0) [[maybe_unused]]
            const ssize_t written = ::pwrite(m_lockFd, pid.constData(), size_t(pid.size()), 0);
        listen();
        return true;
    }
    // Only a copy that answers counts as running. One that holds the lock
    // may still be starting: it listens right after locking, so give it a
    // moment.
    m_notified = notifyRunning(held);
    if (m_notified)
        return false;
    if (held) {
        // A holder that does not answer (stopped, hung): a fresh lock file
        // takes its place; it keeps the old one until it ends.
        const QByteArray path = QFile::encodeName(lockPath());
        ::unlink(path.constData());
        const int fd = openLockFile(path, O_EXCL);
        if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            m_lockFd = fd;
            listen();
            return true;
        }
        if (fd >= 0)
            ::close(fd);
        error = Console::systemError(errno);
    }
    Console::report(QStringLiteral("잠금 파일을 쓸 수 없어요 (") + lockPath() + QStringLiteral(": ") + error
                    + QStringLiteral("). 두 번째 실행을 막을 수 없지만 그대로 켜요."));
    listen();
    return true;
}

void SingleInstance::listen()
{
    QLocalServer::removeServer(socketPath()); // a stale socket from a crash
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    m_server.listen(socketPath());
}

bool SingleInstance::notifyRunning(bool waitForStart)
{
    // Without a socket and without a holder nobody can answer.
    if (!waitForStart && !QFileInfo::exists(socketPath()))
        return false;
    const QDeadlineTimer deadline(2000);
    do {
        QLocalSocket socket;
        socket.connectToServer(socketPath());
        if (socket.waitForConnected(100)) {
            socket.write(showMessage);
            socket.waitForBytesWritten(500);
            // Answered: a reply, or the connection closed after reading (as
            // earlier versions do). A copy that is stuck does neither.
            while (socket.state() == QLocalSocket::ConnectedState && !socket.bytesAvailable() && !deadline.hasExpired())
                socket.waitForReadyRead(int(std::min<qint64>(100, deadline.remainingTime())));
            return socket.bytesAvailable() > 0 || socket.state() != QLocalSocket::ConnectedState;
        }
        QThread::msleep(50);
    } while (waitForStart && !deadline.hasExpired());
    return false;
}

bool SingleInstance::isHeld(const QString &folder)
{
    const QByteArray path = QFile::encodeName(folder + QStringLiteral("/instance.lock"));
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat st { };
    const bool held =
        ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}
