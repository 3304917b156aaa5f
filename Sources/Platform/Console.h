#pragma once

// Lines for the one who started the program from a terminal: UTF-8, flushed
// at once so they interleave with the program's own order.

#include <QString>

#include <cstdio>

namespace Console {

void write(std::FILE *stream, const QString &text);

// A line on standard error, prefixed "tumbolt: ".
void report(const QString &text);

// The system's words for an errno value.
QString systemError(int code);

} // namespace Console
