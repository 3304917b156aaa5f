#include "QtTestApplication.h"

#include "Platform/HttpSession.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>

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

// Nor may Qt's host lookup threads, which only the application object's end
// would stop: one still finishing a lookup when the statics go crashed about
// one exit in five hundred. Once every result is reported, the process ends
// with the suite's verdict and without that tear-down.
class ExitAfterReport : public ::testing::EmptyTestEventListener {
public:
    void OnTestProgramEnd(const ::testing::UnitTest &unitTest) override
    {
        if (!QCoreApplication::instance())
            return;
        std::fflush(nullptr);
        std::_Exit(unitTest.Passed() ? 0 : 1);
    }
};
[[maybe_unused]] const bool exitAfterReport = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new ExitAfterReport);
    return true;
}();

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
