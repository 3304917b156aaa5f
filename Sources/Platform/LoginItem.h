#pragma once

// Starting Tumbolt when the user logs in: a desktop entry in the user's
// autostart folder (freedesktop.org Desktop Application Autostart), which
// every desktop that follows the standard reads at login. Its presence is
// the setting; no other copy of it is kept.

#include <QByteArray>
#include <QString>

namespace LoginItem {
// $XDG_CONFIG_HOME/autostart/tumbolt.desktop ($HOME/.config when the
// variable is unset or not absolute).
QString path();

// The entry's text: starts `program` (an absolute path).
QByteArray desktopEntry(const QString &program);

bool isEnabled(const QString &file);
// Writes the entry (creating the folder) or removes it; returns whether the
// file now matches `enabled`. A file to remove that is already gone counts.
bool setEnabled(const QString &file, bool enabled, const QString &program);
} // namespace LoginItem
