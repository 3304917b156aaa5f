/*
 * Builds the talk screen: the rock with its speech lines, a composer that is either a text field
 * or a drawing canvas, the mode switch, and a clear button for drawings. Edits flow from the field
 * or canvas into m_text or m_drawingStrokes, then through handleTextChange or handleStrokesChange
 * into updateComposer, which sets visibility and submit-button presence and then lays out again.
 * The composer height is an AnimatedValue whose every change calls layoutParts, so mode switches
 * resize the frame smoothly. A compose session starts at the first content and ends with a submit
 * or with leaving the screen, and each end is reported to analytics. Submits go to AppState, and
 * the host is told of the new wish by a timer that fires after 300 ms.
 */
#include "Views/Talk/TalkView.h"

#include "Analytics.h"
#include "AppState.h"
#include "Clock.h"
#include "Render/Animation.h"
#include "Render/DrawingWishRenderer.h"
#include "Render/RockView.h"
#include "Render/Theme.h"
#include "Views/Controls/TextButton.h"
#include "Views/Talk/ComposerFrame.h"
#include "Views/Talk/ComposerLayout.h"
#include "Views/Talk/ComposerOutline.h"
#include "Views/Talk/DrawingSubmitKey.h"
#include "Views/Talk/DrawingWishCanvas.h"
#include "Views/Talk/TalkModeSwitch.h"
#include "Views/Talk/WishInputField.h"
#include "Views/Talk/WishSubmitButton.h"

#include <QFontMetricsF>
#include <QJsonObject>
#include <QMouseEvent>
#include <QPainter>
#include <QTextLayout>
#include <QTimer>

#include <algorithm>
#include <cmath>

using namespace ComposerLayout;

namespace {

QFont fieldFont()
{
    return Theme::font(15, QFont::Normal);
}

QFont speechFont()
{
    return Theme::font(16, QFont::DemiBold);
}

} // namespace

// MARK: TalkView

QString TalkView::modeName(InputMode mode)
{
    // Used as the input_mode and to_mode analytics values.
    return mode == InputMode::drawing ? QStringLiteral("drawing") : QStringLiteral("text");
}

