/*
 * Implements the talk screen along with its helper widgets: composer frame and outline, a
 * chrome-less text button, the two-way mode switch with its accessibility, and the submit button.
 * TalkView holds the authoritative text and strokes. The field's textChanged and the canvas's
 * strokesChanged feed handleTextChange() and handleStrokesChange(), which start the compose
 * attempt, enforce the length limit and call updateComposer(). updateComposer() shows the current
 * mode's composer, hint, submit and clear buttons and lays everything out again. A submit adds the
 * wish to AppState, records analytics, empties the composer, hops the rock and emits submitted()
 * 0.3 s later.
 */
#include "TalkView.h"

#include "Analytics.h"
#include "AppState.h"
#include "Clock.h"
#include "Render/Animation.h"
#include "Render/RockView.h"
#include "Render/Theme.h"
#include "Views/DrawingWishView.h"
#include "Views/WishInputField.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetricsF>
#include <QJsonObject>
#include <QMouseEvent>
#include <QPainter>
#include <QTextLayout>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

// Composer frames and buttons are drawn this far inside their widgets, so the
// outline, centred on the frame's edge, and a spring's overshoot are not cut.
constexpr qreal frameMargin = 2;
constexpr qreal submitSide = 28;
constexpr qreal submitInset = 8;
constexpr qreal textInsetLeading = 14;
constexpr qreal textInsetTrailing = 48;
constexpr qreal outlineWidth = 1.5;
constexpr qreal switchWidth = 88;
constexpr qreal switchHeight = 40;
constexpr qreal bottomRowInset = 8;

// Linear blend per channel with t clamped to 0…1. The result is opaque; for example, t = 0.5 from
// black to white gives mid grey.
QColor mix(const QColor &from, const QColor &to, double t)
{
    t = std::clamp(t, 0.0, 1.0);
    return QColor::fromRgbF(float(from.redF() + (to.redF() - from.redF()) * t),
                            float(from.greenF() + (to.greenF() - from.greenF()) * t),
                            float(from.blueF() + (to.blueF() - from.blueF()) * t));
}

QFont fieldFont()
{
    return Theme::font(15, QFont::Normal);
}

QFont speechFont()
{
    return Theme::font(16, QFont::DemiBold);
}

// The composer's frame: the paper background and the hint, behind the
// field or the pad.
class ComposerFrame : public QWidget {
public:
    explicit ComposerFrame(QWidget *parent)
        : QWidget(parent)
    {
        // The frame paints its own rounded background, so no system fill is drawn behind the
        // corners.
        setAttribute(Qt::WA_NoSystemBackground);
    }

    QRectF frameRect() const { return QRectF(rect()).adjusted(frameMargin, frameMargin, -frameMargin, -frameMargin); }

    QString hint;
    bool showsHint = true;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        const QRectF frame = frameRect();
        Theme::paintSketchBackground(painter, frame, TalkView::composerCorner, Theme::paper());
        if (showsHint) {
            painter.setFont(Theme::placeholder());
            painter.setPen(Theme::inkSoft());
            // Same leading inset and top padding as textAreaRect(), so the hint sits where the
            // first typed line starts.
            painter.drawText(QRectF(frame.left() + textInsetLeading, frame.top() + TalkView::textComposerVerticalPadding,
                                    frame.width() - textInsetLeading, frame.height()),
                             Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, hint);
        }
    }
};

// The composer's outline, over everything inside it.
class ComposerOutline : public QWidget {
public:
    explicit ComposerOutline(QWidget *parent)
        : QWidget(parent)
    {
        // Clicks pass through to the field, the pad and the submit button under the outline.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        Theme::paintSketchOutline(painter,
                                  QRectF(rect()).adjusted(frameMargin, frameMargin, -frameMargin, -frameMargin),
                                  TalkView::composerCorner, outlineWidth);
    }
};

// A text button without chrome ("지우기").
class PlainTextButton : public QAbstractButton {
public:
    PlainTextButton(const QString &title, const QFont &font, const QColor &colour, QWidget *parent)
        : QAbstractButton(parent)
        , m_colour(colour)
    {
        setText(title);
        setFont(font);
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
    }

