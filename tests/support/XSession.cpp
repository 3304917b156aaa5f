#include "XSession.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTest>
#include <QThread>

#include <csignal>
#include <sys/types.h>
#include <unistd.h>

namespace {
const QStringList tools{"Xvfb", "trayer", "xcompmgr", "xdotool", "xwininfo", "dbus-run-session"};
}

bool XSession::toolsAvailable(QString *missing)
{
    QStringList absent;
    for (const QString &tool : tools)
        if (QStandardPaths::findExecutable(tool).isEmpty())
            absent << tool;
    if (missing)
        *missing = absent.join(u' ');
    return absent.isEmpty();
}

std::unique_ptr<QProcess> XSession::start(const QString &program, const QStringList &arguments)
{
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(environment());
    // Its own process group, so ending it ends whatever it started.
    process->setChildProcessModifier([] { ::setpgid(0, 0); });
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->setStandardOutputFile(QProcess::nullDevice());
    process->start(program, arguments);
    return process;
}

XSession::XSession()
{
    QString missing;
    if (!toolsAvailable(&missing)) {
        m_error = QStringLiteral("missing: ") + missing;
        return;
    }
    // A display number nobody uses: its socket must not exist.
    for (int number = 90; number < 190; ++number) {
        if (QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number))
            || QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(number)))
            continue;
        m_display = QStringLiteral(":%1").arg(number);
        auto xvfb = start(QStringLiteral("Xvfb"), {m_display, "-screen", "0", "1280x800x24", "-nolisten", "tcp"});
        const QString socket = QStringLiteral("/tmp/.X11-unix/X%1").arg(number);
        const bool up = QTest::qWaitFor([&] { return QFileInfo::exists(socket) || xvfb->state() == QProcess::NotRunning; }, 5000);
        if (up && xvfb->state() == QProcess::Running) {
            m_processes.push_back(std::move(xvfb));
            break;
        }
        m_display.clear();
    }
    if (m_display.isEmpty()) {
        m_error = QStringLiteral("no free display");
        return;
    }
    m_processes.push_back(start(QStringLiteral("xcompmgr"), {}));
    m_processes.push_back(start(QStringLiteral("trayer"), {"--edge", "top", "--align", "right", "--widthtype", "request",
                                                           "--height", "24", "--SetDockType", "true", "--transparent",
                                                           "false", "--expand", "true"}));
    m_ready = QTest::qWaitFor([this] { return !windowsOfClass(QStringLiteral("^panel$")).isEmpty(); }, 5000);
    if (!m_ready)
        m_error = QStringLiteral("the tray host did not start");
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
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->start(program, arguments);
    return process;
}

QProcessEnvironment XSession::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_display);
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    return env;
}

QString XSession::run(const QString &program, const QStringList &arguments, int timeoutMs) const
{
    QProcess process;
    process.setProcessEnvironment(environment());
    process.start(program, arguments);
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(1000);
    }
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

QList<qulonglong> XSession::windowsOfClass(const QString &classPattern) const
{
    QList<qulonglong> windows;
    const QStringList lines = run(QStringLiteral("xdotool"), {"search", "--classname", classPattern}, 3000)
                                  .split(u'\n', Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        bool ok = false;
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
    return run(QStringLiteral("xwininfo"), {"-id", QString::number(window)}, 3000).contains("IsViewable");
}

void XSession::moveMouse(QPoint to) const
{
    run(QStringLiteral("xdotool"), {"mousemove", QString::number(to.x()), QString::number(to.y())});
}

void XSession::click(QPoint at, int button) const
{
    run(QStringLiteral("xdotool"), {"mousemove", QString::number(at.x()), QString::number(at.y()), "click",
                                    QString::number(button)});
}

void XSession::drag(const QList<QPoint> &points) const
{
    if (points.isEmpty())
        return;
    QStringList arguments{"mousemove", QString::number(points[0].x()), QString::number(points[0].y()), "mousedown", "1"};
    for (const QPoint &p : points.mid(1))
        arguments << "sleep" << "0.01" << "mousemove" << QString::number(p.x()) << QString::number(p.y());
    arguments << "sleep" << "0.05" << "mouseup" << "1";
    run(QStringLiteral("xdotool"), arguments, 30000);
}

void XSession::type(const QString &text) const
{
    run(QStringLiteral("xdotool"), {"type", "--delay", "30", text});
}

void XSession::key(const QString &keys) const
{
    run(QStringLiteral("xdotool"), {"key", keys});
}