TalkView::TalkView(AppState &state, Analytics &analytics, InputMode initialMode, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_analytics(analytics)
    , m_mode(initialMode)
    , m_rockScale(new AnimatedValue(1, this))
    , m_composerHeight(new AnimatedValue(0, this))
{
    // Behind the drawing composer: Return submits the drawing.
    m_submitKey = new DrawingSubmitKey(this);
    connect(m_submitKey, &DrawingSubmitKey::returnPressed, this,
            [this] { submitDrawing(QStringLiteral("return_key")); });

    auto *textFrame = new ComposerFrame(this);
    textFrame->hint = placeholder;
    m_textComposer = textFrame;
    // The field gets the wish length limit and the line limit, and each change of its text runs
    // handleTextChange.
    m_field = new WishInputField(maxWishLength, textComposerMaxLines, m_textComposer);
    connect(m_field, &WishInputField::textChanged, this, &TalkView::handleTextChange);
    connect(m_field, &WishInputField::submitted, this,
            [this](const QString &text) { submit(text, QStringLiteral("return_key")); });
    m_textSubmit = new WishSubmitButton(m_textComposer);
    connect(m_textSubmit, &QAbstractButton::clicked, this, [this] {
        // The syllable being composed is committed, and limited, first.
        m_field->commitComposition();
        submit(m_text, QStringLiteral("button"));
    });
    // The outline is not stored; layoutParts finds it again among the frame's children.
    new ComposerOutline(m_textComposer);

    auto *drawingFrame = new ComposerFrame(this);
    drawingFrame->hint = drawingPlaceholder;
    m_drawingComposer = drawingFrame;
    m_canvas = new DrawingWishCanvas(m_drawingComposer);
    // The view keeps its own copy of the strokes, so canSubmitDrawing and the analytics counts do
    // not need to ask the canvas.
    connect(m_canvas, &DrawingWishCanvas::strokesChanged, this, [this](const QList<DrawingStroke> &strokes) {
        m_drawingStrokes = strokes;
        handleStrokesChange();
    });
    m_drawingSubmit = new WishSubmitButton(m_drawingComposer);
    connect(m_drawingSubmit, &QAbstractButton::clicked, this, [this] { submitDrawing(QStringLiteral("button")); });
    new ComposerOutline(m_drawingComposer);

    // NoFocus leaves keyboard focus on the composer when Clear is clicked.
    auto *clear = new TextButton(QStringLiteral("지우기"), Theme::font(10, QFont::Medium), this);
    clear->setAlignment(Qt::AlignCenter);
    clear->setMargins(4, 4);
    clear->setFocusPolicy(Qt::NoFocus);
    m_clearButton = clear;
    connect(m_clearButton, &QAbstractButton::clicked, this, &TalkView::clearDrawing);

    m_modeSwitch = new TalkModeSwitch(this);
    m_modeSwitch->setDrawing(m_mode == InputMode::drawing, false);
    connect(m_modeSwitch, &TalkModeSwitch::modeRequested, this,
            [this](bool drawing) { setMode(drawing ? InputMode::drawing : InputMode::text); });

    // Only the rock's area is repainted on each bounce step, with a margin above and to the sides,
    // since scaling about the bottom centre makes the rock grow upward and outward.
    connect(m_rockScale, &AnimatedValue::valueChanged, this,
            [this] { update(rockRect().adjusted(-16, -16, 16, 1).toAlignedRect()); });
    // Any change to how the rock looks repaints the whole view.
    for (auto changed :
         {&AppState::selectedCharacterChanged, &AppState::customRockShapeChanged, &AppState::usesCustomRockChanged,
          &AppState::rockColorChanged, &AppState::rockExpressionChanged})
        connect(&m_state, changed, this, qOverload<>(&QWidget::update));

    // The height is seeded before the connection is made, so this first value does not start a
    // layout; the explicit calls below do the first layout.
    m_composerHeight->setValue(composerRect().height());
    connect(m_composerHeight, &AnimatedValue::valueChanged, this, &TalkView::layoutParts);

    updateComposer(false);
    layoutParts();
}

TalkView::~TalkView()
{
    // A view destroyed while still shown reports an unfinished compose as abandoned.
    if (m_isOnScreen)
        disappear();
}

// MARK: Derived values

bool TalkView::canSubmit() const
{
    // Text that is only whitespace cannot be submitted.
    return !m_text.trimmed().isEmpty();
}

bool TalkView::canSubmitDrawing() const
{
    return DrawingWishRenderer::hasContent(m_drawingStrokes);
}

int TalkView::estimatedTextLineCount() const
{
    // The placeholder is measured when the text is empty, so the empty composer is sized to fit
    // its hint.
    const QString measured = m_text.isEmpty() ? placeholder : m_text;
    const QFont font = fieldFont();
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    int lines = 0;
    // Each paragraph wraps on its own; a trailing line feed is an empty last
    // line, as in the field.
    for (const QString &paragraph : measured.split(QLatin1Char('\n'))) {
        QTextLayout layout(paragraph, font);
        layout.setTextOption(option);
        layout.beginLayout();
        int paragraphLines = 0;
        // QTextLayout hands out lines until the paragraph is used up, and each line is wrapped at
        // the field's measuring width.
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(textInputMeasureWidth);
            ++paragraphLines;
        }
        layout.endLayout();
        // An empty paragraph lays out no lines but still takes one: "a\n" splits into "a" and "",
        // giving 2 lines.
        lines += std::max(1, paragraphLines);
        // Counting stops once the cap is reached, so long text is not laid out in full.
        if (lines >= textComposerMaxLines)
            break;
    }
    return std::clamp(lines, 1, textComposerMaxLines);
}

double TalkView::rockScale() const
{
    return m_rockScale->value();
}

int TalkView::drawnStrokeCount() const
{
    return int(DrawingWishRenderer::nonEmpty(m_drawingStrokes).size());
}

int TalkView::secondsSpent() const
{
    if (!m_composeStartedAt)
        return 0;
    // Whole seconds, rounded down (2,900 ms gives 2); a clock that went back gives 0.
    return int(std::max<qint64>(0, m_composeStartedAt->msecsTo(Clock::now()) / 1000));
}

// MARK: Layout

qreal TalkView::speechHeight() const
{
    const QFontMetricsF metrics(speechFont());
    const qsizetype lines = speech.count(QLatin1Char('\n')) + 1;
    // n lines of font height plus a gap of 4 between each pair: two lines take 2h + 4.
    return metrics.height() * lines + 4 * (lines - 1);
}

