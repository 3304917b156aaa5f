#pragma once

class QNetworkAccessManager;

// The shared HTTP session: one QNetworkAccessManager for the background
// transfers of the main thread (the update check, analytics uploads).
namespace HttpSession {
// Main thread only: a QNetworkAccessManager serves the thread it was created
// on. Created on first use, parented to nothing and never deleted, so replies
// still running at exit never outlive their manager.
QNetworkAccessManager *shared();
} // namespace HttpSession
