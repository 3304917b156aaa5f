#include "DocumentWriter.h"

#include "Platform/AtomicFile.h"

DocumentWriter::DocumentWriter(QString path, QObject *parent)
    : QObject(parent)
    , m_path(std::move(path))
{
    qRegisterMetaType<DocumentWriter::Result>();
}

DocumentWriter::~DocumentWriter()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

quint64 DocumentWriter::save(Encode encode)
{
    quint64 generation = 0;
    {
        std::lock_guard lock(m_mutex);
        m_pending = std::move(encode);
        generation = ++m_queued;
        // The thread starts with the first save: a state that never changes
        // costs no thread.
        if (!m_thread.joinable())
            m_thread = std::thread([this] { run(); });
    }
    m_wake.notify_one();
    return generation;
}

DocumentWriter::Result DocumentWriter::waitForWritten()
{
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [this] { return !m_pending && !m_busy; });
    return m_last;
}

void DocumentWriter::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_pending || m_stopping; });
        // Stopping still writes what is queued: quit keeps the last state.
        if (!m_pending)
            return;
        Encode encode = std::move(*m_pending);
        m_pending.reset();
        const quint64 generation = m_queued;
        m_busy = true;
        lock.unlock();

        Result result{generation, true, {}};
        result.ok = AtomicFile::write(m_path, encode(), &result.error);
        // The snapshot may be the last owner of a large document: let it go
        // before the lock, so a save on the UI thread never waits for that.
        encode = nullptr;

        lock.lock();
        m_busy = false;
        m_last = result;
        Q_EMIT written(result);
        if (!m_pending)
            m_idle.notify_all();
    }
}
