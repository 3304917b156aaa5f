// The program's command line as a user meets it in a shell with no display
// (ssh, a TTY, a service): help and version answer, the tray program says
// what it needs instead of aborting in the toolkit.

#include "QtTestApplication.h"
#include "TemporaryDataHome.h"

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

namespace {

struct Outcome {
    int exitCode = -1;
    QProcess::ExitStatus status = QProcess::CrashExit;
    QString out;
    QString err;
};

Outcome run(const QStringList &arguments, const QMap<QString, QString> &display)
{
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(name);
    for (auto it = display.begin(); it != display.end(); ++it)
        env.insert(it.key(), it.value());
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(TUMBOLT_BINARY), arguments);
    Outcome result;
    if (!program.waitForFinished(30000)) {
        program.kill();
        program.waitForFinished(3000);
        return result;
    }
    result.exitCode = program.exitCode();
    result.status = program.exitStatus();
    result.out = QString::fromUtf8(program.readAllStandardOutput());
    result.err = QString::fromUtf8(program.readAllStandardError());
    return result;
}

class CommandLine : public ::testing::Test {
protected:
    static void SetUpTestSuite() { QtTestApplication::ensure(); }
    TemporaryDataHome home;
};

TEST_F(CommandLine, WithoutADisplayTheTrayProgramSaysWhatItNeedsAndExits1)
{
    struct Case {
        const char *what;
        QMap<QString, QString> display;
        const char *reason;
    };
    const Case cases[] = {
        {"no display at all", {}, "DISPLAY도 WAYLAND_DISPLAY도 없어요"},
        {"an X display nobody serves", {{"DISPLAY", ":187"}}, "DISPLAY=:187"},
        {"an empty DISPLAY", {{"DISPLAY", ""}}, "DISPLAY도 WAYLAND_DISPLAY도 없어요"},
        {"X11 asked for by hand, no display", {{"QT_QPA_PLATFORM", "xcb"}}, "DISPLAY도 WAYLAND_DISPLAY도 없어요"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome r = run({}, c.display);
        EXPECT_EQ(r.status, QProcess::NormalExit);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.out.isEmpty());
        // One or two lines of our own: what is needed, and what works
        // without it; never the toolkit's message.
        const QStringList lines = r.err.trimmed().split(u'\n');
        EXPECT_LE(lines.size(), 2) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("시스템 트레이가 있는 그래픽 세션"))) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.reason))) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains("--render") && r.err.contains("--shoot")) << r.err.toStdString();
        EXPECT_FALSE(r.err.contains("qt.qpa") || r.err.contains("plugin")) << r.err.toStdString();
        // It touched nothing of the user's.
        EXPECT_FALSE(QDir(home.folder()).exists());
    }
}

TEST_F(CommandLine, HelpAndVersionAnswerWithoutADisplay)
{
    const Outcome version = run({"--version"}, {});
    EXPECT_EQ(version.status, QProcess::NormalExit);
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, QStringLiteral("tumbolt 1.0.0\n"));

    for (const char *flag : {"--help", "-h"}) {
        const Outcome help = run({QString::fromLatin1(flag)}, {});
        EXPECT_EQ(help.exitCode, 0) << flag;
        EXPECT_TRUE(help.err.isEmpty()) << help.err.toStdString();
        // The modes, the environment, where the data lives.
        for (const QString &word :
             {QStringLiteral("--render"), QStringLiteral("--shoot"), QStringLiteral("--reset"),
              QStringLiteral("--version"), QStringLiteral("TUMBOLT_WINDOW"), QStringLiteral("TUMBOLT_ZOOM"),
              QStringLiteral("TUMBOLT_UPDATE_URL"), home.dataHome() + QStringLiteral("/Tumbolt/"),
              home.configHome() + QStringLiteral("/autostart/tumbolt.desktop")})
            EXPECT_TRUE(help.out.contains(word)) << flag << " lacks " << word.toStdString();
    }
    // Asking for help beside --reset deletes nothing.
    TemporaryDataHome::write(home.dataFile(), "{}");
    EXPECT_EQ(run({"--reset", "--help"}, {}).exitCode, 0);
    EXPECT_EQ(TemporaryDataHome::read(home.dataFile()), QByteArray("{}"));
}

} // namespace