    QSize sizeHint() const override
    {
        const QFontMetricsF metrics(font());
        // Text size plus 2 on each side, rounded up.
        return QSizeF(std::ceil(metrics.horizontalAdvance(text())) + 4, std::ceil(metrics.height()) + 4).toSize();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setPen(m_colour);
        painter.setFont(font());
        painter.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    QColor m_colour;
};

// Exposes the mode switch as a button named "입력 방식" whose value is the current mode's label.
class ModeSwitchAccessible : public QAccessibleWidget {
public:
    explicit ModeSwitchAccessible(QWidget *widget)
        : QAccessibleWidget(widget, QAccessible::Button, QStringLiteral("입력 방식"))
    {
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return static_cast<TalkModeSwitch *>(widget())->valueText();
        if (t == QAccessible::Name)
            return QStringLiteral("입력 방식");
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface *modeSwitchAccessibleFactory(const QString &key, QObject *object)
{
    // Only objects reporting the class key "TalkModeSwitch" get this interface; for every other
    // object it returns null, leaving the default.
    if (key == QLatin1String("TalkModeSwitch") && object && object->isWidgetType())
        return new ModeSwitchAccessible(static_cast<QWidget *>(object));
    return nullptr;
}

} // namespace

// MARK: WishSubmitButton

WishSubmitButton::WishSubmitButton(QWidget *parent)
    : QAbstractButton(parent)
    , m_presence(new AnimatedValue(0, this))
{
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(QStringLiteral("속닥이기"));
    setCursor(Qt::PointingHandCursor);
    setFixedSize(int(submitSide + 2 * frameMargin), int(submitSide + 2 * frameMargin));
    setVisible(false);
    connect(m_presence, &AnimatedValue::valueChanged, this, qOverload<>(&QWidget::update));
    connect(m_presence, &AnimatedValue::finished, this, [this] {
        if (!m_isPresent)
            hide();
    });
}

double WishSubmitButton::presence() const
{
    return m_presence->value();
}

void WishSubmitButton::setPresent(bool present, bool animated)
{
    if (present == m_isPresent && (animated || m_presence->value() == (present ? 1 : 0)))
        return;
    m_isPresent = present;
    if (present)
        show();
    if (!animated) {
        m_presence->setValue(present ? 1 : 0);
        setVisible(present);
        return;
    }
    m_presence->animateTo(present ? 1 : 0, Animation::spring(0.3, 0.72));
}

bool WishSubmitButton::hitButton(const QPoint &pos) const
{
    return m_isPresent && QRectF(frameMargin, frameMargin, submitSide, submitSide).contains(pos);
}

void WishSubmitButton::paintEvent(QPaintEvent *)
{
    const double v = m_presence->value();
    const double opacity = std::clamp(v, 0.0, 1.0);
    if (opacity <= 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(opacity);
    const QPointF centre = QRectF(rect()).center();
    const qreal scale = std::max(0.0, 0.6 + 0.4 * v);
    painter.translate(centre);
    painter.scale(scale, scale);
    const QRectF frame(-submitSide / 2, -submitSide / 2, submitSide, submitSide);
    Theme::paintSketch(painter, frame, 14, Theme::ink(), outlineWidth);
    // "arrow.up", bold, about 13 pt.
    QPen pen(Theme::paper(), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.drawLine(QPointF(0, 5.5), QPointF(0, -5.5));
    const QPointF head[] = {{-4.8, -0.8}, {0, -5.6}, {4.8, -0.8}};
    painter.drawPolyline(head, 3);
}

// MARK: TalkModeSwitch

TalkModeSwitch::TalkModeSwitch(QWidget *parent)
    : QWidget(parent)
    , m_knob(new AnimatedValue(0, this))
{
    // The local static installs the factory once per process, however many switches are made.
    static const bool installed = [] {
        QAccessible::installFactory(modeSwitchAccessibleFactory);
        return true;
    }();
    Q_UNUSED(installed);
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(QStringLiteral("입력 방식"));
    setFixedSize(int(switchWidth), int(switchHeight));
    setCursor(Qt::PointingHandCursor);
    connect(m_knob, &AnimatedValue::valueChanged, this, qOverload<>(&QWidget::update));
}

double TalkModeSwitch::knobPosition() const
{
    return m_knob->value();
}

QString TalkModeSwitch::valueText() const
{
    return m_isDrawing ? QStringLiteral("그림") : QStringLiteral("글");
}

void TalkModeSwitch::setDrawing(bool drawing, bool animated)
{
    // Computed before the assignment so that assistive tools are told only of real changes.
    const bool changed = drawing != m_isDrawing;
    m_isDrawing = drawing;
    if (animated)
        m_knob->animateTo(drawing ? 1 : 0, Animation::spring(0.24, 0.8));
    else
        m_knob->setValue(drawing ? 1 : 0);
    if (changed && QAccessible::isActive()) {
        QAccessibleValueChangeEvent event(this, valueText());
        QAccessible::updateAccessibility(&event);
    }
}

void TalkModeSwitch::mousePressEvent(QMouseEvent *event)
{
    // Accepting the left press makes the matching release come to this widget.
    event->setAccepted(event->button() == Qt::LeftButton);
}

void TalkModeSwitch::mouseReleaseEvent(QMouseEvent *event)
{
    // A release outside the widget cancels the press.
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
        return;
    // The right half (x ≥ 44) asks for drawing, the left half for writing; setMode() ignores the
    // current mode.
    Q_EMIT modeRequested(event->position().x() >= switchWidth / 2);
}

void TalkModeSwitch::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    // The track: inset 7 above and below, its outline kept inside the widget.
    const QRectF track(0.6, 7, switchWidth - 1.2, switchHeight - 14);
    const QPainterPath trackPath = Theme::continuousRoundedRect(track, 13);
    painter.fillPath(trackPath, Theme::paper());
    QPen trackPen(Theme::inkSoft(), 1.2);
    trackPen.setMiterLimit(10);
    painter.strokePath(trackPath, trackPen);

    const double p = m_knob->value();
    // The knob is one half of the track less 2 at each end, and slides from x 2 (p = 0) to 44 (p =
    // 1).
    const qreal labelWidth = (switchWidth - 4) / 2; // 42
    const QRectF knob(2 + p * labelWidth, (switchHeight - 22) / 2, labelWidth, 22);
    painter.fillPath(Theme::continuousRoundedRect(knob, 11), Theme::ink());

    painter.setFont(Theme::font(11, QFont::Medium));
    // The labels swap colour as the knob passes. At p = 0, "글" is paper on the ink knob and "그림"
    // is ink; at p = 1 it is the reverse.
    painter.setPen(mix(Theme::paper(), Theme::ink(), p));
    painter.drawText(QRectF(2, 0, labelWidth, switchHeight), Qt::AlignCenter, QStringLiteral("글"));
    painter.setPen(mix(Theme::ink(), Theme::paper(), p));
    painter.drawText(QRectF(2 + labelWidth, 0, labelWidth, switchHeight), Qt::AlignCenter, QStringLiteral("그림"));
}

// MARK: TalkView

TalkView::InputMode TalkView::initialMode()
{
    return qgetenv("TUMBOLT_TALK") == "drawing" ? InputMode::drawing : InputMode::text;
}

QString TalkView::modeName(InputMode mode)
{
    return mode == InputMode::drawing ? QStringLiteral("drawing") : QStringLiteral("text");
}

TalkView::TalkView(AppState &state, Analytics &analytics, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_analytics(analytics)
    , m_mode(initialMode())
    , m_rockScale(new AnimatedValue(1, this))
{
    // Behind the drawing composer: Return submits the drawing.
    m_submitKey = new DrawingSubmitKey(this);
    // Return on the drawing composer submits the drawing as "return_key".
    connect(m_submitKey, &DrawingSubmitKey::returnPressed, this,
            [this] { submitDrawing(QStringLiteral("return_key")); });

    auto *textFrame = new ComposerFrame(this);
    textFrame->hint = placeholder;
    m_textComposer = textFrame;
    m_field = new WishInputField(maxWishLength, textComposerMaxLines, m_textComposer);
    connect(m_field, &WishInputField::textChanged, this, &TalkView::handleTextChange);
    connect(m_field, &WishInputField::submitted, this,
            [this](const QString &text) { submit(text, QStringLiteral("return_key")); });
    m_textSubmit = new WishSubmitButton(m_textComposer);
    // Submits the view's own copy of the text, which matches what the field last reported.
    connect(m_textSubmit, &QAbstractButton::clicked, this, [this] { submit(m_text, QStringLiteral("button")); });
    // Created after the field and the button so it is on top; layoutParts() raises it again
    // anyway.
    new ComposerOutline(m_textComposer);

    auto *drawingFrame = new ComposerFrame(this);
    drawingFrame->hint = drawingPlaceholder;
    m_drawingComposer = drawingFrame;
    m_canvas = new DrawingWishCanvas(m_drawingComposer);
    connect(m_canvas, &DrawingWishCanvas::strokesChanged, this, [this](const QList<DrawingStroke> &strokes) {
        // Stored first because handleStrokesChange() reads m_drawingStrokes.
        m_drawingStrokes = strokes;
        handleStrokesChange();
    });
    m_drawingSubmit = new WishSubmitButton(m_drawingComposer);
    connect(m_drawingSubmit, &QAbstractButton::clicked, this, [this] { submitDrawing(QStringLiteral("button")); });
    new ComposerOutline(m_drawingComposer);

    m_clearButton = new PlainTextButton(QStringLiteral("지우기"), Theme::font(10, QFont::Medium), Theme::inkSoft(), this);
    connect(m_clearButton, &QAbstractButton::clicked, this, &TalkView::clearDrawing);

    m_modeSwitch = new TalkModeSwitch(this);
    // Placed without animation so the knob starts at the first mode.
    m_modeSwitch->setDrawing(m_mode == InputMode::drawing, false);
    connect(m_modeSwitch, &TalkModeSwitch::modeRequested, this,
            [this](bool drawing) { setMode(drawing ? InputMode::drawing : InputMode::text); });

    // The hop scales about the bottom centre up to 1.1, growing 12.8 up and 6.4 to each side of
    // the 128 rock. A 16 margin covers that, with 1 below for rounding.
    connect(m_rockScale, &AnimatedValue::valueChanged, this, [this] { update(rockRect().adjusted(-16, -16, 16, 1).toAlignedRect()); });
    for (auto changed : {&AppState::selectedCharacterChanged, &AppState::customRockShapeChanged,
                         &AppState::usesCustomRockChanged, &AppState::rockColorChanged,
                         &AppState::rockExpressionChanged})
        connect(&m_state, changed, this, qOverload<>(&QWidget::update));

    // First visibility and buttons are set without animation, then laid out.
    updateComposer(false);
    layoutParts();
}

TalkView::~TalkView()
{
    // Deleting the view while on screen ends an unfinished attempt as abandoned.
    if (m_isOnScreen)
        disappear();
}

// MARK: Derived values

bool TalkView::canSubmit() const
{
    return !m_text.trimmed().isEmpty();
}

bool TalkView::canSubmitDrawing() const
{
    return DrawingWishRenderer::hasContent(m_drawingStrokes);
}

int TalkView::estimatedTextLineCount() const
{
    // An empty text is measured as the placeholder, so the composer is sized to fit the hint.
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
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(textInputMeasureWidth);
            ++paragraphLines;
        }
        layout.endLayout();
        // An empty paragraph counts as one line. Example: "a\n" splits into "a" and "", which
        // gives 2.
        lines += std::max(1, paragraphLines);
        // Anything past the maximum would be clamped anyway, so measuring stops there.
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
    // Whole seconds, truncated; a clock that runs backwards gives 0 rather than a negative value.
    return int(std::max<qint64>(0, m_composeStartedAt->msecsTo(Clock::now()) / 1000));
}

// MARK: Layout

qreal TalkView::speechHeight() const
{
    const QFontMetricsF metrics(speechFont());
    const qsizetype lines = speech.count(QLatin1Char('\n')) + 1;
    // One font height per line plus 4 between lines; the two-line speech is 2 × height + 4.
    return metrics.height() * lines + 4 * (lines - 1);
}

qreal TalkView::textLineHeight() const
{
    // 22 a line, or the font's own line when that is taller, so the third
    // line is never cut.
    return std::max(textComposerLineStep, std::ceil(QFontMetricsF(fieldFont()).lineSpacing()));
}

QRectF TalkView::rockRect() const
{
    return {(width() - rockSide) / 2, 12, rockSide, rockSide};
}

QRectF TalkView::speechRect() const
{
    return {horizontalPadding, rockRect().bottom() + 28, width() - 2 * horizontalPadding, speechHeight()};
}

QRectF TalkView::textComposerRect() const
{
    // 22 per estimated line plus the padding above and below, so it grows from one to three lines
    // as the text wraps.
    return {horizontalPadding, speechRect().bottom() + 28, width() - 2 * horizontalPadding,
            textComposerLineStep * estimatedTextLineCount() + 2 * textComposerVerticalPadding};
}

QRectF TalkView::drawingComposerRect() const
{
    // Always as tall as a full three-line text composer, so switching modes at full height does
    // not change the height.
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
    // The trailing inset keeps typed text clear of the submit button in the bottom-right corner.
    return {composer.left() + textInsetLeading, composer.top() + textComposerVerticalPadding,
            composer.width() - textInsetLeading - textInsetTrailing, textLineHeight() * estimatedTextLineCount()};
}

void TalkView::layoutParts()
{
    const QMarginsF margins(frameMargin, frameMargin, frameMargin, frameMargin);
    const QPointF inFrame(frameMargin, frameMargin);

    const QRectF textComposer = textComposerRect();
    // Each composer widget extends frameMargin past its rectangle so the centred outline is not
    // cut. Its children are therefore placed with the inFrame offset.
    m_textComposer->setGeometry(textComposer.marginsAdded(margins).toRect());
    // Moved into the composer's own coordinates.
    m_field->setGeometry(textAreaRect().translated(-textComposer.topLeft() + inFrame).toRect());
    // The composer's margin and the button's own margin cancel out, so the drawn 28 square ends 8
    // from the frame's right and bottom edges.
    m_textSubmit->move(QPointF(textComposer.width() - submitInset - submitSide,
                               textComposer.height() - submitInset - submitSide)
                           .toPoint());

    const QRectF drawingComposer = drawingComposerRect();
    m_drawingComposer->setGeometry(drawingComposer.marginsAdded(margins).toRect());
    const QRectF pad(frameMargin + textInsetLeading, frameMargin + drawingComposerVerticalPadding,
                     drawingComposer.width() - textInsetLeading - textInsetTrailing,
                     drawingComposer.height() - 2 * drawingComposerVerticalPadding);
    m_canvas->setGeometry(pad.toRect());
    // Strokes stay inside the composer's rounded frame.
    m_canvas->setClipShape(Theme::continuousRoundedRect(QRectF(QPointF(0, 0), drawingComposer.size()), composerCorner)
                               .translated(-textInsetLeading, -drawingComposerVerticalPadding));
    m_drawingSubmit->move(QPointF(drawingComposer.width() - submitInset - submitSide,
                                  drawingComposer.height() - submitInset - submitSide)
                              .toPoint());
    // The key covers the drawing composer but sits under it, taking the keyboard without getting
    // in the way of clicks on the pad.
    m_submitKey->setGeometry(drawingComposer.toRect());
    m_submitKey->lower();

    // Every outline is fitted to its composer and raised above the field, the pad and the button.
    for (QWidget *composer : {m_textComposer, m_drawingComposer}) {
        for (QObject *child : composer->children()) {
            if (auto *outline = dynamic_cast<ComposerOutline *>(child)) {
                outline->setGeometry(composer->rect());
                outline->raise();
            }
        }
    }

    // The bottom row sits 8 above the view's bottom. The switch is right-aligned, and the clear
    // button is left-aligned and centred on the switch's height.
    const qreal rowBottom = height() - bottomRowInset;
    m_modeSwitch->move(QPointF(width() - horizontalPadding - switchWidth, rowBottom - switchHeight).toPoint());
    m_modeSwitch->raise();
    const QSize clearSize = m_clearButton->sizeHint();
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
    // The text hint shows only for an empty text, even a blank one. The drawing hint stays until
    // some stroke has a point.
    static_cast<ComposerFrame *>(m_textComposer)->showsHint = m_text.isEmpty();
    static_cast<ComposerFrame *>(m_drawingComposer)->showsHint = !canSubmitDrawing();
    m_textComposer->update();
    m_drawingComposer->update();
    m_textSubmit->setPresent(canSubmit(), animated);
    m_drawingSubmit->setPresent(canSubmitDrawing(), animated);
    // "지우기" appears only in drawing mode and only when there is something to clear.
    m_clearButton->setVisible(drawing && canSubmitDrawing());
    // The text composer's height follows the line estimate, so every change lays the view out
    // again.
    layoutParts();
}

// MARK: Painting

void TalkView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);

