/*
 * Uses a socket pair as a self-pipe: the signal handler writes the signal number as one byte, and
 * a QSocketNotifier on the read end emits terminationRequested from the event loop. install() can
 * run before any instance exists. The pair is created once, and every instance shares it through
 * the file-scope descriptors.
 */
#include "Platform/TerminationSignals.h"

#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
int pipeEnds[2] = {-1, -1};

void onSignal(int signal)
{
    const char byte = char(signal);
    // write is async-signal-safe; a lost byte on a full pipe is accepted.
    [[maybe_unused]] const ssize_t written = ::write(pipeEnds[1], &byte, 1);
}
} // namespace

void TerminationSignals::install()
{
    // The pair is created only once, so a later install just registers the handlers again.
    if (pipeEnds[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pipeEnds) != 0)
        return;
    // The handler must never block, even with a full pipe.
    ::fcntl(pipeEnds[1], F_SETFL, ::fcntl(pipeEnds[1], F_GETFL) | O_NONBLOCK);
    struct sigaction action { };
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART keeps system calls interrupted elsewhere from failing with EINTR.
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signal, &action, nullptr);
}

TerminationSignals::TerminationSignals(QObject *parent)
    : QObject(parent)
{
    install();
    if (pipeEnds[0] < 0)
        return;
    // A signal that came before this object waits in the pipe.
    auto *notifier = new QSocketNotifier(pipeEnds[0], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this] {
        char byte = 0;
        if (::read(pipeEnds[0], &byte, 1) == 1)
            Q_EMIT terminationRequested(int(byte));
    });
}

TerminationSignals::~TerminationSignals()
{
    // Restores default handling, so a signal after this object is gone ends the process directly.
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        std::signal(signal, SIG_DFL);
}
