#pragma once

#include <QObject>

// Turns SIGTERM, SIGINT and SIGHUP (logout, Ctrl+C) into an orderly quit on
// the main thread, so the usual quit steps run instead of the process dying
// mid-way. The signal handler only writes a byte to a pipe.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    // Catches the signals from now on; they are delivered once an instance
    // exists and the event loop runs. Called first thing at start, so a
    // signal during a slow start still ends in an orderly quit.
    static void install();

    // Installs the handlers when that has not happened yet.
    explicit TerminationSignals(QObject *parent = nullptr);
    ~TerminationSignals() override;

Q_SIGNALS:
    void terminationRequested(int signal);
};