qreal TalkView::textLineHeight() const
{
    // 22 a line, or the font's own line when that is taller, so the third
    // line is never cut.
    return std::max(textComposerLineStep, std::ceil(QFontMetricsF(fieldFont()).lineSpacing()));
}

qreal TalkView::layoutTop() const
{
    // A host that offers less than the screen's own height gets it centred
    // and clipped, never squeezed (the switch would cover the composer).
    return height() < screenHeight ? (height() - screenHeight) / 2.0 : 0;
}

QRectF TalkView::rockRect() const
{
    // Centred horizontally, 12 below the top of the laid-out screen.
    return {(width() - rockSide) / 2, layoutTop() + 12, rockSide, rockSide};
}

QRectF TalkView::speechRect() const
{
    return {horizontalPadding, rockRect().bottom() + 28, width() - 2 * horizontalPadding, speechHeight()};
}

QRectF TalkView::textComposerRect() const
{
    // The text composer grows by one line step for each estimated line, up to the line cap, plus
    // the padding above and below.
    return {horizontalPadding, speechRect().bottom() + 28, width() - 2 * horizontalPadding,
            textComposerLineStep * estimatedTextLineCount() + 2 * textComposerVerticalPadding};
}

QRectF TalkView::drawingComposerRect() const
{
    // The drawing composer always has the height of a full text composer at the cap, so a mode
    // switch animates between these two heights.
    return {horizontalPadding, speechRect().bottom() + 28, width() - 2 * horizontalPadding,
            textComposerLineStep * textComposerMaxLines + 2 * textComposerVerticalPadding};
}

QRectF TalkView::composerRect() const
{
    return m_mode == InputMode::text ? textComposerRect() : drawingComposerRect();
}

QRectF TalkView::textAreaRect() const
{
    const QRectF composer = textComposerRect();
    // Lines are counted as in the composer, but each takes textLineHeight, which may be taller
    // than the line step.
    return {composer.left() + textInsetLeading, composer.top() + textComposerVerticalPadding,
            composer.width() - textInsetLeading - textInsetTrailing, textLineHeight() * estimatedTextLineCount()};
}

void TalkView::layoutParts()
{
    // Each frame widget is larger than its composer rect by frameMargin on every side; parts
    // inside are placed relative to the rect's top-left corner plus inFrame.
    const QMarginsF margins(frameMargin, frameMargin, frameMargin, frameMargin);
    const QPointF inFrame(frameMargin, frameMargin);

    // The shown composer's frame takes the animated height (the parts inside
    // keep their place and are clipped while it grows).
    const qreal shownHeight = m_composerHeight->value();
    const QRectF textComposer = textComposerRect();
    QRectF textFrame = textComposer;
    // Only the shown composer takes the animated height; the hidden one keeps its full height.
    if (m_mode == InputMode::text)
        textFrame.setHeight(shownHeight);
    m_textComposer->setGeometry(textFrame.marginsAdded(margins).toRect());
    m_field->setGeometry(textAreaRect().translated(-textComposer.topLeft() + inFrame).toRect());
    // The submit button is anchored to the bottom-right of the animated frame, so it moves as the
    // height changes.
    m_textSubmit->move(
        QPointF(textFrame.width() - submitInset - submitSide, textFrame.height() - submitInset - submitSide).toPoint());

    const QRectF drawingComposer = drawingComposerRect();
    QRectF drawingFrame = drawingComposer;
    if (m_mode == InputMode::drawing)
        drawingFrame.setHeight(shownHeight);
    m_drawingComposer->setGeometry(drawingFrame.marginsAdded(margins).toRect());
    const QRectF pad(frameMargin + textInsetLeading, frameMargin + drawingComposerVerticalPadding,
                     drawingComposer.width() - textInsetLeading - textInsetTrailing,
                     drawingComposer.height() - 2 * drawingComposerVerticalPadding);
    m_canvas->setGeometry(pad.toRect());
    // Strokes stay inside the composer's rounded frame.
    m_canvas->setClipShape(Theme::continuousRoundedRect(QRectF(QPointF(0, 0), drawingComposer.size()), composerCorner)
                               .translated(-textInsetLeading, -drawingComposerVerticalPadding));
    m_drawingSubmit->move(
        QPointF(drawingFrame.width() - submitInset - submitSide, drawingFrame.height() - submitInset - submitSide)
            .toPoint());
    m_submitKey->setGeometry(drawingComposer.toRect());
    // The key catcher covers the drawing composer but is lowered each time, so it stays beneath
    // the frames.
    m_submitKey->lower();

    // Outlines are stretched over their whole frame and raised so that they are drawn over the
    // field, canvas and button.
    for (QWidget *composer : {m_textComposer, m_drawingComposer}) {
        for (QObject *child : composer->children()) {
            if (auto *outline = dynamic_cast<ComposerOutline *>(child)) {
                outline->setGeometry(composer->rect());
                outline->raise();
            }
        }
    }

    // The row follows the laid-out screen, not the widget: with height 600 and screenHeight 800,
    // layoutTop is -100 and rowBottom is 700 - bottomRowInset.
    const qreal rowBottom = layoutTop() + std::max<qreal>(height(), screenHeight) - bottomRowInset;
    m_modeSwitch->move(QPointF(width() - horizontalPadding - switchWidth, rowBottom - switchHeight).toPoint());
    m_modeSwitch->raise();
    const QSize clearSize = m_clearButton->sizeHint();
    // Clear is centred vertically on the switch's middle.
    m_clearButton->setGeometry(QRectF(horizontalPadding, rowBottom - switchHeight / 2 - clearSize.height() / 2.0,
                                      clearSize.width(), clearSize.height())
                                   .toRect());
}

