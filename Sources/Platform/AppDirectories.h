#pragma once

#include <QString>

// Where the application keeps its files on this platform.
namespace AppDirectories {
// The user's application-support folder: $XDG_DATA_HOME (or
// ~/.local/share). Empty when the platform names none.
QString applicationSupport();
// The application's own folder, $XDG_DATA_HOME/Tumbolt, created (0700) when
// missing; a failure to create it is left to the writes that follow.
QString dataFolder();
// The user's temporary directory, without a trailing slash.
QString temporary();
// Creates `path` with any missing parents, each 0700 whatever the umask, and
// takes group and others' access from the last folder when this user owns
// it: it holds private data. Returns whether the folder exists now.
bool makePrivateFolder(const QString &path);
} // namespace AppDirectories
