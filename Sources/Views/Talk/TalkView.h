#pragma once

// The "talk" screen: the user's rock, the line it says, and below
// it a composer in which the user types a wish or draws one. Submitting adds
// the wish to AppState, makes the rock hop and, 0.30 s later, hands the new
// wish to the host, which switches to the tower to drop the new rock. A
// two-way switch under the composer chooses between writing and drawing.
// Every compose attempt is measured for analytics.
//
// Hosting (the home screen):
// - Construct with the shared AppState and Analytics; both must outlive the
//   view. The content area is 320 × 378 (sizeHint()); the view lays itself
//   out in whatever size it is given, keeping 378 when given less (centred
//   and clipped).
// - Connect submitted(const Wish &): emitted 0.30 s after a successful
//   submit, with the wish just added (its id is the tower's highlight and
//   drop target). A host that may delete the view within those 0.30 s
//   (switching screens) hands over itself and a completion with
//   setCompletionHost() instead: it runs even after the view is gone. A
//   second submit within the 0.30 s supersedes the first.
// - Appearing: showing the view for the first time, or again after an
//   explicit hide(), sets the analytics screen to "talk" and gives the
//   keyboard to the composer (the text field, or the drawing's Return key).
// - Going away: an explicit hide() of this view, or deleting it, ends a
//   compose attempt in progress as "Wish Compose Abandoned". Hiding the whole
//   panel window does not. The text, the drawing, the switch count and the
//   length-limit flag stay for as long as the view lives.
// - The host chooses the first composer (writing unless it says drawing).

#include "Models.h"
#include "Views/Talk/ComposerLayout.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>

class AnimatedValue;
class Analytics;
class AppState;
class DrawingSubmitKey;
class DrawingWishCanvas;
class QJsonObject;
class TalkModeSwitch;
class WishInputField;
class WishSubmitButton;

class TalkView : public QWidget {
    Q_OBJECT

public:
    enum class InputMode { text, drawing };

    static constexpr int maxWishLength = 50;
    static inline const QString placeholder = QStringLiteral("글로 적어줄래?");
    static inline const QString drawingPlaceholder = QStringLiteral("그림으로 그려줄래?");
    static inline const QString speech = QStringLiteral("아무 말이든 고민이든 소원이든\n나에게 말해줘. 나 입 무거워.");
    static constexpr qreal textComposerLineStep = 22;
    static constexpr qreal textComposerVerticalPadding = ComposerLayout::textVerticalPadding;
    static constexpr int textComposerMaxLines = 3;
    static constexpr qreal drawingComposerVerticalPadding = 0;
    static constexpr qreal composerCorner = ComposerLayout::corner;
    static constexpr qreal textInputMeasureWidth = 210;
    static constexpr qreal horizontalPadding = 24;
    static constexpr qreal rockSide = 128;
    static constexpr int screenHeight = 378;

    // `state` and `analytics` must outlive the view.
    TalkView(AppState &state, Analytics &analytics, InputMode initialMode = InputMode::text, QWidget *parent = nullptr);
    ~TalkView() override;

    static QString modeName(InputMode mode);

    InputMode mode() const { return m_mode; }
    // The switch's action: nothing for the current mode; otherwise counts
    // the switch, records "Wish Input Mode Switched" and slides the knob.
    // The text and the drawing are both kept.
    void setMode(InputMode mode);

    // Submits complete on `host` with `completion` rather than through
    // submitted(); `host` only needs to outlive the completion.
    void setCompletionHost(QObject *host, std::function<void(const Wish &)> completion);

    const QString &text() const { return m_text; }
    // As if the field had changed to `text` (the composer's change handler).
    void setText(const QString &text);
    const QList<DrawingStroke> &drawingStrokes() const { return m_drawingStrokes; }
    // As if the pad had drawn `strokes`.
    void setDrawingStrokes(const QList<DrawingStroke> &strokes);

    // Text with blanks trimmed at both ends is not empty.
    bool canSubmit() const;
    // Some stroke holds a point.
    bool canSubmitDrawing() const;
    // Lines of the text (or the placeholder), measured at 15 pt wrapped to
    // 210: 1 to 3.
    int estimatedTextLineCount() const;

