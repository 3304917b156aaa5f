#include "QtTestApplication.h"

#include <QCoreApplication>

void QtTestApplication::ensure()
{
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "tumbolt-tests";
    static char *argv[] = {name, nullptr};
    new QCoreApplication(argc, argv);
}
