#include "QtTestApplication.h"

#include "Platform/HttpSession.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

namespace {
// The application object outlives the tests; its network session must not:
// a transfer thread still running while the process tears down its statics
// can crash the exit of an otherwise passing suite.
class NetworkShutdown : public ::testing::Environment {
public:
    void TearDown() override
    {
        if (QCoreApplication::instance()) {
            HttpSession::shutdown();
            QCoreApplication::processEvents();
        }
    }
};
[[maybe_unused]] ::testing::Environment *const networkShutdown =
    ::testing::AddGlobalTestEnvironment(new NetworkShutdown);

int argc = 1;
char name[] = "tumbolt-tests";
char *argv[] = {name, nullptr};
} // namespace

void QtTestApplication::ensure()
{
    if (QCoreApplication::instance())
        return;
    new QCoreApplication(argc, argv);
}
