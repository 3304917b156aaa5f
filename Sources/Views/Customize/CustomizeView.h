#pragma once

// The customize tab of the home screen: choose between the stock rock and
// the drawn one, pick one of eight colours and one of three expressions, and
// draw (or redraw) the rock's outline. Two modes: the picker, and the redraw
// flow with the drawing pad. Every change is recorded to analytics.
//
// Hosting: the home screen creates it when the customize tab is shown and
// deletes it when the tab is left. For as long as it exists it reports every
// change of AppState's usesCustomRock, rockColor and rockExpression
// ("Rock Type Changed", "Rock Color Changed", "Rock Expression Changed"),
// whoever made it. The redraw mode is the home screen's flag, mirrored here:
// pass it at construction, set it with setRedrawing(), and follow
// redrawingChanged() — the view changes it itself when the user starts,
// keeps or abandons a redraw. The picker wants 378 pt of height, the redraw
// flow 434 pt (sizeHint() follows the mode).
//
// A draft given at construction starts the redraw flow with that outline
// drawn (screenshots).

#include "Models.h"

#include <QDateTime>
#include <QWidget>

class AnimatedValue;
class Analytics;
class AppState;
class QAbstractButton;
class OutlineStep;
class RockDrawingCanvas;
class SketchMenu;

class CustomizeView : public QWidget {
    Q_OBJECT

public:
    static constexpr int pickerHeight = 378;
    static constexpr int redrawHeight = 434;
    static inline const QString redrawHint = QStringLiteral("표정 둘레를 한 바퀴 그려줘.");

    // The menu titles of the colours and expressions.
    static QString title(RockColor color);
    static QString title(RockExpression expression);

    // `state` and `analytics` must outlive the view.
    CustomizeView(AppState &state, Analytics &analytics, bool isRedrawing = false,
                  std::optional<CustomRockShape> draft = std::nullopt, QWidget *parent = nullptr);

    bool isRedrawing() const { return m_isRedrawing; }
    // Switches mode at once (no transition), as the host's flag changes.
    void setRedrawing(bool isRedrawing);

    // The picker's draw button: a fresh pad.
    void startRedraw();
    // "이걸로 할래": stores the draft as the rock's outline and uses it.
    void keepRedraw();
    // "그만두기": back to the picker; nothing stored changes.
    void cancelRedraw();
    // "다시 그리기" in the redraw flow: an empty pad again.
    void discardRedraw();

    QSize sizeHint() const override;

Q_SIGNALS:
    void redrawingChanged(bool isRedrawing);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void finishRedraw();
    void changeMode(bool isRedrawing, bool animated);
    QWidget *page(bool redrawing) const;
    void layoutPages();
    void paintPicker(QPainter &painter);
    void paintRedraw(QPainter &painter);
    void paintCard(QPainter &painter, const QAbstractButton &card, bool custom) const;
    void refreshPicker();

    void usesCustomRockChanged();
    void rockColorChanged();
    void rockExpressionChanged();

    AppState &m_state;
    Analytics &m_analytics;

    bool m_isRedrawing = false;
    QDateTime m_redrawStartedAt;
    // The values last seen, so only real changes are reported.
    bool m_usesCustomRock = false;
    RockColor m_rockColor = RockColor::original;
    RockExpression m_rockExpression = RockExpression::none;

    QWidget *m_picker = nullptr;
    QWidget *m_redraw = nullptr;
    QAbstractButton *m_stockCard = nullptr;
    QAbstractButton *m_drawnCard = nullptr;
    QAbstractButton *m_drawButton = nullptr;
    SketchMenu *m_colorMenu = nullptr;
    SketchMenu *m_expressionMenu = nullptr;
    QAbstractButton *m_cancelButton = nullptr;
    OutlineStep *m_outline = nullptr;
    RockDrawingCanvas *m_canvas = nullptr;

    AnimatedValue *m_modeFade = nullptr; // 0 → 1 as the current mode comes in
    AnimatedValue *m_stockSelection = nullptr;
    AnimatedValue *m_drawnSelection = nullptr;
};
