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
    // Writes the contact sheets into `directory`.
    static int render(int argc, char **argv, const QString &directory);
    // One line on standard error for a mode this build cannot run; status 2.
    static int unavailable(const QString &what);
};
