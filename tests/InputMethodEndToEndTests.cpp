// The real program typing Korean through a real input method: fcitx5 with
// its Hangul engine, on its own session bus, on a private X display with a
// tray host. It commits each syllable and sends the next preedit as two
// messages, and forwards Return only after committing. Keys are 2-beolsik
// (t h d n j s is 소원), typed with xdotool as a person would.

#include "QtTestApplication.h"
#include "TemporaryDataHome.h"
#include "XSession.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Places on the panel (320 × 470), in panel coordinates.
const QPoint wishField(158, 326);
// The submit button of a three-line text composer.
const QPoint submitButtonOfThreeLines(274, 358);

// Hangul active from the start, nothing else to switch to.
const char *fcitxProfile = R"([Groups/0]
Name=Default
Default Layout=us
DefaultIM=hangul

[Groups/0/Items/0]
Name=keyboard-us
Layout=

[Groups/0/Items/1]
Name=hangul
Layout=

[GroupOrder]
0=Default
)";

const char *fcitxConfig = R"([Behavior]
ActiveByDefault=True
ShareInputState=All
)";

class InputMethodEndToEnd : public ::testing::Test {
protected:
    static void SetUpTestSuite() { QtTestApplication::ensure(); }

    static std::optional<QRect> windowOfSize(const XSession &x, QSize size)
    {
        for (qulonglong window : x.windowsOfClass(QStringLiteral("^tumbolt$"))) {
            const QRect geometry = x.geometry(window);
            if (geometry.size() == size && x.isViewable(window))
                return geometry;
        }
        return std::nullopt;
    }

    // fcitx5-remote's answer on the program's bus: 2 while the focused
    // input context has the input method active.
    static QString inputMethodState(const XSession &x, const QString &bus)
    {
        QProcess remote;
        QProcessEnvironment env = x.environment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus);
        remote.setProcessEnvironment(env);
        remote.start(QStringLiteral("fcitx5-remote"), {});
        if (!remote.waitForFinished(5000)) {
            remote.kill();
            remote.waitForFinished(1000);
        }
        return QString::fromLocal8Bit(remote.readAllStandardOutput()).trimmed();
    }

    static QStringList storedWishes(const TemporaryDataHome &home)
    {
        QStringList texts;
        const QJsonObject saved = QJsonDocument::fromJson(TemporaryDataHome::read(home.dataFile())).object();
        for (const QJsonValue &wish : saved.value("wishes").toArray())
            texts << wish.toObject().value("text").toString();
        return texts;
    }
};

