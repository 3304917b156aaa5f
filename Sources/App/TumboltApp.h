#pragma once

#include <QString>

// The program's entry point: picks the one mode this process runs and runs
// it. A type with no instances.
class Main {
public:
    // Reads the whole command line (program path included) and the process
    // environment; returns the exit status.
    static int main(int argc, char **argv);

    Main() = delete;

private:
    // Refuses while another instance runs, else deletes the data document.
    static int reset();
    // The tray application; returns when it quits.
    static int application(int argc, char **argv);
    // Writes the contact sheets into `directory`.
    static int render(int argc, char **argv, const QString &directory);
    // Writes the panel screenshots into `directory`.
    static int shoot(int argc, char **argv, const QString &directory);
    // The preview window; returns when it is closed and the loop ends.
    static int debugWindow(int argc, char **argv);
    // The modes, the environment and where the data lives; the version.
    static int help();
    static int version();
};
