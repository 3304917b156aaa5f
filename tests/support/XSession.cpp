/*
 * Starts and tears down a private X desktop for end-to-end tests, and drives and inspects it
 * through short runs of X tools whose text output is parsed. The constructor checks the tools,
 * then starts Xvfb and reads its display number, then the compositor, the tray host and,
 * optionally, openbox, polling until each is up. Any failure sets m_error and leaves m_ready
 * false. Every started process goes into m_processes in start order, and the destructor stops them
 * in reverse. environment() gives DISPLAY and, once known, the bus address to everything started
 * or run, so m_display must be set before any other program starts.
 */
#include "XSession.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTest>
#include <QThread>

#include <csignal>
#include <sys/types.h>
#include <unistd.h>

namespace {
// Needed by every desktop; trayer is included even when the tray is a StatusNotifierItem host.
const QStringList tools{"Xvfb", "trayer", "xcompmgr", "xdotool", "xwininfo", "xprop", "dbus-run-session"};
} // namespace

bool XSession::toolsAvailable(QString *missing, const Desktop &desktop)
{
    QStringList needed = tools;
    if (desktop.windowManager)
        needed << "openbox";
    if (desktop.tray == Desktop::Tray::statusNotifierTop)
        needed << "status-notifier-watcher"
               << "gtk-sni-tray-standalone"
               << "dbus-send"
               << "import";
    // Each tool is looked up on PATH, and the missing ones are joined with spaces, e.g. "openbox
    // xprop", into the error text.
    QStringList absent;
    for (const QString &tool : needed)
        if (QStandardPaths::findExecutable(tool).isEmpty())
            absent << tool;
    if (missing)
        *missing = absent.join(u' ');
    return absent.isEmpty();
}

std::unique_ptr<QProcess> XSession::start(const QString &program, const QStringList &arguments)
{
    auto process = std::make_unique<QProcess>();
    // Relies on m_display (and m_busAddress once set), which is why Xvfb itself is started
    // separately below rather than through this helper.
    process->setProcessEnvironment(environment());
    // Its own process group, so ending it ends whatever it started.
    process->setChildProcessModifier([] { ::setpgid(0, 0); });
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->setStandardOutputFile(QProcess::nullDevice());
    process->start(program, arguments);
    return process;
}

XSession::XSession(const Desktop &desktop)
{
    QString missing;
    // From here on, a failure returns early with m_error set and m_ready false; processes already
    // started are still ended by the destructor.
    if (!toolsAvailable(&missing, desktop)) {
        m_error = QStringLiteral("missing: ") + missing;
        return;
    }
    // Xvfb picks a display number nobody holds (it takes the lock) and
    // writes it to its standard output once it accepts connections. Picking
    // one here by looking for a free socket races with suites that start at
    // the same moment: a socket that shows up may be another server's.
    {
        auto xvfb = std::make_unique<QProcess>();
        xvfb->setChildProcessModifier([] { ::setpgid(0, 0); });
        xvfb->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        xvfb->start(QStringLiteral("Xvfb"), {"-displayfd", "1", "-screen", "0", "1280x800x24", "-nolisten", "tcp"});
        // Waits up to 30 s for either a line on standard output (the number from -displayfd 1) or
        // an early exit; the state check below tells the two apart.
        const bool up =
            QTest::qWaitFor([&] { return xvfb->canReadLine() || xvfb->state() == QProcess::NotRunning; }, 30000);
        const QByteArray number = xvfb->readLine().trimmed();
        if (!up || number.isEmpty() || xvfb->state() != QProcess::Running) {
            m_error = QStringLiteral("Xvfb did not start");
            stop(*xvfb);
            return;
        }
        // A "7" from Xvfb becomes ":7".
        m_display = QStringLiteral(":") + QString::fromLatin1(number);
        // Kept first in the list, so the destructor stops it last.
        m_processes.push_back(std::move(xvfb));
    }
    m_processes.push_back(start(QStringLiteral("xcompmgr"), {}));
    // The tray first: a window manager takes the windows that are there when
    // it starts, while one that maps in the middle of its start can be lost.
    if (!startTray(desktop))
        return;
    if (desktop.windowManager) {
        m_processes.push_back(start(QStringLiteral("openbox"), {}));
        // Up once it names itself on the root window and publishes the work
        // area, the tray's strut taken out.
        const bool up = QTest::qWaitFor(
            [this] {
                // Both must hold: the window manager's check property exists, and the work area no
                // longer overlaps the tray's bar, so the bar's strut has been taken out.
                return run(QStringLiteral("xprop"), {"-root", "_NET_SUPPORTING_WM_CHECK"}).contains("window id")
                    && !workArea().intersects(trayBar());
            },
            5000);
        if (!up) {
            m_error = QStringLiteral("the window manager did not start");
            return;
        }
    }
    m_ready = true;
}

