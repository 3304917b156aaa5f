#pragma once

// One running Tumbolt per data folder: the first instance holds an flock on
// "instance.lock" in the folder and listens on a local socket beside it. A
// later launch asks the running one to open its panel and exits, but only
// when that one answers: a lock that is empty, garbage, a folder, or held
// by a copy that no longer answers is stale and taken over. When no lock
// can be written at all the program runs anyway.

#include <QLocalServer>
#include <QObject>
#include <QString>

class SingleInstance : public QObject {
    Q_OBJECT
public:
    // `folder` holds the lock file and the socket (the private data folder).
    explicit SingleInstance(const QString &folder, QObject *parent = nullptr);
    ~SingleInstance() override;

    // True when this process is to run: it holds the lock, or took over a
    // stale one, or no lock can be written and no running copy answered
    // (said on standard error). False when a running copy answered; it has
    // been asked to show its panel.
    bool claim();
    // For a later launch: whether the running instance got the message.
    bool notifiedRunningInstance() const { return m_notified; }
    // Whether this process holds the folder's lock.
    bool holdsLock() const { return m_lockFd >= 0; }

    // Whether some process holds the instance lock of `folder` now: a tray
    // program runs on that data folder.
    static bool isHeld(const QString &folder);

    QString lockPath() const;
    QString socketPath() const;

Q_SIGNALS:
    // Another launch asked this instance to show its panel.
    void showRequested();

private:
    // An open, locked lock file, or -1 with `held` telling whether a live
    // process holds it.
    int lock(bool *held, QString *error) const;
    bool notifyRunning(bool waitForStart);
    void listen();

    QString m_folder;
    int m_lockFd = -1;
    QLocalServer m_server;
    bool m_notified = false;
};