    // The rock, hopping about its bottom centre.
    const QRectF rock = rockRect();
    const qreal scale = m_rockScale->value();
    painter.save();
    // Scaling about the bottom centre makes the rock hop upward while staying on its base.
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
        // Each line is drawn 24 wider on both sides than the speech area, so a long line is
        // centred rather than cut at the padding.
        painter.drawText(QRectF(area.left() - 24, y, area.width() + 48, metrics.height()),
                         Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, line);
        y += metrics.height() + 4;
    }
}

// MARK: Appearing

void TalkView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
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
    // Without a started attempt there is nothing to record.
    if (!m_composeStartedAt)
        return;
    m_analytics.track(QStringLiteral("Wish Compose Abandoned"),
                      {{QStringLiteral("input_mode"), modeName(m_mode)},
                       {QStringLiteral("text_length"), WishInputField::characterCount(m_text)},
                       {QStringLiteral("stroke_count"), drawnStrokeCount()},
                       {QStringLiteral("mode_switch_count"), m_modeSwitchCount},
                       {QStringLiteral("seconds_spent"), secondsSpent()}});
    // Only the start time is cleared; the text, strokes, switch count and limit flag stay.
    m_composeStartedAt.reset();
}

// MARK: Behaviour

void TalkView::markComposeStarted()
{
    // The start is recorded once per attempt, until a submit or an abandonment resets it.
    if (m_composeStartedAt)
        return;
    m_composeStartedAt = Clock::now();
    m_analytics.track(QStringLiteral("Wish Compose Started"), {{QStringLiteral("input_mode"), modeName(m_mode)}});
}