void TalkView::resizeEvent(QResizeEvent *)
{
    layoutParts();
}

void TalkView::updateComposer(bool animated)
{
    const bool drawing = m_mode == InputMode::drawing;
    m_textComposer->setVisible(!drawing);
    m_drawingComposer->setVisible(drawing);
    m_submitKey->setVisible(drawing);
    static_cast<ComposerFrame *>(m_textComposer)->showsHint = m_text.isEmpty();
    static_cast<ComposerFrame *>(m_drawingComposer)->showsHint = !canSubmitDrawing();
    m_textComposer->update();
    m_drawingComposer->update();
    m_textSubmit->setPresent(canSubmit(), animated);
    m_drawingSubmit->setPresent(canSubmitDrawing(), animated);
    // Clear appears only in drawing mode, and only once something has been drawn.
    m_clearButton->setVisible(drawing && canSubmitDrawing());
    // A new line of text resizes at once; a mode switch in flight carries on
    // to the new height.
    const qreal height = composerRect().height();
    if (!m_composerHeight->isAnimating())
        m_composerHeight->setValue(height);
    else if (m_composerHeight->target() != height)
        m_composerHeight->animateTo(height, Animation::spring(0.24, 0.8));
    layoutParts();
}

// MARK: Painting

void TalkView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);

    // The rock, hopping about its bottom centre.
    const QRectF rock = rockRect();
    // Scaling about the bottom centre keeps the rock's base in place while it hops.
    const qreal scale = m_rockScale->value();
    painter.save();
    const QPointF bottomCentre(rock.center().x(), rock.bottom());
    painter.translate(bottomCentre);
    painter.scale(scale, scale);
    painter.translate(-bottomCentre);
    RockImage{rockSide, m_state.appearance(), 0.5, false, true}.paint(painter, rock.center());
    painter.restore();

    // Its line, centred, 4 between the lines.
    painter.setFont(speechFont());
    painter.setPen(Theme::ink());
    const QFontMetricsF metrics(speechFont());
    const QRectF area = speechRect();
    qreal y = area.top();
    for (const QString &line : speech.split(QLatin1Char('\n'))) {
        // Each line gets 24 more on each side than the speech area, so a slightly wider line is
        // not cut off.
        painter.drawText(QRectF(area.left() - 24, y, area.width() + 48, metrics.height()),
                         Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, line);
        y += metrics.height() + 4;
    }
}

// MARK: Appearing

void TalkView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The flag stops a repeated show from counting as a new arrival.
    if (!m_isOnScreen)
        appear();
}

void TalkView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Only an explicit hide of this view is leaving the screen; the panel
    // window closing is not.
    if (m_isOnScreen && isHidden())
        disappear();
}

void TalkView::appear()
{
    // Marking the screen on before tracking lets disappear know whether a leave is real.
    m_isOnScreen = true;
    m_analytics.setCurrentScreen(QStringLiteral("talk"));
    // Coming back to the screen gives the composer the keyboard again, as a
    // newly made one would take it.
    if (m_mode == InputMode::drawing)
        m_submitKey->requestFocus();
    else
        m_field->requestFocus();
}

