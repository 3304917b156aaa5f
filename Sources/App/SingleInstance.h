#pragma once

// One running Tumbolt per user (per data folder): the first instance holds a
// lock file and listens on a local socket beside it; a later launch finds the
// lock taken, asks the running one to open its panel, and exits.

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>

class SingleInstance : public QObject {
    Q_OBJECT
public:
    // `folder` holds the lock file and the socket (the private data folder).
    explicit SingleInstance(const QString &folder, QObject *parent = nullptr);
    ~SingleInstance() override;

    // Takes the lock and starts listening: true for the first instance. When
    // another instance holds it, tells that one to show its panel and
    // returns false.
    bool claim();
    // For a later launch: whether the running instance got the message.
    bool notifiedRunningInstance() const { return m_notified; }

    QString lockPath() const;
    QString socketPath() const;

Q_SIGNALS:
    // Another launch asked this instance to show its panel.
    void showRequested();

private:
    bool notifyRunning();

    QString m_folder;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer m_server;
    bool m_notified = false;
};
