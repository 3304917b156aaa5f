#pragma once

#include <QObject>

// Turns SIGTERM, SIGINT and SIGHUP (logout, Ctrl+C) into an orderly quit on
// the main thread, so the usual quit steps run instead of the process dying
// mid-way. The signal handler only writes a byte to a pipe.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject *parent = nullptr);
    ~TerminationSignals() override;

Q_SIGNALS:
    void terminationRequested(int signal);
};
