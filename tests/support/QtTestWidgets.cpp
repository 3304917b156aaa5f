/*
 * Creates a QApplication only when no application object exists yet, defaulting QT_QPA_PLATFORM to
 * offscreen when it is unset, and registers the theme fonts on every call.
 */
#include "QtTestApplication.h"

#include "Render/Theme.h"

#include <QApplication>

namespace {
int argc = 1;
char name[] = "tumbolt-widget-tests";
char *argv[] = {name, nullptr};
} // namespace

void QtTestApplication::ensureWidgets()
{
    if (!QCoreApplication::instance()) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        new QApplication(argc, argv);
    }
    Theme::registerFonts();
}
