#pragma once

// A private X display for end-to-end tests: Xvfb on a free display number,
// an XEmbed tray host (trayer) along the top edge and a compositor
// (xcompmgr), all ended when the session goes. Helpers run the X tools the
// tests drive the desktop with.

#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class XSession {
public:
    XSession();
    ~XSession();
    XSession(const XSession &) = delete;
    XSession &operator=(const XSession &) = delete;

    // Whether the display, the tray and the compositor are up; why not.
    bool isReady() const { return m_ready; }
    const QString &error() const { return m_error; }
    QString display() const { return m_display; }
    // The environment for programs on this display.
    QProcessEnvironment environment() const;

    // Runs an X tool to completion (bounded); its standard output.
    QString run(const QString &program, const QStringList &arguments, int timeoutMs = 10000) const;
    // Windows whose WM_CLASS instance matches (xdotool search --classname).
    QList<qulonglong> windowsOfClass(const QString &classPattern) const;
    QRect geometry(qulonglong window) const;
    bool isViewable(qulonglong window) const;

    void moveMouse(QPoint to) const;
    void click(QPoint at, int button = 1) const;
    // A drag with the left button through the points, a little pause
    // between moves so the program sees each one.
    void drag(const QList<QPoint> &points) const;
    void type(const QString &text) const;
    void key(const QString &keys) const;

    static bool toolsAvailable(QString *missing);
    // Starts a program in its own process group (output kept, merged).
    static std::unique_ptr<QProcess> launch(const QString &program, const QStringList &arguments,
                                            const QProcessEnvironment &environment);
    // Ends a program started so, and everything it started: TERM, then KILL.
    static void stop(QProcess &process);

private:
    std::unique_ptr<QProcess> start(const QString &program, const QStringList &arguments);

    QString m_display;
    std::vector<std::unique_ptr<QProcess>> m_processes;
    bool m_ready = false;
    QString m_error;
};