bool XSession::startTray(const Desktop &desktop)
{
    using Tray = Desktop::Tray;
    if (desktop.tray == Tray::statusNotifierTop) {
        // The session bus lives as long as the watcher in its
        // dbus-run-session; the host and the program join it.
        const QString addressFile = QStringLiteral("/tmp/.tumbolt-test-bus-%1-%2")
                                        .arg(QCoreApplication::applicationPid())
                                        .arg(m_display.mid(1));
        QFile::remove(addressFile);
        // The shell writes to a .part file and renames it, so the file only appears complete; exec
        // makes the watcher the shell's process, and the bus lasts as long as it runs.
        m_processes.push_back(start(QStringLiteral("dbus-run-session"),
                                    {"--", "sh", "-c",
                                     QStringLiteral("printf '%s' \"$DBUS_SESSION_BUS_ADDRESS\" > %1.part && "
                                                    "mv %1.part %1 && exec status-notifier-watcher")
                                         .arg(addressFile)}));
        // A size above zero means the rename has happened and the address is whole.
        if (!QTest::qWaitFor([&] { return QFileInfo(addressFile).size() > 0; }, 5000)) {
            m_error = QStringLiteral("no session bus");
            return false;
        }
        QFile file(addressFile);
        file.open(QIODevice::ReadOnly);
        m_busAddress = QString::fromUtf8(file.readAll());
        file.remove();
        // The watcher answers on the bus.
        if (!QTest::qWaitFor(
                [this] {
                    return run(QStringLiteral("dbus-send"),
                               {"--session", "--print-reply", "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                                "org.freedesktop.DBus.NameHasOwner", "string:org.kde.StatusNotifierWatcher"})
                        .contains("boolean true");
                },
                5000)) {
            m_error = QStringLiteral("the StatusNotifierWatcher did not start");
            return false;
        }
        m_processes.push_back(
            start(QStringLiteral("gtk-sni-tray-standalone"),
                  {"--top", "--center", "--length", "1 % 2", "--size", "30", "--color", sniBarColour}));
        const bool up = QTest::qWaitFor(
            [this] {
                for (qulonglong window : windowsOfClass(QStringLiteral("^gtk-sni-tray-standalone$"))) {
                    const QRect g = geometry(window);
                    // Only a viewable window at least 500 wide and at most 40 high counts as the
                    // bar, so a window of that class that is still small or unmapped is passed
                    // over.
                    if (g.width() >= 500 && g.height() <= 40 && isViewable(window)) {
                        m_trayWindow = window;
                        return true;
                    }
                }
                return false;
            },
            10000);
        if (!up)
            m_error = QStringLiteral("the StatusNotifierItem host did not start");
        return up;
    }

    // Both remaining tray kinds use trayer, and only the edge differs.
    const bool bottom = desktop.tray == Tray::xembedBottom;
    m_processes.push_back(
        start(QStringLiteral("trayer"),
              {"--edge", bottom ? "bottom" : "top", "--align", "right", "--widthtype", "request", "--height", "24",
               "--SetDockType", "true", "--SetPartialStrut", "true", "--transparent", "false", "--expand", "true"}));
    const bool up = QTest::qWaitFor(
        [this] {
            // trayer's windows are matched by the WM_CLASS instance "panel".
            const QList<qulonglong> panels = windowsOfClass(QStringLiteral("^panel$"));
            for (qulonglong window : panels) {
                if (isViewable(window)) {
                    m_trayWindow = window;
                    return true;
                }
            }
            return false;
        },
        10000);
    if (!up)
        m_error = QStringLiteral("the tray host did not start (%1, windows %2)")
                      .arg(m_processes.back()->state() == QProcess::Running ? "running" : "ended")
                      .arg(windowsOfClass(QStringLiteral("^panel$")).size());
    return up;
}

QRect XSession::workArea() const
{
    // "_NET_WORKAREA(CARDINAL) = x, y, w, h, …" (one per desktop).
    const QString out = run(QStringLiteral("xprop"), {"-root", "_NET_WORKAREA"});
    // Takes the text after '=' and splits it on commas; only the first four numbers are used, e.g.
    // "= 0, 30, 1280, 770" gives QRect(0, 30, 1280, 770).
    const QStringList numbers = out.section(u'=', 1).split(u',', Qt::SkipEmptyParts);
    if (numbers.size() >= 4)
        return QRect(numbers[0].trimmed().toInt(), numbers[1].trimmed().toInt(), numbers[2].trimmed().toInt(),
                     numbers[3].trimmed().toInt());
    // Without the property, or when the output has fewer than four numbers, this is the full
    // 1280x800 screen Xvfb was started with.
    return QRect(0, 0, 1280, 800);
}

QRect XSession::trayBar() const
{
    // Asked each time: trayer grows as icons embed.
    return m_trayWindow ? geometry(m_trayWindow) : QRect();
}

QRect XSession::drawnInBar() const
{
    const QRect bar = trayBar();
    // One "x,0: (r,g,b)  #rrggbb  …" line per pixel of the bar's middle row.
    const QString out =
        run(QStringLiteral("import"),
            {"-window", "root", "-crop",
             QStringLiteral("%1x1+%2+%3").arg(bar.width()).arg(bar.x()).arg(bar.center().y()), "-depth", "8", "txt:-"});
    int first = -1, last = -1;
    for (const QString &line : out.split(u'\n', Qt::SkipEmptyParts)) {
        // Header lines start with '#'.
        if (line.startsWith(u'#'))
            continue;
        // This x is relative to the crop, not the screen.
        const int x = line.section(u',', 0, 0).toInt();
        const qsizetype hash = line.indexOf(u'#');
        // The seven characters from '#' are compared in lower case with sniBarColour; every pixel
        // of another colour stretches the span from the first such x to the last.
        if (hash >= 0 && line.mid(hash, 7).toLower() != QLatin1String(sniBarColour)) {
            if (first < 0)
                first = x;
            last = x;
        }
    }
    // Empty when the whole row is the bar colour or nothing was parsed.
    if (first < 0)
        return {};
    // Non-bar pixels at x 200 to 229 give a rect at bar.x() + 200, 30 wide, with the bar's full
    // height.
    return QRect(bar.x() + first, bar.y(), last - first + 1, bar.height());
}

QStringList XSession::statusNotifierItems() const
{
    const QString out = run(QStringLiteral("dbus-send"),
                            {"--session", "--print-reply", "--dest=org.kde.StatusNotifierWatcher",
                             "/StatusNotifierWatcher", "org.freedesktop.DBus.Properties.Get",
                             "string:org.kde.StatusNotifierWatcher", "string:RegisteredStatusNotifierItems"});
    QStringList items;
    for (const QString &line : out.split(u'\n')) {
        const QString trimmed = line.trimmed();
        // mid(8, size - 9) strips the eight-character prefix string " and the closing quote.
        if (trimmed.startsWith(QStringLiteral("string \"")))
            items << trimmed.mid(8, trimmed.size() - 9);
    }
    return items;
}

XSession::~XSession()
{
    // Last started first: the tray and compositor before the display.
    for (auto it = m_processes.rbegin(); it != m_processes.rend(); ++it)
        stop(**it);
}

void XSession::stop(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    const qint64 group = process.processId();
    ::kill(-pid_t(group), SIGTERM);
    // Up to 3 s to exit after TERM, then KILL with another 3 s.
    if (!process.waitForFinished(3000)) {
        ::kill(-pid_t(group), SIGKILL);
        process.waitForFinished(3000);
    }
}

std::unique_ptr<QProcess> XSession::launch(const QString &program, const QStringList &arguments,
                                           const QProcessEnvironment &environment)
{
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(environment);
    process->setChildProcessModifier([] { ::setpgid(0, 0); });
    // Unlike start, the output is merged and kept for the test to read, and the environment comes
    // from the caller.
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->start(program, arguments);
    return process;
}

QProcessEnvironment XSession::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_display);
    // Removed so that Qt programs started here use the X display rather than Wayland or a forced
    // platform.
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    if (!m_busAddress.isEmpty())
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_busAddress);
    return env;
}

