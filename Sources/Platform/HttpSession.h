#pragma once

class QNetworkAccessManager;

// The shared HTTP session: one QNetworkAccessManager for the background
// transfers of the main thread (the update check, analytics uploads).
namespace HttpSession {
// Main thread only: a QNetworkAccessManager serves the thread it was created
// on. Created on first use as a child of the application object, so it and
// its transfer thread are gone before the process's own teardown starts.
QNetworkAccessManager *shared();
// Ends the session now (its replies are aborted); the next shared() makes a
// new one. For hosts whose application object is never destroyed.
void shutdown();
} // namespace HttpSession
