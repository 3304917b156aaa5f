/*
 * Keeps one lazily created QNetworkAccessManager for the main thread, held through a QPointer, so
 * that after shutdown or the application's teardown it reads null and shared() builds a new one.
 */
#include "Platform/HttpSession.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QThread>

namespace {
QPointer<QNetworkAccessManager> &manager()
{
    static QPointer<QNetworkAccessManager> instance;
    return instance;
}
} // namespace

QNetworkAccessManager *HttpSession::shared()
{
    Q_ASSERT(QCoreApplication::instance());
    Q_ASSERT(QThread::currentThread() == QCoreApplication::instance()->thread());
    if (!manager())
        manager() = new QNetworkAccessManager(QCoreApplication::instance());
    return manager();
}

void HttpSession::shutdown()
{
    delete manager().data();
}