void TalkView::setText(const QString &text)
{
    m_field->setText(text);
    // Runs the same path as a typed change, so the limit and the composer update apply.
    handleTextChange(text);
}

void TalkView::handleTextChange(const QString &value)
{
    m_text = value;
    // An empty text does not start an attempt; a blank one does.
    if (!value.isEmpty())
        markComposeStarted();
    // A syllable in composition is neither counted nor cut: the field hands
    // over the committed text again once it is done.
    if (!m_field->isComposing()) {
        const int length = WishInputField::characterCount(value);
        // The flag rises when the text reaches exactly 50, not only above it, and is recorded once
        // until the next text submit resets it.
        if (length >= maxWishLength && !m_didHitLengthLimit) {
            m_didHitLengthLimit = true;
            m_analytics.track(QStringLiteral("Wish Length Limit Reached"),
                              {{QStringLiteral("max_length"), maxWishLength}});
        }
        if (length > maxWishLength) {
            // The view's own backstop: a text over 50 is cut to its first 50 characters and given
            // back to the field.
            m_text = WishInputField::characterPrefix(value, maxWishLength);
            m_field->setText(m_text);
        }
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
    if (canSubmitDrawing())
        markComposeStarted();
    updateComposer(true);
}

void TalkView::setMode(InputMode mode)
{
    if (mode == m_mode)
        return;
    // Whether the mode being left had something in it.
    const bool hadContent = m_mode == InputMode::text ? canSubmit() : canSubmitDrawing();
    m_modeSwitchCount += 1;
    m_analytics.track(QStringLiteral("Wish Input Mode Switched"),
                      {{QStringLiteral("to_mode"), modeName(mode)},
                       {QStringLiteral("had_content"), hadContent},
                       {QStringLiteral("switch_count"), m_modeSwitchCount}});
    m_mode = mode;
    m_modeSwitch->setDrawing(mode == InputMode::drawing, true);
    // The composers switch at once while the knob slides.
    updateComposer(false);
    // The composer just shown takes the keyboard, as a new one would.
    if (mode == InputMode::drawing)
        m_submitKey->requestFocus();
    else
        m_field->requestFocus();
}

void TalkView::clearDrawing()
{
    // The count is taken before clearing, and the event is recorded even when the pad is empty.
    m_analytics.track(QStringLiteral("Wish Drawing Cleared"), {{QStringLiteral("stroke_count"), drawnStrokeCount()}});
    m_drawingStrokes.clear();
    m_canvas->setStrokes({});
    updateComposer(true);
}

void TalkView::submit(const QString &text, const QString &method)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return;
    const std::optional<Wish> wish = m_state.addWish(text); // the store trims
    if (!wish)
        return;
    // The length recorded is of the trimmed text, in user-perceived characters.
    trackWishCreated(QStringLiteral("text"), method, *wish,
                     {{QStringLiteral("text_length"), WishInputField::characterCount(trimmed)},
                      {QStringLiteral("hit_length_limit"), m_didHitLengthLimit}});
    // The field emits nothing on setText(), so the view's copy is cleared directly as well.
    m_field->setText(QString());
    m_text.clear();
    // Each wish gets its own limit flag.
    m_didHitLengthLimit = false;
    updateComposer(true);
    completeSubmit(*wish);
}

