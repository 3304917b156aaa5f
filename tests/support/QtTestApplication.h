#pragma once

// The application object for suites that need one. gtest_main owns main(), so
// a suite makes it on demand, typically from SetUpTestSuite(). It is never
// deleted: the shared network manager and late transfers live as long as the
// process, and a QApplication torn down at exit after fonts were registered
// crashes in the font cache.
namespace QtTestApplication {
// A QCoreApplication (event loop, timers, network) unless one exists.
void ensure();
// A QApplication for widget suites (run with QT_QPA_PLATFORM=offscreen),
// with the handwriting font registered. Comes with the widget layer
// (tumbolt_test_widgets): a core suite cannot make one.
void ensureWidgets();
} // namespace QtTestApplication
