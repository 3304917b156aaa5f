#pragma once

// A private X display for end-to-end tests: Xvfb on a free display number,
// a compositor (xcompmgr), optionally a window manager (openbox), and a tray
// host: the XEmbed tray trayer along the top or the bottom edge, or a
// StatusNotifierItem host (status-notifier-watcher and gtk-sni-tray-standalone
// on the session bus of a dbus-run-session) along the top; all ended when
// the session goes. Helpers run the X tools the tests drive the desktop with.

#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// What runs on the display besides the program.
struct XDesktop {
    enum class Tray { xembedTop, xembedBottom, statusNotifierTop };
    Tray tray = Tray::xembedTop;
    bool windowManager = false;
};

class XSession {
public:
    using Desktop = XDesktop;
    // The bar's colour of the StatusNotifierItem host, to tell its icon apart.
    static constexpr const char *sniBarColour = "#304050";

    explicit XSession(const Desktop &desktop = {});
    ~XSession();
    XSession(const XSession &) = delete;
    XSession &operator=(const XSession &) = delete;

    // Whether the display, the tray and the compositor are up; why not.
    bool isReady() const { return m_ready; }
    const QString &error() const { return m_error; }
    QString display() const { return m_display; }
    // The environment for programs on this display (and, with a
    // StatusNotifierItem host, on its session bus).
    QProcessEnvironment environment() const;
    // The tray host's bar, in root coordinates.
    QRect trayBar() const;
    // The work area the window manager publishes; the whole screen without
    // one.
    QRect workArea() const;
    // What the StatusNotifierItem host draws on its bar (the icons), as the
    // span of the bar's middle row that is not the bar's colour.
    QRect drawnInBar() const;
    // The items registered with the StatusNotifierWatcher.
    QStringList statusNotifierItems() const;

    // Runs an X tool to completion (bounded); its standard output.
    QString run(const QString &program, const QStringList &arguments, int timeoutMs = 10000) const;
    // Windows whose WM_CLASS instance matches (xdotool search --classname).
    QList<qulonglong> windowsOfClass(const QString &classPattern) const;
    QRect geometry(qulonglong window) const;
    bool isViewable(qulonglong window) const;

    void moveMouse(QPoint to) const;
    void click(QPoint at, int button = 1) const;
    // A click with a key held, e.g. "ctrl".
    void clickHolding(const QString &key, QPoint at, int button = 1) const;
    // A drag with the left button through the points, a little pause
    // between moves so the program sees each one.
    void drag(const QList<QPoint> &points) const;
    void type(const QString &text) const;
    void key(const QString &keys) const;

    static bool toolsAvailable(QString *missing, const Desktop &desktop = {});
    // Starts a program in its own process group (output kept, merged).
    static std::unique_ptr<QProcess> launch(const QString &program, const QStringList &arguments,
                                            const QProcessEnvironment &environment);
    // Ends a program started so, and everything it started: TERM, then KILL.
    static void stop(QProcess &process);

private:
    std::unique_ptr<QProcess> start(const QString &program, const QStringList &arguments);

    bool startTray(const Desktop &desktop);

    QString m_display;
    QString m_busAddress;
    qulonglong m_trayWindow = 0;
    std::vector<std::unique_ptr<QProcess>> m_processes;
    bool m_ready = false;
    QString m_error;
};
