#pragma once

// Developer previews: contact sheets of the rock vocabulary rendered to PNG
// from fixed sample data, screenshots of the panel's screens, the preview
// window, and the sample data itself. The screens' starting points (a screen,
// a mode, a half-finished drawing) are handed to them as ScreenPresets; this
// is where the TUMBOLT_* presets of the environment are read. Nothing here
// touches the user's data document.

#include "Models.h"
#include "Views/ScreenPresets.h"

#include <QImage>
#include <QList>
#include <QPointF>
#include <QProcessEnvironment>
#include <QSizeF>
#include <QString>

#include <functional>
#include <memory>

class AppState;
class QPainter;

class RenderPreview {
public:
    struct SampleDrawing {
        QList<QPointF> raw; // pad points on a 224 × 224 pad
        RockDrawing drawing;
    };

    // Writes the contact sheets into `directory` (created with its parents
    // when missing) and "rendered to <directory>" on standard error. False
    // when the folder or a file could not be made; each is named on standard
    // error instead of the success line.
    static bool renderAll(const QString &directory);
    // Writes the screenshots of the panel screens and "shot 14 screens to
    // <directory>" on standard error, with the same folder and failure rules.
    // Each shot is made from its own presets alone, whatever the environment
    // holds.
    static bool shootAll(const QString &directory);
    // The panel's root in an ordinary window with the state TUMBOLT_STATE
    // names and the presets of the environment; runs the event loop and
    // returns when it ends.
    static int runDebugWindow();

    // The presets the environment names, each exactly and case-sensitively:
    // TUMBOLT_SCREEN "tower", "customize", "redraw" or "settings" (else the
    // composer), TUMBOLT_TALK "drawing", TUMBOLT_SELECT "1", TUMBOLT_DRAWN
    // "1" (the sample outline), TUMBOLT_BLANK "1".
    static ScreenPresets presets(const QProcessEnvironment &environment);

    // One screenshot: a name, the presets the screens start from, the
    // panel's height and the state it shows.
    struct Shot {
        QString name;
        ScreenPresets presets;
        qreal height = 470;
        std::function<std::unique_ptr<AppState>()> makeState;
    };
    static const QList<Shot> &shots();
    // max(470, round(⅔ × the main screen's visible height)); 470 without one.
    static qreal tallHeight();
    static qreal tallHeight(std::optional<qreal> visibleHeight);
    // The preview states.
    enum class Preset { firstRun, choosing, everyday, emptyTower, stockRock };
    static std::unique_ptr<AppState> makeState(Preset preset, QList<Wish> wishes = {});
    // The debug window's state for a TUMBOLT_STATE value.
    static std::unique_ptr<AppState> debugState(const QString &value);
    // The panel's root view for a state, laid out at 320 × height, as an
    // image at scale 2.
    static QImage shoot(AppState &state, qreal height, const ScreenPresets &presets = {});

    // Five text wishes, or TUMBOLT_WISHES of them cycling through the five.
    static QList<Wish> sampleWishes();
    // `count` wishes cycling through the five; the five for none or less
    // than one.
    static QList<Wish> sampleWishes(std::optional<long long> count);
    // A rounded, slightly lumpy outline drawn on a 200-pt pad.
    static CustomRockShape sampleShape();
    // Five wobbly loops and how each is classified.
    static const QList<SampleDrawing> &sampleDrawings();

    // Renders `paint` on the theme background at scale 2 into
    // <directory>/<name>.png; a failure is named on standard error.
    static bool save(const QSizeF &size, const std::function<void(QPainter &)> &paint, const QString &name,
                     const QString &directory);
    // The same picture as an image, for tests.
    static QImage render(const QSizeF &size, const std::function<void(QPainter &)> &paint);

    // The sheets, by name, in order.
    struct Sheet {
        QString name;
        QSizeF size;
        std::function<void(QPainter &)> paint;
    };
    static QList<Sheet> sheets();

    RenderPreview() = delete;
};
