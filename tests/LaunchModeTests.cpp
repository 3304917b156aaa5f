/*
 * Checks how LaunchMode::select picks a launch mode from the command line and the environment, one
 * parameterised case per rule. Each Case holds the arguments after the program path, the
 * environment variables to set and the expected mode. The test fills a fresh QProcessEnvironment
 * from the case, puts a program path in front of the arguments and compares the result. The cases
 * fix this order: a file mode (render before shoot) first, then help, then version, then reset,
 * then the window variable, and the plain application last. Every flag and variable name must
 * match exactly.
 */
#include "LaunchMode.h"

#include <gtest/gtest.h>

#include <QMap>

#include <ostream>

using Kind = LaunchMode::Kind;

// gtest calls this to print a LaunchMode in failure messages. The names are looked up by the
// kind's integer value, so the list has to follow the order of the Kind enumerators.
void PrintTo(const LaunchMode &mode, std::ostream *out)
{
    static const char *const names[] = {"render", "shoot", "reset", "debugWindow", "application", "help", "version"};
    *out << names[int(mode.kind)] << " \"" << mode.directory.toStdString() << '"';
}

namespace {

// Passed to select as the temporary folder; a render or shoot flag with nothing after it expects
// this as its directory.
const QString temporary = QStringLiteral("/tmp/user-temp");

struct Case {
    const char *name;
    QStringList arguments; // after the program path
    QMap<QString, QString> environment;
    LaunchMode expected;
};

// Prints only the case name, so a failing parameter is reported by name and not as raw bytes.
void PrintTo(const Case &c, std::ostream *out)
{
    *out << c.name;
}

const QMap<QString, QString> noEnvironment;
// The variable is present but empty; the cases using it show that being set is enough to count.
const QMap<QString, QString> emptyWindow = {{QStringLiteral("TUMBOLT_WINDOW"), QString()}};

class LaunchModeSelection : public testing::TestWithParam<Case> { };

TEST_P(LaunchModeSelection, choosesTheFirstMatchingRule)
{
    const Case &c = GetParam();
    // Starts from an empty environment, so variables of the machine running the tests cannot
    // change the result.
    QProcessEnvironment environment;
    for (auto it = c.environment.begin(); it != c.environment.end(); ++it)
        environment.insert(it.key(), it.value());
    // The first element stands in argv's place as the program path; select has to skip it, or
    // "--render" could never be the first argument.
    const QStringList arguments = QStringList{QStringLiteral("/usr/bin/tumbolt")} + c.arguments;

    EXPECT_EQ(LaunchMode::select(arguments, environment, temporary), c.expected);
}

// In the first case, "--shoot out --render" gives render even though shoot comes first, and since
// nothing follows "--render" the directory falls back to the temporary folder.
INSTANTIATE_TEST_SUITE_P(
    Cases, LaunchModeSelection,
    testing::Values(
        // "--render" wins over an earlier "--shoot"; nothing follows it.
        Case{"shootOutThenRender", {"--shoot", "out", "--render"}, noEnvironment, {Kind::render, temporary}},
        // The element after the flag is the directory even when it is a flag.
        Case{"renderThenShoot", {"--render", "--shoot"}, noEnvironment, {Kind::render, "--shoot"}},
        Case{"shootThenReset", {"--shoot", "--reset"}, noEnvironment, {Kind::shoot, "--reset"}},
        Case{"renderIntoEmptyName", {"--render", ""}, noEnvironment, {Kind::render, ""}},
        Case{"firstRenderCounts", {"--render", "a", "--render", "b"}, noEnvironment, {Kind::render, "a"}},
        Case{"resetBeforeRender", {"--reset", "--render", "x"}, noEnvironment, {Kind::render, "x"}},
        Case{"resetAfterRender", {"--render", "x", "--reset"}, noEnvironment, {Kind::render, "x"}},
        Case{"shootAlone", {"--shoot"}, noEnvironment, {Kind::shoot, temporary}},
        Case{"shootIntoDirectory", {"--shoot", "x"}, noEnvironment, {Kind::shoot, "x"}},
        Case{"resetBeforeShoot", {"--reset", "--shoot"}, noEnvironment, {Kind::shoot, temporary}},
        Case{"resetAlone", {"--reset"}, noEnvironment, {Kind::reset, {}}},
        Case{"resetAmongOthers", {"-v", "--reset", "x"}, noEnvironment, {Kind::reset, {}}},
        // Only the presence of the variable counts.
        Case{"emptyWindowVariable", {}, emptyWindow, {Kind::debugWindow, {}}},
        Case{"windowVariable", {"x"}, {{"TUMBOLT_WINDOW", "1"}}, {Kind::debugWindow, {}}},
        Case{"resetBeatsWindow", {"--reset"}, {{"TUMBOLT_WINDOW", "1"}}, {Kind::reset, {}}},
        Case{"shootBeatsWindow", {"--shoot", "x"}, emptyWindow, {Kind::shoot, "x"}},
        Case{"nothing", {}, noEnvironment, {Kind::application, {}}},
        // Help and the version answer before the reset and the window, after
        // the file modes (whose directory may be any word).
        Case{"help", {"--help"}, noEnvironment, {Kind::help, {}}},
        Case{"shortHelp", {"-h"}, noEnvironment, {Kind::help, {}}},
        Case{"version", {"--version"}, noEnvironment, {Kind::version, {}}},
        Case{"helpBeatsVersion", {"--version", "--help"}, noEnvironment, {Kind::help, {}}},
        Case{"helpBeatsReset", {"--reset", "--help"}, noEnvironment, {Kind::help, {}}},
        Case{"versionBeatsReset", {"--reset", "--version"}, noEnvironment, {Kind::version, {}}},
        Case{"versionBeatsWindow", {"--version"}, emptyWindow, {Kind::version, {}}},
        Case{"renderIntoFolderNamedHelp", {"--render", "--help"}, noEnvironment, {Kind::render, "--help"}},
        Case{"capitalVersion", {"--Version"}, noEnvironment, {Kind::application, {}}},
        // Exact, case-sensitive comparisons.
        Case{"capitalRender", {"--Render", "x"}, noEnvironment, {Kind::application, {}}},
        Case{"renderWithValue", {"--render=x"}, noEnvironment, {Kind::application, {}}},
        Case{"singleDashShoot", {"-shoot"}, noEnvironment, {Kind::application, {}}},
        Case{"paddedReset", {" --reset"}, noEnvironment, {Kind::application, {}}},
        Case{"lowercaseWindow", {}, {{"tumbolt_window", ""}}, {Kind::application, {}}},
        Case{"similarVariable", {}, {{"TUMBOLT_WINDOWS", ""}}, {Kind::application, {}}}),
    [](const testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

} // namespace
