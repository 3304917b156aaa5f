#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// Which one of the program's modes a process runs, chosen once at start from
// the command line and the environment. Exactly one mode runs.
struct LaunchMode {
    enum class Kind { render, shoot, reset, debugWindow, application, help, version };

    Kind kind = Kind::application;
    // Where render and shoot write their files; empty for the other modes.
    QString directory;

    // `arguments` is the whole command line, program path included; every
    // element is compared, exactly and case-sensitively. The first rule that
    // matches wins, wherever the flags stand:
    //   "--render" (first occurrence), then "--shoot": the directory is the
    //       next element taken verbatim, or `temporaryDirectory` when the
    //       flag is the last element;
    //   "--help" or "-h" anywhere, then "--version" (before "--reset", so
    //       asking for help never deletes anything);
    //   "--reset" anywhere;
    //   TUMBOLT_WINDOW present in `environment`, even with an empty value;
    //   otherwise the application.
    static LaunchMode select(const QStringList &arguments, const QProcessEnvironment &environment,
                             const QString &temporaryDirectory);

    bool operator==(const LaunchMode &) const = default;
};
