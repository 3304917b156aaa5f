#pragma once

#include <QString>

// Facts about the machine and the user's settings that usage statistics
// report. Each is read from the running system.
namespace SystemInfo {
// "linux" and "Linux" on this platform.
QString platformName();
QString osName();
// Three numbers from the running kernel's release ("6.1.0" for
// "6.1.0-18-amd64"), the missing ones as 0.
QString osVersion();
QString osVersion(const QString &kernelRelease);
// The machine's product name from the firmware tables, else "unknown".
QString machineModel();
// The user's locale ("ko_KR") and time zone ("Asia/Seoul") identifiers.
QString localeIdentifier();
QString timeZoneIdentifier();
// Attached screens; 0 without a graphical session.
int screenCount();
} // namespace SystemInfo
