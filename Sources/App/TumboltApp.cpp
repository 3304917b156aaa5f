#include "App/TumboltApp.h"

#include "Analytics.h"
#include "App/AppDelegate.h"
#include "App/MemoryRelief.h"
#include "App/SingleInstance.h"
#include "AppState.h"
#include "LaunchMode.h"
#include "PanelSize.h"
#include "Platform/AppDirectories.h"
#include "Platform/Console.h"
#include "Platform/DisplayConnection.h"
#include "Platform/LoginItem.h"
#include "Platform/TerminationSignals.h"
#include "Preview/RenderPreview.h"
#include "Render/Theme.h"
#include "Views/ZoomedRoot.h"

#include <QCursor>

#include <QApplication>

#include <QByteArray>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTimer>

#include <cstdio>

using Console::write;

int Main::main(int argc, char **argv)
{
    MemoryRelief::shareOneHeap();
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
    case LaunchMode::Kind::help: return help();
    case LaunchMode::Kind::version: return version();
    case LaunchMode::Kind::render: return render(argc, argv, mode.directory);
    case LaunchMode::Kind::shoot: return shoot(argc, argv, mode.directory);
    case LaunchMode::Kind::debugWindow: return debugWindow(argc, argv);
    case LaunchMode::Kind::application: break;
    }
    return application(argc, argv);
}

int Main::application(int argc, char **argv)
{
    // Before anything slow: a signal while the document loads must end in
    // an orderly quit, not kill the program midway.
    TerminationSignals::install();
    // Without a display Qt would abort with its plugin message: say what is
    // needed instead.
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // A platform chosen by hand that needs no display (offscreen, vnc) is
    // left to Qt.
    const QString platform = environment.value(QStringLiteral("QT_QPA_PLATFORM"));
    if (platform.isEmpty() || platform.startsWith(QLatin1String("xcb"))
        || platform.startsWith(QLatin1String("wayland"))) {
        const DisplayConnection::Kind display = DisplayConnection::find(environment);
        if (display == DisplayConnection::Kind::none || display == DisplayConnection::Kind::unreachable) {
            const QString x11 = environment.value(QStringLiteral("DISPLAY"));
            const QString why = display == DisplayConnection::Kind::none
                ? QStringLiteral("DISPLAY도 WAYLAND_DISPLAY도 없어요")
                : !x11.isEmpty() ? QStringLiteral("DISPLAY=") + x11 + QStringLiteral(" 화면에 연결하지 못했어요")
                                 : QStringLiteral("Wayland 세션에 XWayland가 없어요");
            write(stderr,
                  QStringLiteral("✗ 툼볼톤은 시스템 트레이가 있는 그래픽 세션에서 켜져요 (") + why
                      + QStringLiteral(").\n  화면 없이 되는 것: tumbolt --render [폴더], tumbolt --shoot "
                                       "[폴더] — 자세한 것은 tumbolt --help\n"));
            return 1;
        }
    }
    // The idle rock and placing the panel need X11: on a Wayland session,
    // XWayland serves when it is there.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication application(argc, argv);
    application.setApplicationName(QStringLiteral("Tumbolt"));
    application.setApplicationDisplayName(QStringLiteral("툼볼톤"));
    application.setQuitOnLastWindowClosed(false);

    // One instance per data folder: a later launch opens the running one's
    // panel when that one answers.
    SingleInstance instance(AppDirectories::dataFolder());
    if (!instance.claim())
        return 0;

    // The preview presets (TUMBOLT_SCREEN and the rest) reach the panel too.
    ScreenPresets presets = RenderPreview::presets(QProcessEnvironment::systemEnvironment());
    presets.loginItemFile = LoginItem::path();
    AppDelegate delegate(Analytics::shared(), [presets](AppState &state, Analytics &analytics) -> QWidget * {
        return new ZoomedRoot(state, analytics, presets, PanelSize::zoom());
    });
    const bool x11 = QGuiApplication::platformName() == QStringLiteral("xcb");
    delegate.applicationDidFinishLaunching(x11);
    // Once the tray icon and the idle rock have their pictures, the artwork
    // they were made from is not needed until the panel opens.
    QTimer::singleShot(std::chrono::seconds(2), &MemoryRelief::releaseCaches);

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

int Main::help()
{
    const QString dataHome = AppDirectories::applicationSupport();
    write(stdout,
          QStringLiteral(
              "툼볼톤 %1 — 트레이에 사는 소원 돌\n"
              "\n"
              "사용법: tumbolt [--render [폴더] | --shoot [폴더] | --reset | --help | --version]\n"
              "\n"
              "  (없음)            트레이 앱: 돌 아이콘을 누르면 패널, 오른쪽 클릭·Ctrl+클릭이면 \"종료\" 메뉴.\n"
              "                    시스템 트레이가 있는 그래픽 세션(X11, Wayland에서는 XWayland)이 필요해요.\n"
              "  --render [폴더]   돌 견본 시트를 PNG로 (화면 없이 됨; 폴더가 없으면 임시 폴더)\n"
              "  --shoot [폴더]    패널 화면 14장을 PNG로 (화면 없이 됨)\n"
              "  --reset           data.json을 지워 첫 실행 상태로 (다른 툼볼톤이 켜져 있으면 거절)\n"
              "  --help, -h        이 도움말\n"
              "  --version         버전\n"
              "\n"
              "환경 변수:\n"
              "  TUMBOLT_WINDOW           있으면(빈 값도) 트레이 대신 미리보기 창\n"
              "  TUMBOLT_ZOOM             1–4: 패널과 그 안의 모든 것을 확대\n"
              "  TUMBOLT_UPDATE_URL       업데이트 확인 주소 (기본 https://tumbolt.app)\n"
              "  TUMBOLT_ANALYTICS_URL    사용 통계를 받는 곳 (기본 https://api.mixpanel.com)\n"
              "  TUMBOLT_MIXPANEL_TOKEN   사용 통계의 프로젝트 토큰\n"
              "  TUMBOLT_SCREEN, TUMBOLT_TALK, TUMBOLT_SELECT, TUMBOLT_WISHES, TUMBOLT_DRAWN,\n"
              "  TUMBOLT_BLANK, TUMBOLT_STATE   스크린샷용 미리 설정\n"
              "\n"
              "데이터: %2/Tumbolt/ (data.json, analytics.json)\n"
              "로그인하면 켜기: %3\n")
              .arg(QStringLiteral(TUMBOLT_SHORT_VERSION), dataHome, LoginItem::path()));
    return 0;
}

int Main::version()
{
    write(stdout, QStringLiteral("tumbolt " TUMBOLT_SHORT_VERSION "\n"));
    return 0;
}

int Main::reset()
{
    // A running instance would write its state back on its next change, so
    // deleting under it would not stick. What counts is a tray program on
    // this data folder, wherever its binary lives.
    const qsizetype running = SingleInstance::isHeld(AppDirectories::dataFolder()) ? 1 : 0;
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
    return RenderPreview::renderAll(directory) ? 0 : 1;
}

int Main::shoot(int argc, char **argv, const QString &directory)
{
    preferOffscreenWithoutDisplay();
    QApplication application(argc, argv);
    Theme::registerFonts();
    return RenderPreview::shootAll(directory) ? 0 : 1;
}

int Main::debugWindow(int argc, char **argv)
{
    QApplication application(argc, argv);
    Theme::registerFonts();
    RenderPreview::runDebugWindow();
    return 0;
}
