#include "App/TumboltApp.h"

#include "Analytics.h"
#include "App/AppDelegate.h"
#include "App/SingleInstance.h"
#include "AppState.h"
#include "LaunchMode.h"
#include "PanelSize.h"
#include "Platform/AppDirectories.h"
#include "Platform/RunningInstances.h"
#include "Platform/TerminationSignals.h"
#include "Preview/RenderPreview.h"
#include "Render/Theme.h"
#include "Views/ZoomedRoot.h"

#include <QCursor>

#include <QApplication>

#include <QByteArray>
#include <QProcessEnvironment>
#include <QStringList>

#include <cstdio>

namespace {

// The messages are written as UTF-8, exactly as given, with no line end added.
void write(FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

} // namespace

int Main::main(int argc, char **argv)
{
    // No QCoreApplication: mode selection and the reset need no event loop,
    // and QStandardPaths answers without one. The modes that show or render
    // something create their own application object.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));

    const LaunchMode mode =
        LaunchMode::select(arguments, QProcessEnvironment::systemEnvironment(), AppDirectories::temporary());
    switch (mode.kind) {
    case LaunchMode::Kind::reset: return reset();
    // The renderers and the application come later; until then these modes
    // say so instead of pretending to run.
    case LaunchMode::Kind::render: return render(argc, argv, mode.directory);
    case LaunchMode::Kind::shoot: return shoot(argc, argv, mode.directory);
    case LaunchMode::Kind::debugWindow: return debugWindow(argc, argv);
    case LaunchMode::Kind::application: break;
    }
    return application(argc, argv);
}

int Main::application(int argc, char **argv)
{
    // The idle rock and placing the panel need X11: on a Wayland session,
    // XWayland serves when it is there.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication application(argc, argv);
    application.setApplicationName(QStringLiteral("Tumbolt"));
    application.setApplicationDisplayName(QStringLiteral("툼볼톤"));
    application.setQuitOnLastWindowClosed(false);

    // One instance per user: a later launch opens the running one's panel.
    SingleInstance instance(AppDirectories::dataFolder());
    if (!instance.claim())
        return 0;

    // The preview presets (TUMBOLT_SCREEN and the rest) reach the panel too.
    const ScreenPresets presets = RenderPreview::presets(QProcessEnvironment::systemEnvironment());
    AppDelegate delegate(Analytics::shared(), [presets](AppState &state, Analytics &analytics) -> QWidget * {
        return new ZoomedRoot(state, analytics, presets, PanelSize::zoom());
    });
    const bool x11 = QGuiApplication::platformName() == QStringLiteral("xcb");
    delegate.applicationDidFinishLaunching(x11);

    QObject::connect(&instance, &SingleInstance::showRequested, &delegate,
                     [&delegate] { delegate.raisePanel(QCursor::pos()); });
    // The quit steps run while the panel is still up: quitting closes every
    // window first, and the close of an open panel is to be recorded.
    bool terminated = false;
    auto terminate = [&] {
        if (!terminated) {
            terminated = true;
            delegate.applicationWillTerminate();
        }
        application.quit();
    };
    QObject::connect(&delegate, &AppDelegate::quitRequested, &application, terminate);
    TerminationSignals termination;
    QObject::connect(&termination, &TerminationSignals::terminationRequested, &application, terminate);

    const int status = application.exec();
    if (!terminated)
        delegate.applicationWillTerminate();
    return status;
}

int Main::reset()
{
    // A running instance would write its state back on its next change, so
    // deleting under it would not stick.
    const qsizetype running = RunningInstances::others().size();
    if (running > 0) {
        write(stderr,
              QStringLiteral("✗ 툼볼톤이 아직 켜져 있어요 (") + QString::number(running)
                  + QStringLiteral("개). 켜진 채로 지우면 그 앱이 도로 저장해 버려요.\n  상태바 아이콘을 오른쪽 클릭 → "
                                   "종료 로 모두 끈 뒤 다시 실행해 주세요.\n"));
        return 1;
    }

    // Computing the location creates the data folder when it is missing.
    const QString path = AppState::storeURL();
    bool deleted = false;
    try {
        deleted = AppState::reset();
    } catch (const AppState::ResetFailure &failure) {
        write(stderr, QStringLiteral("✗ 초기화 실패: ") + failure.description + QStringLiteral("\n"));
        return 1;
    }
    if (deleted)
        write(stdout,
              QStringLiteral("✓ 초기화했어요 — 다음에 켜면 첫 인사 화면부터 시작해요.\n  지운 것: ") + path
                  + QStringLiteral("\n"));
    else
        write(stdout, QStringLiteral("✓ 이미 첫 실행 상태예요 — 지울 것이 없었어요.\n"));
    return 0;
}

namespace {
// The file previews need no screen: without a display they render off
// screen.
void preferOffscreenWithoutDisplay()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}
} // namespace

int Main::render(int argc, char **argv, const QString &directory)
{
    preferOffscreenWithoutDisplay();
    QApplication application(argc, argv);
    Theme::registerFonts();
    RenderPreview::renderAll(directory);
    return 0;
}

int Main::shoot(int argc, char **argv, const QString &directory)
{
    preferOffscreenWithoutDisplay();
    QApplication application(argc, argv);
    Theme::registerFonts();
    RenderPreview::shootAll(directory);
    return 0;
}

int Main::debugWindow(int argc, char **argv)
{
    QApplication application(argc, argv);
    Theme::registerFonts();
    RenderPreview::runDebugWindow();
    return 0;
}
