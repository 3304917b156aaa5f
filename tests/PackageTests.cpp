// The Debian package as a user gets it: made by cpack from the install
// rules, unpacked with dpkg-deb, its desktop entry and AppStream file
// validated by the distribution's own tools, its icons at every size, and
// the unpacked program answering.

#include "QtTestApplication.h"
#include "TemporaryDataHome.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct Result {
    int exitCode = -1;
    QString output;
};

Result run(const QString &program, const QStringList &arguments, const QString &directory = {}, int timeoutMs = 300000)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    if (!directory.isEmpty())
        process.setWorkingDirectory(directory);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(name);
    process.setProcessEnvironment(env);
    process.start(program, arguments);
    Result result;
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(3000);
        result.output = QStringLiteral("timed out");
        return result;
    }
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.output = QString::fromLocal8Bit(process.readAll());
    return result;
}

TEST(Package, BuildsValidatesAndItsProgramRuns)
{
    QtTestApplication::ensure();
    for (const char *tool : {"cpack", "dpkg-deb", "dpkg-shlibdeps", "desktop-file-validate", "appstreamcli"})
        ASSERT_FALSE(QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            << tool << " is missing: install with scripts/setup";
    TemporaryDataHome home;
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());

    // The package, made in a folder of its own.
    const Result made =
        run(QStringLiteral("cpack"),
            {"-G", "DEB", "-B", work.path(), "--config", QStringLiteral(TUMBOLT_BUILD_DIR "/CPackConfig.cmake")});
    ASSERT_EQ(made.exitCode, 0) << made.output.toStdString();
    const QStringList debs = QDir(work.path()).entryList({"tumbolt_*.deb"});
    ASSERT_EQ(debs.size(), 1) << made.output.toStdString();
    const QString deb = work.path() + u'/' + debs.first();

    // Its control fields: the libraries found by dpkg-shlibdeps and the
    // platform plugin Qt loads at run time.
    const Result depends = run(QStringLiteral("dpkg-deb"), {"-f", deb, "Depends"});
    ASSERT_EQ(depends.exitCode, 0) << depends.output.toStdString();
    for (const char *package : {"libqt6widgets6", "libqt6network6", "qt6-qpa-plugins", "libxcb1"})
        EXPECT_TRUE(depends.output.contains(QString::fromLatin1(package)))
            << package << " not in " << depends.output.toStdString();

    const QString root = work.path() + QStringLiteral("/root");
    const Result unpacked = run(QStringLiteral("dpkg-deb"), {"-x", deb, root});
    ASSERT_EQ(unpacked.exitCode, 0) << unpacked.output.toStdString();

    // The desktop entry and the AppStream file pass the distribution's tools.
    const Result desktop =
        run(QStringLiteral("desktop-file-validate"), {root + "/usr/share/applications/tumbolt.desktop"});
    EXPECT_EQ(desktop.exitCode, 0) << desktop.output.toStdString();
    EXPECT_TRUE(desktop.output.trimmed().isEmpty()) << desktop.output.toStdString();
    const Result metainfo =
        run(QStringLiteral("appstreamcli"),
            {"validate", "--no-net", root + "/usr/share/metainfo/app.tumbolt.Tumbolt.metainfo.xml"});
    EXPECT_EQ(metainfo.exitCode, 0) << metainfo.output.toStdString();

    // The icon at every hicolor size, square and not empty.
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256, 512}) {
        const QImage icon(QStringLiteral("%1/usr/share/icons/hicolor/%2x%2/apps/tumbolt.png").arg(root).arg(size));
        ASSERT_FALSE(icon.isNull()) << size;
        EXPECT_EQ(icon.size(), QSize(size, size));
        EXPECT_GT(qAlpha(icon.pixel(size / 2, size / 2)), 200) << size; // the rock fills its middle
        EXPECT_EQ(qAlpha(icon.pixel(0, 0)), 0) << size;                 // on a clear ground
    }

    // The unpacked program answers, without a display.
    const Result version = run(root + "/usr/bin/tumbolt", {"--version"});
    EXPECT_EQ(version.exitCode, 0) << version.output.toStdString();
    EXPECT_EQ(version.output, QStringLiteral("tumbolt 1.0.0\n"));
}

} // namespace