void TalkView::disappear()
{
    m_isOnScreen = false;
    // An abandon is reported only when a compose session is running, and the reset means it is
    // reported only once.
    if (!m_composeStartedAt)
        return;
    m_analytics.track(QStringLiteral("Wish Compose Abandoned"),
                      {{QStringLiteral("input_mode"), modeName(m_mode)},
                       {QStringLiteral("text_length"), WishInputField::characterCount(m_text)},
                       {QStringLiteral("stroke_count"), drawnStrokeCount()},
                       {QStringLiteral("mode_switch_count"), m_modeSwitchCount},
                       {QStringLiteral("seconds_spent"), secondsSpent()}});
    m_composeStartedAt.reset();
}

// MARK: Behaviour

void TalkView::markComposeStarted()
{
    // One start event per session; trackWishCreated and disappear clear the start time.
    if (m_composeStartedAt)
        return;
    m_composeStartedAt = Clock::now();
    m_analytics.track(QStringLiteral("Wish Compose Started"), {{QStringLiteral("input_mode"), modeName(m_mode)}});
}

void TalkView::setText(const QString &text)
{
    m_field->setText(text);
    handleTextChange(text);
}

void TalkView::handleTextChange(const QString &value)
{
    m_text = value;
    // Only non-empty text starts a session, so a cleared field does not start one.
    if (!value.isEmpty())
        markComposeStarted();
    // A syllable in composition is neither counted nor cut: only the
    // committed text is (the field has limited it already).
    const bool composing = m_field->isComposing();
    const int length = WishInputField::characterCount(composing ? m_field->committedText() : value);
    // The limit event fires once, and the flag is reset only by a successful text submit.
    if (length >= maxWishLength && !m_didHitLengthLimit) {
        m_didHitLengthLimit = true;
        m_analytics.track(QStringLiteral("Wish Length Limit Reached"), {{QStringLiteral("max_length"), maxWishLength}});
    }
    if (!composing && length > maxWishLength) {
        // The prefix is cut by the same character count that characterCount uses.
        m_text = WishInputField::characterPrefix(value, maxWishLength);
        m_field->setText(m_text);
    }
    updateComposer(true);
}

void TalkView::setDrawingStrokes(const QList<DrawingStroke> &strokes)
{
    m_drawingStrokes = strokes;
    m_canvas->setStrokes(strokes);
    handleStrokesChange();
}

void TalkView::handleStrokesChange()
{
    // Adding content starts a session; clearing it does not end one.
    if (canSubmitDrawing())
        markComposeStarted();
    updateComposer(true);
}

void TalkView::setMode(InputMode mode)
{
    if (mode == m_mode)
        return;
    // Content is checked in the mode being left, before m_mode changes.
    const bool hadContent = m_mode == InputMode::text ? canSubmit() : canSubmitDrawing();
    m_modeSwitchCount += 1;
    m_analytics.track(QStringLiteral("Wish Input Mode Switched"),
                      {{QStringLiteral("to_mode"), modeName(mode)},
                       {QStringLiteral("had_content"), hadContent},
                       {QStringLiteral("switch_count"), m_modeSwitchCount}});
    m_mode = mode;
    m_modeSwitch->setDrawing(mode == InputMode::drawing, true);
    // The animation starts before updateComposer, which sees it running with the same target and
    // leaves it alone instead of jumping to the new height.
    m_composerHeight->animateTo(composerRect().height(), Animation::spring(0.24, 0.8));
    updateComposer(false);
    // The composer just shown takes the keyboard, as a new one would.
    if (mode == InputMode::drawing)
        m_submitKey->requestFocus();
    else
        m_field->requestFocus();
}

void TalkView::clearDrawing()
{
    // Tracked before clearing, so the count is the one that was discarded.
    m_analytics.track(QStringLiteral("Wish Drawing Cleared"), {{QStringLiteral("stroke_count"), drawnStrokeCount()}});
    m_drawingStrokes.clear();
    m_canvas->setStrokes({});
    updateComposer(true);
}

void TalkView::submit(const QString &text, const QString &method)
{
    // The trimmed text is used only for the empty check and the length; the store gets the text as
    // typed.
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return;
    const std::optional<Wish> wish = m_state.addWish(text); // the store trims
    // If the store refuses the wish, the field keeps its text.
    if (!wish)
        return;
    trackWishCreated(QStringLiteral("text"), method, *wish,
                     {{QStringLiteral("text_length"), WishInputField::characterCount(trimmed)},
                      {QStringLiteral("hit_length_limit"), m_didHitLengthLimit}});
    m_field->clear();
    m_text.clear();
    m_didHitLengthLimit = false;
    updateComposer(true);
    completeSubmit(*wish);
}

