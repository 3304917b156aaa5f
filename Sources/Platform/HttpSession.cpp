#include "HttpSession.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QThread>

QNetworkAccessManager *HttpSession::shared()
{
    Q_ASSERT(QCoreApplication::instance());
    Q_ASSERT(QThread::currentThread() == QCoreApplication::instance()->thread());
    static QNetworkAccessManager *const manager = new QNetworkAccessManager;
    return manager;
}