QString XSession::run(const QString &program, const QStringList &arguments, int timeoutMs) const
{
    QProcess process;
    process.setProcessEnvironment(environment());
    process.start(program, arguments);
    // On timeout the tool is killed, and whatever output was already produced is still returned; a
    // tool that does not start gives an empty string.
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(1000);
    }
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

QList<qulonglong> XSession::windowsOfClass(const QString &classPattern) const
{
    QList<qulonglong> windows;
    const QStringList lines =
        run(QStringLiteral("xdotool"), {"search", "--classname", classPattern}, 3000).split(u'\n', Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        bool ok = false;
        // Lines that are not a number are skipped.
        const qulonglong id = line.trimmed().toULongLong(&ok);
        if (ok)
            windows.append(id);
    }
    return windows;
}

QRect XSession::geometry(qulonglong window) const
{
    // "X=…\nY=…\nWIDTH=…\nHEIGHT=…" in root coordinates.
    const QString out = run(QStringLiteral("xdotool"), {"getwindowgeometry", "--shell", QString::number(window)}, 3000);
    // Keys that do not appear stay 0, so a failed query gives an empty rect at the origin.
    int x = 0, y = 0, w = 0, h = 0;
    for (const QString &line : out.split(u'\n', Qt::SkipEmptyParts)) {
        const QString value = line.section(u'=', 1);
        if (line.startsWith("X="))
            x = value.toInt();
        else if (line.startsWith("Y="))
            y = value.toInt();
        else if (line.startsWith("WIDTH="))
            w = value.toInt();
        else if (line.startsWith("HEIGHT="))
            h = value.toInt();
    }
    return QRect(x, y, w, h);
}