    // Adds a text wish ("button" or "return_key"); nothing for blank text.
    void submit(const QString &text, const QString &method);
    // Adds the drawing; nothing without a point.
    void submitDrawing(const QString &method);
    // "지우기": records "Wish Drawing Cleared" and empties the pad.
    void clearDrawing();

    // The compose attempt.
    const std::optional<QDateTime> &composeStartedAt() const { return m_composeStartedAt; }
    int modeSwitchCount() const { return m_modeSwitchCount; }
    bool didHitLengthLimit() const { return m_didHitLengthLimit; }
    // The rock's hop: true from a submit until 0.22 s later.
    bool isBouncing() const { return m_bounce; }
    double rockScale() const;

    // Layout, in view coordinates.
    // Where the layout's 378-pt frame starts: above the top (centred and
    // clipped) when the view is given less.
    qreal layoutTop() const;
    QRectF rockRect() const;
    QRectF speechRect() const;
    // The composer of the current mode: 22 × n + 22 high for text (n = 1…3),
    // 88 for drawing.
    QRectF composerRect() const;
    QRectF textComposerRect() const;
    QRectF drawingComposerRect() const;
    // The text area inside the text composer (22 × n high, or the font's own
    // line height × n when that is taller).
    QRectF textAreaRect() const;
    // The shown composer's height, which a mode switch moves along a spring
    // (response 0.24, damping 0.8) from one composer's height to the other's.
    AnimatedValue *composerHeight() const { return m_composerHeight; }

    // Parts, for the host's keyboard handling and for tests.
    WishInputField *inputField() const { return m_field; }
    DrawingWishCanvas *drawingCanvas() const { return m_canvas; }
    DrawingSubmitKey *submitKey() const { return m_submitKey; }
    WishSubmitButton *textSubmitButton() const { return m_textSubmit; }
    WishSubmitButton *drawingSubmitButton() const { return m_drawingSubmit; }
    TalkModeSwitch *modeSwitch() const { return m_modeSwitch; }
    QAbstractButton *clearButton() const { return m_clearButton; }

    QSize sizeHint() const override { return {320, screenHeight}; }

Q_SIGNALS:
    // 0.30 s after a successful submit: the wish just added.
    void submitted(const Wish &wish);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void appear();
    void disappear();
    void layoutParts();
    void updateComposer(bool animated);
    void handleTextChange(const QString &value);
    void handleStrokesChange();
    void markComposeStarted();
    void trackWishCreated(const QString &mode, const QString &method, const Wish &wish, const QJsonObject &extra);
    void completeSubmit(const Wish &wish);
    void setBounce(bool bounce);
    int secondsSpent() const;
    int drawnStrokeCount() const;
    qreal speechHeight() const;
    qreal textLineHeight() const;

    AppState &m_state;
    Analytics &m_analytics;

    InputMode m_mode;
    QString m_text;
    QList<DrawingStroke> m_drawingStrokes;
    bool m_bounce = false;
    std::optional<QDateTime> m_composeStartedAt;
    int m_modeSwitchCount = 0;
    bool m_didHitLengthLimit = false;
    bool m_isOnScreen = false;

    QWidget *m_textComposer = nullptr;
    QWidget *m_drawingComposer = nullptr;
    WishInputField *m_field = nullptr;
    DrawingWishCanvas *m_canvas = nullptr;
    DrawingSubmitKey *m_submitKey = nullptr;
    WishSubmitButton *m_textSubmit = nullptr;
    WishSubmitButton *m_drawingSubmit = nullptr;
    TalkModeSwitch *m_modeSwitch = nullptr;
    QAbstractButton *m_clearButton = nullptr;
    AnimatedValue *m_rockScale = nullptr;
    AnimatedValue *m_composerHeight = nullptr;
    QPointer<QObject> m_completionHost;
    std::function<void(const Wish &)> m_completion;
    QPointer<QTimer> m_pendingCompletion;
};