void TalkView::submitDrawing(const QString &method)
{
    // Only non-empty strokes are stored and counted.
    const QList<DrawingStroke> strokes = DrawingWishRenderer::nonEmpty(m_drawingStrokes);
    if (!canSubmitDrawing())
        return;
    const std::optional<Wish> wish = m_state.addDrawingWish(strokes);
    if (!wish)
        return;
    qsizetype points = 0;
    for (const DrawingStroke &stroke : strokes)
        points += stroke.points.size();
    trackWishCreated(
        QStringLiteral("drawing"), method, *wish,
        {{QStringLiteral("stroke_count"), int(strokes.size())}, {QStringLiteral("point_count"), int(points)}});
    m_drawingStrokes.clear();
    m_canvas->setStrokes({});
    updateComposer(true);
    completeSubmit(*wish);
}

void TalkView::trackWishCreated(const QString &mode, const QString &method, const Wish &, const QJsonObject &extra)
{
    QJsonObject properties = m_state.analyticsRockProperties();
    // Read after addWish, so the total includes the new wish, and a total of 1 means the first
    // wish ever.
    const int total = int(m_state.wishes().size());
    const int thisWeek = m_state.thisWeekWishCount();
    properties.insert(QStringLiteral("input_mode"), mode);
    properties.insert(QStringLiteral("submit_method"), method);
    properties.insert(QStringLiteral("mode_switch_count"), m_modeSwitchCount);
    properties.insert(QStringLiteral("total_wish_count"), total);
    properties.insert(QStringLiteral("this_week_wish_count"), thisWeek);
    properties.insert(QStringLiteral("is_first_wish"), total == 1);
    properties.insert(QStringLiteral("is_first_wish_this_week"), thisWeek == 1);
    if (m_composeStartedAt)
        properties.insert(QStringLiteral("seconds_spent"), secondsSpent());
    for (auto it = extra.begin(); it != extra.end(); ++it)
        properties.insert(it.key(), it.value());
    m_analytics.track(QStringLiteral("Wish Created"), properties);
    // Adds 1 to the profile's total_wishes counter.
    m_analytics.engage(QStringLiteral("$add"), {{QStringLiteral("total_wishes"), 1}});
    // Submitting ends the session, so the next edit starts a new one with a fresh switch count.
    m_composeStartedAt.reset();
    m_modeSwitchCount = 0;
    m_state.syncAnalyticsProfile();
}

void TalkView::setBounce(bool bounce)
{
    m_bounce = bounce;
    // Scales the rock up to 1.1 or back down to 1.0; each step repaints the rock's area.
    m_rockScale->animateTo(bounce ? 1.1 : 1.0, Animation::spring(0.28, 0.45));
}

void TalkView::setCompletionHost(QObject *host, std::function<void(const Wish &)> completion)
{
    m_completionHost = host;
    m_completion = std::move(completion);
}

void TalkView::completeSubmit(const Wish &wish)
{
    setBounce(true);
    // The timer's context is this view, so the bounce-back is dropped if the view is destroyed
    // first.
    QTimer::singleShot(220, this, [this] { setBounce(false); });
    // A quicker second submit supersedes the first: the host hears of the
    // latest wish. The timer lives on the host, so leaving the screen within
    // the 0.30 s does not lose it.
    delete m_pendingCompletion;
    // Without a host, the timer lives on this view and dies with it.
    QObject *host = m_completionHost ? m_completionHost.data() : this;
    std::function<void(const Wish &)> completion = m_completion;
    if (!completion) {
        // The default completion emits submitted; the QPointer guards against a timer on the host
        // outliving this view.
        completion = [self = QPointer<TalkView>(this)](const Wish &added) {
            if (self)
                Q_EMIT self->submitted(added);
        };
    }
    auto *timer = new QTimer(host);
    timer->setSingleShot(true);
    // The wish is captured by value, and the timer deletes itself after firing, once only.
    connect(timer, &QTimer::timeout, host, [timer, completion, wish] {
        timer->deleteLater();
        completion(wish);
    });
    timer->start(300);
    m_pendingCompletion = timer;
}
