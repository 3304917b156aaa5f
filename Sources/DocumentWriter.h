#pragma once

// Writes a document on a thread of its own, so a large save never holds up
// the UI. Saves are written whole and in order; a newer document replaces
// one that is still waiting, since each holds the whole state. Destroying
// the writer finishes what is queued first.

#include <QObject>
#include <QString>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

class DocumentWriter : public QObject {
    Q_OBJECT
public:
    // Builds the bytes on the writer thread: it must only read data it owns
    // (an implicitly shared copy is fine).
    using Encode = std::function<QByteArray()>;

    struct Result {
        quint64 generation = 0; // which save this is, counted from 1
        bool ok = true;
        QString error; // the system's reason when not ok
    };

    explicit DocumentWriter(QString path, QObject *parent = nullptr);
    ~DocumentWriter() override;

    const QString &path() const { return m_path; }
    // Queues the whole document; returns its generation.
    quint64 save(Encode encode);
    // Blocks until everything queued is on disk or has failed; the outcome
    // of the last save (generation 0 when nothing was ever saved).
    Result waitForWritten();

Q_SIGNALS:
    // After every write, delivered on the thread that owns the writer.
    void written(DocumentWriter::Result result);

private:
    void run();

    const QString m_path;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::optional<Encode> m_pending;
    quint64 m_queued = 0;
    bool m_busy = false;
    bool m_stopping = false;
    Result m_last;
    std::thread m_thread;
};