bool XSession::isViewable(qulonglong window) const
{
    // Any failure gives output without the word, and so reads as not viewable.
    return run(QStringLiteral("xwininfo"), {"-id", QString::number(window)}, 3000).contains("IsViewable");
}

void XSession::moveMouse(QPoint to) const
{
    run(QStringLiteral("xdotool"), {"mousemove", QString::number(to.x()), QString::number(to.y())});
}

void XSession::click(QPoint at, int button) const
{
    run(QStringLiteral("xdotool"),
        {"mousemove", QString::number(at.x()), QString::number(at.y()), "click", QString::number(button)});
}

void XSession::clickHolding(const QString &key, QPoint at, int button) const
{
    // The key is pressed and released within the same xdotool run, around the click.
    run(QStringLiteral("xdotool"),
        {"mousemove", QString::number(at.x()), QString::number(at.y()), "keydown", key, "click",
         QString::number(button), "keyup", key});
}

void XSession::drag(const QList<QPoint> &points) const
{
    if (points.isEmpty())
        return;
    // Button 1 goes down at the first point; each later point follows a 10 ms pause, and the
    // button comes up 50 ms after the last.
    QStringList arguments{"mousemove", QString::number(points[0].x()), QString::number(points[0].y()), "mousedown",
                          "1"};
    for (const QPoint &p : points.mid(1))
        arguments << "sleep"
                  << "0.01"
                  << "mousemove" << QString::number(p.x()) << QString::number(p.y());
    arguments << "sleep"
              << "0.05"
              << "mouseup"
              << "1";
    // A 30 s bound, since every point adds 10 ms of pauses.
    run(QStringLiteral("xdotool"), arguments, 30000);
}

void XSession::type(const QString &text) const
{
    // 30 ms a key, and room for a loaded machine: cutting xdotool short
    // would drop the rest of the text.
    run(QStringLiteral("xdotool"), {"type", "--delay", "30", text}, 10000 + 200 * int(text.size()));
}

void XSession::key(const QString &keys) const
{
    run(QStringLiteral("xdotool"), {"key", keys});
}
