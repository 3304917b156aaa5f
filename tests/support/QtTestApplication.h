#pragma once

// The application object for suites that need an event loop on the main
// thread (network replies, timers, queued signals). gtest_main owns main(),
// so a suite makes it on demand, typically from SetUpTestSuite().
namespace QtTestApplication {
// Creates a QCoreApplication unless one exists. It is never deleted: the
// shared network manager and late transfers live as long as the process.
void ensure();
} // namespace QtTestApplication
