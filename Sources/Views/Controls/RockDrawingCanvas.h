#pragma once

// The square pad on which the user draws their rock's outline around its
// eyes, in one closed stroke. The pad samples the stroke, classifies it when
// the button is released (CustomRockShape::read) and either shows the
// accepted outline as a rock (the draft) or says in the hint why it was
// rejected and is blank again.
//
// The host owns what the pad produces: it reads draft() and hint(), listens
// to draftChanged() / hintChanged(), and clears or replaces them with
// setDraft() / setHint(). The pad itself never clears a draft; while one is
// set it shows the rock and ignores the pointer.

#include "Models.h"

#include <QList>
#include <QPointF>
#include <QString>
#include <QWidget>

#include <optional>

class AnimatedValue;
class QPainter;

// The faint outline guide: the guide artwork used as a mask over inkSoft at
// 30 % opacity, fitted into `frame` with its aspect ratio kept.
struct RockOutlineHint {
    void paint(QPainter &painter, const QRectF &frame) const;
};

class RockDrawingCanvas : public QWidget {
    Q_OBJECT

public:
    // What the pad writes into the hint when a stroke ends.
    static inline const QString acceptedHint = QStringLiteral("마음에 들어?");
    static inline const QString tooSmallHint = QStringLiteral("내 눈이 다 들어가게 크게 그려줘.");
    static inline const QString tooTightHint = QStringLiteral("내 눈이 들어가게 그려줘.");

    // Samples are kept this far inside the pad's edge, and at least this far
    // apart (points).
    static constexpr qreal edgeInset = 6;
    static constexpr qreal sampleSpacing = 2.5;
    // Both hosts give the pad this side.
    static constexpr int padSide = 224;

    explicit RockDrawingCanvas(QWidget *parent = nullptr);

    const std::optional<CustomRockShape> &draft() const { return m_draft; }
    // Shows `draft` at once (no transition); nothing clears the pad.
    void setDraft(std::optional<CustomRockShape> draft);

    const QString &hint() const { return m_hint; }
    void setHint(const QString &hint);

    // Whether the guide is shown while nothing has been drawn.
    bool showsOutline() const { return m_showsOutline; }
    void setShowsOutline(bool showsOutline);

    // The samples of the stroke in progress, in pad points.
    const QList<QPointF> &rawPoints() const { return m_rawPoints; }

    // The accepted outline's entrance: 0 when it starts, 1 at rest.
    double draftAppearance() const;

    QSize sizeHint() const override { return {padSide, padSide}; }

Q_SIGNALS:
    void draftChanged();
    void hintChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void addSample(QPointF location);
    void completeStroke();
    void paintStroke(QPainter &painter) const;

    std::optional<CustomRockShape> m_draft;
    QString m_hint;
    bool m_showsOutline = true;
    QList<QPointF> m_rawPoints;
    bool m_isDragging = false;
    AnimatedValue *m_appearance = nullptr;
};
