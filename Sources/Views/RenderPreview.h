#pragma once

// Developer previews: contact sheets of the rock vocabulary rendered to PNG
// from fixed sample data, and the sample data itself, which some screens read
// so a screenshot can show a half-finished drawing. Nothing here touches the
// user's data document.

#include "Models.h"

#include <QImage>
#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QString>

#include <functional>

class QPainter;

class RenderPreview {
public:
    struct SampleDrawing {
        QList<QPointF> raw; // pad points on a 224 × 224 pad
        RockDrawing drawing;
    };

    // Writes the contact sheets into `directory` (not created when missing)
    // and "rendered to <directory>" on standard error.
    static void renderAll(const QString &directory);

    // Five text wishes, or TUMBOLT_WISHES of them cycling through the five.
    static QList<Wish> sampleWishes();
    // A rounded, slightly lumpy outline drawn on a 200-pt pad.
    static CustomRockShape sampleShape();
    // Five wobbly loops and how each is classified.
    static const QList<SampleDrawing> &sampleDrawings();
    // sampleShape() when TUMBOLT_DRAWN is exactly "1".
    static std::optional<CustomRockShape> previewDraft();
    // TUMBOLT_BLANK is exactly "1": a blank pad without the guide.
    static bool previewBlankCanvas();

    // Renders `paint` on the theme background at scale 2 into
    // <directory>/<name>.png; failures are skipped silently.
    static void save(const QSizeF &size, const std::function<void(QPainter &)> &paint, const QString &name,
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