TEST_F(InputMethodEndToEnd, KoreanTypedThroughFcitx5IsStoredAsComposedWithinTheLimits)
{
    QString missing;
    ASSERT_TRUE(XSession::toolsAvailable(&missing)) << "install with scripts/setup: " << missing.toStdString();
    for (const char *tool : {"fcitx5"})
        ASSERT_FALSE(QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            << "install with scripts/setup: " << tool;

    const QString fifty = QStringLiteral("소원").repeated(25);
    struct Case {
        const char *name;
        std::function<void(const XSession &, QPoint)> type; // given the panel's top left
        QString stored;
    };
    const QList<Case> cases{
        {"Return commits and submits",
         [](const XSession &x, QPoint) {
             x.type(QStringLiteral("thdnjs"));
             x.key(QStringLiteral("Return"));
         },
         QStringLiteral("소원")},
        {"Backspace takes back one jamo",
         [](const XSession &x, QPoint) {
             x.type(QStringLiteral("thdnjs"));
             x.key(QStringLiteral("BackSpace"));
             x.key(QStringLiteral("Return"));
         },
         QStringLiteral("소워")},
        {"Shift-Return breaks the line",
         [](const XSession &x, QPoint) {
             x.type(QStringLiteral("thdnjs"));
             x.key(QStringLiteral("shift+Return"));
             x.type(QStringLiteral("gk"));
             x.key(QStringLiteral("Return"));
         },
         QStringLiteral("소원\n하")},
        {"F9 turns the syllable into hanja",
         [](const XSession &x, QPoint) {
             x.type(QStringLiteral("gks"));
             x.key(QStringLiteral("F9"));
             x.key(QStringLiteral("1"));
             x.key(QStringLiteral("Return"));
         },
         QStringLiteral("韓")}, // the engine's first candidate for 한
        {"the button with a 51st syllable composing stores 50",
         [](const XSession &x, QPoint panel) {
             x.type(QStringLiteral("thdnjs").repeated(25));
             x.type(QStringLiteral("gk"));
             x.click(panel + submitButtonOfThreeLines);
         },
         fifty},
    };

    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        XSession x;
        ASSERT_TRUE(x.isReady()) << x.error().toStdString();
        TemporaryDataHome home;
        TemporaryDataHome::write(home.dataFile(), R"({"hasOnboarded":true,"wishes":[]})");
        const QString config = home.root() + QStringLiteral("/config");
        TemporaryDataHome::write(config + QStringLiteral("/fcitx5/profile"), fcitxProfile);
        TemporaryDataHome::write(config + QStringLiteral("/fcitx5/config"), fcitxConfig);

        QProcessEnvironment env = x.environment();
        env.insert("XDG_DATA_HOME", home.dataHome());
        env.insert("XDG_CONFIG_HOME", config);
        env.insert("HOME", home.root());
        env.insert("QT_IM_MODULE", "fcitx");
        env.insert("XMODIFIERS", "@im=fcitx");
        env.insert("TUMBOLT_ANALYTICS_URL", "http://127.0.0.1:9");
        env.insert("TUMBOLT_UPDATE_URL", "http://127.0.0.1:9");
        // The program starts once the input method has its Hangul engine
        // loaded (it says so in its log), so no key reaches a half-ready
        // input method.
        // The bus's address goes to a file, for asking fcitx5 its state.
        const QString log = home.root() + QStringLiteral("/fcitx5.log");
        const QString busFile = home.root() + QStringLiteral("/bus");
        const QString script = QStringLiteral("printf '%s' \"$DBUS_SESSION_BUS_ADDRESS\" >\"$2.part\" && "
                                              "mv \"$2.part\" \"$2\" && "
                                              "fcitx5 >\"$1\" 2>&1 & "
                                              "until grep -q 'Loaded addon hangul' \"$1\"; do sleep 0.1; done; "
                                              "exec \"$0\"");
        auto program = XSession::launch(QStringLiteral("dbus-run-session"),
                                        {"--", "sh", "-c", script, QStringLiteral(TUMBOLT_BINARY), log, busFile}, env);
        struct Guard {
            QProcess &process;
            ~Guard() { XSession::stop(process); }
        } guard{*program};

        // fcitx5 docks an icon of its own in the same tray, and the tray
        // moves ours to make room: ours is where it stays once both sit
        // side by side in the bar.
        std::optional<QRect> icon;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                icon = windowOfSize(x, QSize(22, 22));
                std::optional<QRect> imIcon;
                for (qulonglong window : x.windowsOfClass(QStringLiteral("^fcitx$"))) {
                    const QRect g = x.geometry(window);
                    if (g.size() == QSize(22, 22) && x.isViewable(window))
                        imIcon = g;
                }
                const QRect bar = x.trayBar();
                return icon && imIcon && bar.contains(*icon) && bar.contains(*imIcon) && !icon->intersects(*imIcon);
            },
            20000))
            << program->readAll().toStdString();
        x.click(icon->center());
        std::optional<QRect> panel;
        ASSERT_TRUE(QTest::qWaitFor([&] { return (panel = windowOfSize(x, QSize(320, 470))).has_value(); }, 5000));
        x.click(panel->topLeft() + wishField);
        // Keys typed before the field's input context is focused and active
        // in fcitx5 would go past it: fcitx5-remote says 2 once it is.
        const QString bus = QString::fromUtf8(TemporaryDataHome::read(busFile));
        ASSERT_TRUE(QTest::qWaitFor([&] { return inputMethodState(x, bus) == QStringLiteral("2"); }, 10000))
            << "the input method is not active in the wish field";

        c.type(x, panel->topLeft());
        EXPECT_TRUE(QTest::qWaitFor([&] { return !storedWishes(home).isEmpty(); }, 5000));
        EXPECT_EQ(storedWishes(home), QStringList{c.stored});
    }
}

} // namespace