void TalkView::submitDrawing(const QString &method)
{
    // Strokes without points are left out of the wish and of the counts.
    const QList<DrawingStroke> strokes = DrawingWishRenderer::nonEmpty(m_drawingStrokes);
    if (!canSubmitDrawing())
        return;
    const std::optional<Wish> wish = m_state.addDrawingWish(strokes);
    if (!wish)
        return;
    qsizetype points = 0;
    for (const DrawingStroke &stroke : strokes)
        points += stroke.points.size();
    trackWishCreated(QStringLiteral("drawing"), method, *wish,
                     {{QStringLiteral("stroke_count"), int(strokes.size())},
                      {QStringLiteral("point_count"), int(points)}});
    m_drawingStrokes.clear();
    m_canvas->setStrokes({});
    updateComposer(true);
    completeSubmit(*wish);
}

void TalkView::trackWishCreated(const QString &mode, const QString &method, const Wish &, const QJsonObject &extra)
{
    QJsonObject properties = m_state.analyticsRockProperties();
    // Read after the wish was added, so a total of 1 marks the first wish.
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
    // Mode-specific properties are added last and override any key of the same name.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        properties.insert(it.key(), it.value());
    m_analytics.track(QStringLiteral("Wish Created"), properties);
    m_analytics.engage(QStringLiteral("$add"), {{QStringLiteral("total_wishes"), 1}});
    // The attempt ends with the wish, and the next input starts a new one with a switch count of
    // 0.
    m_composeStartedAt.reset();
    m_modeSwitchCount = 0;
    m_state.syncAnalyticsProfile();
}

void TalkView::setBounce(bool bounce)
{
    m_bounce = bounce;
    // Up to 1.1 on a bouncy spring, then back to 1.0.
    m_rockScale->animateTo(bounce ? 1.1 : 1.0, Animation::spring(0.28, 0.45));
}

void TalkView::completeSubmit(const Wish &wish)
{
    setBounce(true);
    // The rock returns after 220 ms. The wish is copied into the 300 ms timer, and both timers
    // belong to the view, so they do not fire once it is deleted.
    QTimer::singleShot(220, this, [this] { setBounce(false); });
    QTimer::singleShot(300, this, [this, wish] { Q_EMIT submitted(wish); });
}
