// The program's file modes, --shoot and --render, run as a user runs them:
// without a display, beside a user's data document.

#include "QtTestApplication.h"
#include "TemporaryDataHome.h"

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

namespace {

TEST(FileModes, ShootAndRenderLeaveTheUserDataAlone)
{
    QtTestApplication::ensure();
    TemporaryDataHome home;
    const QByteArray document = R"({"hasOnboarded":true,"wishes":[],"rockColor":"pink"})";
    TemporaryDataHome::write(home.dataFile(), document);
    for (const char *flag : {"--shoot", "--render"}) {
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // With the display variables removed and no platform forced from the test's own
        // environment, the child starts as it would for a user who has no display.
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        env.remove("QT_QPA_PLATFORM");
        // TUMBOLT_SCREEN is set to settings so that a preset from the environment is present, and
        // the unchanged PNG counts show the file modes go on using their own presets.
        env.insert("TUMBOLT_SCREEN", "settings"); // the shots carry their own presets
        program.setProcessEnvironment(env);
        // The output folder is named after the flag without its dashes, so "--shoot" writes into
        // root + "/shoot" and "--render" into root + "/render".
        const QString out = home.root() + "/" + QString::fromLatin1(flag).mid(2);
        QDir().mkpath(out);
        program.start(QStringLiteral(TUMBOLT_BINARY), {QString::fromLatin1(flag), out});
        // An assert rather than an expect, so that a child still running after 60000 ms ends the
        // test before its exit code or output is read.
        ASSERT_TRUE(program.waitForFinished(60000)) << flag;
        EXPECT_EQ(program.exitCode(), 0) << flag;
        // The data document is compared byte for byte, so even rewriting it with the same values
        // would fail here.
        EXPECT_EQ(TemporaryDataHome::read(home.dataFile()), document) << flag;
        // Each mode makes a fixed number of images: 14 for --shoot and 8 for --render.
        EXPECT_EQ(QDir(out).entryList({"*.png"}).size(), QString(flag) == "--shoot" ? 14 : 8) << flag;
        const QByteArray summary = program.readAllStandardError();
        // The summary must end with the exact folder path and a newline, for example "shot 14
        // screens to <root>/shoot\n".
        EXPECT_TRUE(
            summary.contains(QString(QString(flag) == "--shoot" ? "shot 14 screens to " : "rendered to ").toUtf8()
                             + out.toUtf8() + "\n"))
            << summary.constData();
    }
}

// Two folders two levels deep that do not exist yet must be made, and two whose parent is a
// regular file cannot be made; those exit with status 1 and name the folder.
TEST(FileModes, AMissingFolderIsMadeAndOneThatCannotBeIsNamed)
{
    QtTestApplication::ensure();
    TemporaryDataHome home;
    // A regular file named a-file stands where a folder would have to be, so no folder can be
    // created beneath it.
    TemporaryDataHome::write(home.root() + "/a-file", "x");
    const struct {
        const char *flag;
        QString directory;
        int status;
        QByteArray message; // on standard error
    } cases[] = {
        {"--render", home.root() + "/new/deeper/render", 0, "rendered to "},
        {"--shoot", home.root() + "/new/deeper/shoot", 0, "shot 14 screens to "},
        {"--render", home.root() + "/a-file/render", 1, "could not create the folder "},
        {"--shoot", home.root() + "/a-file/shoot", 1, "could not create the folder "},
    };
    for (const auto &c : cases) {
        // The folder is attached to every failure in this case, so a failing run shows which of
        // the four it was.
        SCOPED_TRACE(c.directory.toStdString());
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        env.remove("QT_QPA_PLATFORM");
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(TUMBOLT_BINARY), {QString::fromLatin1(c.flag), c.directory});
        ASSERT_TRUE(program.waitForFinished(60000));
        EXPECT_EQ(program.exitCode(), c.status);
        const QByteArray err = program.readAllStandardError();
        EXPECT_TRUE(err.contains(c.message + c.directory.toUtf8() + "\n")) << err.constData();
        // Images exist only when the run succeeded; a folder that could not be created has no
        // entries, so its list is empty.
        EXPECT_EQ(QDir(c.directory).entryList({"*.png"}).isEmpty(), c.status != 0);
    }
}

} // namespace
