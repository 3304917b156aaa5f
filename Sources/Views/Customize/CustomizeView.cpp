/*
 * Shows two pages over one background: a picker for stock or drawn rock, colour and expression,
 * and a redraw flow around an OutlineStep pad. User choices are only written to AppState. The view
 * reacts to AppState's change signals to animate the cards, refresh the menus and track analytics,
 * so a change made elsewhere updates it the same way. The two pages are plain child widgets whose
 * paint events this view takes over through an event filter. changeMode cross-fades them with
 * opacity effects driven by m_modeFade, and the redraw actions clear the pad's draft and hint
 * around the switch.
 */
#include "Views/Customize/CustomizeView.h"

#include "Analytics.h"
#include "AppState.h"
#include "Clock.h"
#include "Render/Animation.h"
#include "Render/RockView.h"
#include "Render/Theme.h"
#include "Views/Controls/OutlineStep.h"
#include "Views/Controls/PaintedButton.h"
#include "Views/Controls/RockDrawingCanvas.h"
#include "Views/Controls/SketchMenu.h"

#include <QAbstractButton>
#include <QEvent>
#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

// Picker layout, in points.
constexpr qreal sidePadding = 24;
constexpr qreal pickerTop = 12;
constexpr qreal sectionToCards = 8;
constexpr qreal cardSpacing = 8;
constexpr qreal cardHeight = 150;
constexpr qreal cardCorner = 18;
constexpr qreal cardPadding = 10;
constexpr qreal cardLabelHeight = 16;
constexpr qreal cardLabelGap = 4;
constexpr qreal partSpacing = 10;
constexpr qreal buttonToMenus = 22;
constexpr qreal menuWidth = 124;
constexpr qreal menuHeight = 34;
constexpr qreal swatchSide = 14;
constexpr qreal swatchGap = 6;
// Redraw flow.
constexpr qreal redrawTop = 12;
constexpr qreal topRowHeight = 24;
constexpr qreal chevronWidth = 10;
constexpr qreal chevronGap = 6;
constexpr qreal topRowToTitle = 12;
constexpr qreal titleHeight = 30;
constexpr qreal titleToPad = 16;
constexpr qreal draftRowHeight = 48;

const QString sectionTitle = QStringLiteral("내 돌");
const QString stockLabel = QStringLiteral("기본 돌");
const QString drawnLabel = QStringLiteral("내가 그린 돌");
const QString redrawLabel = OutlineStep::discardLabel;
const QString firstDrawLabel = QStringLiteral("내 돌 그리기");
const QString colorRowTitle = QStringLiteral("색");
const QString expressionRowTitle = QStringLiteral("표정");
const QString cancelLabel = QStringLiteral("그만두기");
const QString drawTitle = QStringLiteral("돌 모양을 그려줘");
const QString draftTitle = QStringLiteral("오. 너 닮은 돌.");

const Animation modeAnimation = Animation::spring(0.32, 0.82);
const Animation selectionAnimation = Animation::spring(0.3, 0.78);

QFont cancelFont()
{
    return Theme::font(14, QFont::Bold);
}

QFont menuFieldFont()
{
    return Theme::font(13, QFont::Normal);
}

// Keeps opacities and mixes in [0, 1] whatever value the animations report.
qreal unitClamped(double value)
{
    return std::clamp(value, 0.0, 1.0);
}

QString rockType(bool custom)
{
    return custom ? QStringLiteral("custom") : QStringLiteral("default");
}

// Whole seconds since `start`, truncated toward zero.
qint64 secondsSince(const QDateTime &start)
{
    // E.g. 2999 ms gives 2; a start 1500 ms ahead of now gives −1.
    return start.msecsTo(Clock::now()) / 1000;
}

// Linear RGB blend with amount clamped: 0 gives from, 1 gives to, 0.5 the midpoint; alpha is not
// carried over, so the result is opaque.
QColor mixed(const QColor &from, const QColor &to, qreal amount)
{
    const qreal t = std::clamp(amount, 0.0, 1.0);
    return QColor::fromRgbF(from.redF() + (to.redF() - from.redF()) * t,
                            from.greenF() + (to.greenF() - from.greenF()) * t,
                            from.blueF() + (to.blueF() - from.blueF()) * t);
}

// Reuses the widget's opacity effect when it has one, so repeated mode changes do not stack
// effects; a new one is owned by the widget.
QGraphicsOpacityEffect *fadeEffect(QWidget *widget)
{
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(widget->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(widget);
        widget->setGraphicsEffect(effect);
    }
    return effect;
}

void paintSecondary(QPainter &painter, const QAbstractButton &button, qreal opacity = 1)
{
    painter.setOpacity(opacity);
    // Inset by half the outline so the widget's edge does not cut it.
    Theme::paintSecondaryButton(painter, QRectF(button.rect()).adjusted(0.6, 0.6, -0.6, -0.6), button.text());
}

} // namespace

QString CustomizeView::title(RockColor color)
{
    switch (color) {
    case RockColor::original: return QStringLiteral("안정 · 균형");
    case RockColor::black: return QStringLiteral("강인함 · 보호");
    case RockColor::red: return QStringLiteral("열정 · 사랑");
    case RockColor::orange: return QStringLiteral("용기 · 긍정");
    case RockColor::yellow: return QStringLiteral("행운 · 재물");
    case RockColor::green: return QStringLiteral("건강 · 성장");
    case RockColor::blue: return QStringLiteral("꿈 · 신뢰");
    case RockColor::pink: return QStringLiteral("인연 · 행복");
    }
    // Reached only for a value outside the listed cases.
    return {};
}

QString CustomizeView::title(RockExpression expression)
{
    switch (expression) {
    case RockExpression::none: return QStringLiteral("😶  무표정");
    case RockExpression::smile: return QStringLiteral("🙂  웃음");
    case RockExpression::scary:
        // Face with spiral eyes: U+1F635 U+200D U+1F4AB, one emoji.
        return QStringLiteral("\U0001F635\u200D\U0001F4AB  어지러움");
    }
    return {};
}

CustomizeView::CustomizeView(AppState &state, Analytics &analytics, bool isRedrawing,
                             std::optional<CustomRockShape> draft, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_analytics(analytics)
    , m_isRedrawing(isRedrawing)
    , m_redrawStartedAt(Clock::now())
    , m_usesCustomRock(state.usesCustomRock())
    , m_rockColor(state.rockColor())
    , m_rockExpression(state.rockExpression())
{
    m_picker = new QWidget(this);
    m_redraw = new QWidget(this);
    m_picker->installEventFilter(this);
    m_redraw->installEventFilter(this);
    // Only the page for the starting mode is visible; the other stays hidden until changeMode
    // shows it.
    m_picker->setVisible(!m_isRedrawing);
    m_redraw->setVisible(m_isRedrawing);

    // At 1 the current page is fully shown; changeMode restarts it from 0 or from where a running
    // fade stands.
    m_modeFade = new AnimatedValue(1, this);
    // Each card's selection is 1 when it is the rock in use and 0 otherwise, and drives its
    // outline, opacity and scale.
    m_stockSelection = new AnimatedValue(m_usesCustomRock ? 0 : 1, this);
    m_drawnSelection = new AnimatedValue(m_usesCustomRock ? 1 : 0, this);

    // Picker.
    m_stockCard = new PaintedButton(
        stockLabel, [this](QPainter &painter, const QAbstractButton &card) { paintCard(painter, card, false); },
        m_picker);
    m_drawnCard = new PaintedButton(
        drawnLabel, [this](QPainter &painter, const QAbstractButton &card) { paintCard(painter, card, true); },
        m_picker);
    // Its text is set in refreshPicker, as it depends on whether an outline exists.
    m_drawButton = new PaintedButton(
        QString(), [](QPainter &painter, const QAbstractButton &button) { paintSecondary(painter, button); }, m_picker);

    m_colorMenu = new SketchMenu(m_picker);
    QList<SketchMenu::Item> colors;
    for (RockColor color : allCases<RockColor>())
        colors.append({title(color), menuSwatchIcon(color), QVariant::fromValue(color)});
    m_colorMenu->setItems(colors);
    // The colour field draws a body-coloured dot and the colour's title, elided to fit, in place
    // of the default icon and title.
    m_colorMenu->setFieldPainter([](QPainter &painter, const QRectF &rect, const QVariant &selection) {
        const RockColor color = selection.value<RockColor>();
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(body(color));
        painter.drawEllipse(QRectF(rect.left(), rect.center().y() - swatchSide / 2, swatchSide, swatchSide));
        const QRectF text(rect.left() + swatchSide + swatchGap, rect.top(),
                          std::max(0.0, rect.width() - swatchSide - swatchGap), rect.height());
        painter.setFont(menuFieldFont());
        painter.setPen(Theme::ink());
        painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetricsF(painter.font()).elidedText(title(color), Qt::ElideRight, text.width()));
        painter.restore();
    });
    m_expressionMenu = new SketchMenu(m_picker);
    QList<SketchMenu::Item> expressions;
    for (RockExpression expression : allCases<RockExpression>())
        expressions.append({title(expression), QIcon(), QVariant::fromValue(expression)});
    m_expressionMenu->setItems(expressions);

    // Redraw flow.
    m_cancelButton = new PaintedButton(
        cancelLabel,
        [](QPainter &painter, const QAbstractButton &button) {
            const Chevron chevron(Chevron::Direction::left, chevronWidth);
            chevron.paint(painter, {0, (button.height() - chevron.size().height()) / 2}, Theme::inkSoft());
            painter.setFont(cancelFont());
            painter.setPen(Theme::inkSoft());
            // Text starts after the chevron and its gap, the same sum cancelWidth uses in
            // layoutPages.
            painter.drawText(QRectF(chevronWidth + chevronGap, 0, button.width(), button.height()),
                             Qt::AlignLeft | Qt::AlignVCenter, button.text());
        },
        m_redraw);
    m_outline = new OutlineStep(draftRowHeight, m_redraw);
    m_canvas = m_outline->canvas();
    // The redraw pad shows no guide.
    m_canvas->setShowsOutline(false);
    // A draft passed in shows as already accepted: its hint, then the draft at rest, then the row
    // settled with no fade.
    m_canvas->setHint(draft ? RockDrawingCanvas::acceptedHint : redrawHint);
    m_canvas->setDraft(std::move(draft));
    m_outline->settleRow();

    // The cards only write to AppState; the card animation and analytics come from
    // usesCustomRockChanged when the state reports the change.
    connect(m_stockCard, &QAbstractButton::clicked, this, [this] { m_state.setUsesCustomRock(false); });
    connect(m_drawnCard, &QAbstractButton::clicked, this, [this] { m_state.setUsesCustomRock(true); });
    connect(m_drawButton, &QAbstractButton::clicked, this, &CustomizeView::startRedraw);
    connect(m_colorMenu, &SketchMenu::picked, this,
            [this](const QVariant &value) { m_state.setRockColor(value.value<RockColor>()); });
    connect(m_expressionMenu, &SketchMenu::picked, this,
            [this](const QVariant &value) { m_state.setRockExpression(value.value<RockExpression>()); });
    connect(m_cancelButton, &QAbstractButton::clicked, this, &CustomizeView::cancelRedraw);
    connect(m_outline->discardButton(), &QAbstractButton::clicked, this, &CustomizeView::discardRedraw);
    connect(m_outline->keepButton(), &QAbstractButton::clicked, this, &CustomizeView::keepRedraw);
    // The title follows the draft; the outline step fades its own row.
    connect(m_canvas, &RockDrawingCanvas::draftChanged, m_redraw, qOverload<>(&QWidget::update));
    // A tick of either value repaints both cards, since they animate together.
    for (AnimatedValue *value : {m_stockSelection, m_drawnSelection}) {
        connect(value, &AnimatedValue::valueChanged, m_stockCard, qOverload<>(&QWidget::update));
        connect(value, &AnimatedValue::valueChanged, m_drawnCard, qOverload<>(&QWidget::update));
    }
    // Maps one fade value onto both pages: value v gives the incoming page opacity v and the
    // outgoing one 1 − v. Once settle removes the effects, the casts find nothing and ticks change
    // nothing.
    connect(m_modeFade, &AnimatedValue::valueChanged, this, [this](double value) {
        if (auto *effect = qobject_cast<QGraphicsOpacityEffect *>(page(m_isRedrawing)->graphicsEffect()))
            effect->setOpacity(unitClamped(value));
        if (auto *effect = qobject_cast<QGraphicsOpacityEffect *>(page(!m_isRedrawing)->graphicsEffect()))
            effect->setOpacity(unitClamped(1 - value));
    });

    connect(&m_state, &AppState::usesCustomRockChanged, this, &CustomizeView::usesCustomRockChanged);
    connect(&m_state, &AppState::rockColorChanged, this, &CustomizeView::rockColorChanged);
    connect(&m_state, &AppState::rockExpressionChanged, this, &CustomizeView::rockExpressionChanged);
    // A new or removed outline changes the drawn card, the draw button's label and the layout.
    connect(&m_state, &AppState::customRockShapeChanged, this, &CustomizeView::refreshPicker);

    refreshPicker();
}

QSize CustomizeView::sizeHint() const
{
    // Height follows the mode; the width is fixed at 320.
    return {320, m_isRedrawing ? redrawHeight : pickerHeight};
}

QWidget *CustomizeView::page(bool redrawing) const
{
    return redrawing ? m_redraw : m_picker;
}

// MARK: Layout and painting

void CustomizeView::resizeEvent(QResizeEvent *)
{
    layoutPages();
}

void CustomizeView::layoutPages()
{
    const qreal w = width();
    const qreal h = height();
    const qreal inner = w - 2 * sidePadding;
    m_picker->setGeometry(rect());
    // The redraw flow keeps its own frame, centred in a taller content area.
    const qreal redrawFrame = std::min(h, qreal(redrawHeight));
    m_redraw->setGeometry(QRectF(0, std::floor((h - redrawFrame) / 2), w, redrawFrame).toRect());

    // Picker.
    const qreal cardsTop = pickerTop + std::ceil(QFontMetricsF(Theme::sectionTitle()).height()) + sectionToCards;
    // Two cards share the inner width minus one gap, floored: width 320 gives inner 272 and cards
    // (272 − 8) / 2 = 132 wide.
    const qreal cardWidth = std::floor((inner - cardSpacing) / 2);
    m_stockCard->setGeometry(QRectF(sidePadding, cardsTop, cardWidth, cardHeight).toRect());
    m_drawnCard->setGeometry(QRectF(sidePadding + cardWidth + cardSpacing, cardsTop, cardWidth, cardHeight).toRect());
    const QSizeF drawSize = Theme::secondaryButtonSize(m_drawButton->text());
    const qreal drawTop = cardsTop + cardHeight + partSpacing;
    m_drawButton->setGeometry(
        QRectF(sidePadding, drawTop, std::ceil(drawSize.width()), std::ceil(drawSize.height())).toRect());
    // The menus sit right-aligned below the draw button, whose height comes from its current text.
    const qreal colorTop = drawTop + std::ceil(drawSize.height()) + buttonToMenus;
    m_colorMenu->setGeometry(QRectF(w - sidePadding - menuWidth, colorTop, menuWidth, menuHeight).toRect());
    m_expressionMenu->setGeometry(
        QRectF(w - sidePadding - menuWidth, colorTop + menuHeight + partSpacing, menuWidth, menuHeight).toRect());

    // Redraw flow.
    const qreal cancelWidth = chevronWidth + chevronGap + QFontMetricsF(cancelFont()).horizontalAdvance(cancelLabel);
    m_cancelButton->setGeometry(QRectF(sidePadding, redrawTop, std::ceil(cancelWidth), topRowHeight).toRect());
    // The pad step starts below the top row, title and their gaps, 12 + 24 + 12 + 30 + 16 = 94,
    // and takes the rest of the redraw page.
    const int padTop = int(redrawTop + topRowHeight + topRowToTitle + titleHeight + titleToPad);
    // Reads m_redraw's height, so the redraw page must be placed first, as it is above.
    m_outline->setGeometry(0, padTop, int(w), std::max(0, m_redraw->height() - padTop));
}

void CustomizeView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Theme::bg());
}

bool CustomizeView::eventFilter(QObject *watched, QEvent *event)
{
    // Draws the page's titles in place of its own paint handler, which the true return skips; its
    // child widgets paint themselves.
    if (event->type() == QEvent::Paint && (watched == m_picker || watched == m_redraw)) {
        QPainter painter(static_cast<QWidget *>(watched));
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
        if (watched == m_picker)
            paintPicker(painter);
        else
            paintRedraw(painter);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void CustomizeView::paintPicker(QPainter &painter)
{
    painter.setFont(Theme::sectionTitle());
    painter.setPen(Theme::ink());
    const qreal inner = width() - 2 * sidePadding;
    // The section title is centred in the band above the cards, so it follows the cards' laid-out
    // y.
    painter.drawText(QRectF(sidePadding, pickerTop, inner, m_stockCard->y() - sectionToCards - pickerTop),
                     Qt::AlignLeft | Qt::AlignVCenter, sectionTitle);
    const std::pair<const SketchMenu *, const QString &> rows[] = {{m_colorMenu, colorRowTitle},
                                                                   {m_expressionMenu, expressionRowTitle}};
    // Each row's label sits left of its menu, in the width the menu leaves and at the menu's
    // height.
    for (const auto &[menu, rowTitle] : rows)
        painter.drawText(QRectF(sidePadding, menu->y(), inner - menuWidth, menu->height()),
                         Qt::AlignLeft | Qt::AlignVCenter, rowTitle);
}

void CustomizeView::paintCard(QPainter &painter, const QAbstractButton &card, bool custom) const
{
    // The raw value drives the scale and the clamped one the line, opacity and colour: selected 1
    // gives a 1.5 line, full opacity and scale 1.06; selected 0 gives 1.2, 0.55 and 0.94.
    const double selected = (custom ? m_drawnSelection : m_stockSelection)->value();
    const qreal amount = unitClamped(selected);
    const qreal line = 1.2 + 0.3 * amount;
    // Inset by half the line so the card's edge does not cut the stroke.
    const QRectF frame = QRectF(card.rect()).adjusted(line / 2, line / 2, -line / 2, -line / 2);
    const QPainterPath outline = Theme::continuousRoundedRect(frame, cardCorner);
    painter.fillPath(outline, Theme::paper());

    const QRectF content = QRectF(card.rect()).adjusted(cardPadding, cardPadding, -cardPadding, -cardPadding);
    // The rock square takes the content width or the height left above the label, whichever is
    // smaller: a 132 × 150 card gives content 112 × 130 and side min(112, 110) = 110.
    const qreal side = std::min(content.width(), content.height() - cardLabelHeight - cardLabelGap);
    const QRectF square(content.center().x() - side / 2, content.top(), side, side);
    const qreal scale = 0.94 + 0.12 * selected;
    std::optional<CustomRockShape> shape;
    if (custom)
        shape = m_state.customRockShape();
    painter.save();
    painter.setOpacity(0.55 + 0.45 * amount);
    painter.translate(square.center());
    painter.scale(scale, scale);
    // The drawn card draws no rock while AppState holds no outline.
    if (!custom || shape) {
        RockImage{
            side, {m_state.selectedCharacter(), m_state.rockColor(), m_state.rockExpression(), shape}, 0.5, false, true}
            .paintDirect(painter, QRectF(-side / 2, -side / 2, side, side));
    }
    painter.restore();

    painter.save();
    painter.setOpacity(0.55 + 0.45 * amount);
    painter.setFont(Theme::caption());
    painter.setPen(Theme::ink());
    painter.drawText(QRectF(content.left(), content.bottom() - cardLabelHeight, content.width(), cardLabelHeight),
                     Qt::AlignCenter, card.text());
    painter.restore();

    // Stroked last so the outline sits over the rock and label; its colour moves from inkSoft to
    // ink as the card becomes selected.
    QPen pen(mixed(Theme::inkSoft(), Theme::ink(), amount), line);
    pen.setMiterLimit(10);
    painter.strokePath(outline, pen);
}

void CustomizeView::paintRedraw(QPainter &painter)
{
    const qreal inner = width() - 2 * sidePadding;
    const qreal titleTop = redrawTop + topRowHeight + topRowToTitle;
    painter.setFont(Theme::title());
    painter.setPen(Theme::ink());
    painter.drawText(QRectF(sidePadding, titleTop, inner, titleHeight), Qt::AlignCenter,
                     m_canvas->draft() ? draftTitle : drawTitle);
}

void CustomizeView::refreshPicker()
{
    const bool hasOutline = m_state.customRockShape().has_value();
    // Without an outline the drawn card's place stays empty.
    m_drawnCard->setVisible(hasOutline);
    // The label names a redraw or a first drawing; the button's width in layoutPages follows this
    // text, so layout runs after.
    m_drawButton->setText(hasOutline ? redrawLabel : firstDrawLabel);
    m_colorMenu->setSelection(QVariant::fromValue(m_state.rockColor()));
    m_expressionMenu->setSelection(QVariant::fromValue(m_state.rockExpression()));
    layoutPages();
    m_picker->update();
    m_stockCard->update();
    m_drawnCard->update();
}

// MARK: Modes

void CustomizeView::setRedrawing(bool isRedrawing)
{
    changeMode(isRedrawing, false);
}

void CustomizeView::changeMode(bool isRedrawing, bool animated)
{
    // Same mode: no fade, no analytics and no signal.
    if (isRedrawing == m_isRedrawing)
        return;
    // A fade still running is taken over where it stands.
    const double start = m_modeFade->isAnimating() ? 1 - unitClamped(m_modeFade->value()) : 0;
    m_isRedrawing = isRedrawing;
    QWidget *incoming = page(m_isRedrawing);
    QWidget *outgoing = page(!m_isRedrawing);
    // The outgoing page is disabled so it takes no input while it fades.
    incoming->setEnabled(true);
    outgoing->setEnabled(false);
    incoming->show();
    // Raised so the incoming page is drawn above the outgoing one during the fade.
    incoming->raise();
    // Runs when the fade ends, or at once without animation; it reads the mode when it runs, then
    // hides and re-enables the other page and drops both effects.
    auto settle = [this] {
        QWidget *current = page(m_isRedrawing);
        QWidget *other = page(!m_isRedrawing);
        other->hide();
        other->setEnabled(true);
        current->setGraphicsEffect(nullptr);
        other->setGraphicsEffect(nullptr);
    };
    if (animated) {
        fadeEffect(incoming)->setOpacity(start);
        fadeEffect(outgoing)->setOpacity(1 - start);
        m_modeFade->setValue(start);
        m_modeFade->animateTo(1, modeAnimation, settle);
    } else {
        m_modeFade->setValue(1);
        settle();
    }
    // The size hint's height depends on the mode.
    updateGeometry();
    m_analytics.setCurrentScreen(m_isRedrawing ? QStringLiteral("redraw") : QStringLiteral("customize"));
    Q_EMIT redrawingChanged(m_isRedrawing);
}

void CustomizeView::startRedraw()
{
    // The timer for seconds_spent restarts with each new drawing.
    m_redrawStartedAt = Clock::now();
    m_analytics.track(QStringLiteral("Rock Drawing Started"),
                      {{QStringLiteral("context"), QStringLiteral("redraw")},
                       {QStringLiteral("is_first_drawing"), !m_state.customRockShape().has_value()}});
    // The pad is cleared before the page fades in, so an earlier draft never shows.
    m_canvas->setDraft(std::nullopt);
    m_canvas->setHint(redrawHint);
    changeMode(true, true);
}

void CustomizeView::discardRedraw()
{
    QJsonObject properties{{QStringLiteral("context"), QStringLiteral("redraw")},
                           {QStringLiteral("from"), QStringLiteral("draw")},
                           {QStringLiteral("seconds_spent"), secondsSince(m_redrawStartedAt)}};
    // Only a discarded draft adds its point count.
    if (const std::optional<CustomRockShape> &draft = m_canvas->draft())
        properties.insert(QStringLiteral("discarded_point_count"), draft->points.size());
    m_analytics.track(QStringLiteral("Rock Drawing Restarted"), properties);
    // Discarding restarts the timing, so a later keep counts only the last attempt.
    m_redrawStartedAt = Clock::now();
    m_canvas->setDraft(std::nullopt);
    m_canvas->setHint(redrawHint);
}

void CustomizeView::keepRedraw()
{
    // Held by value because finishRedraw clears the pad's draft.
    const std::optional<CustomRockShape> draft = m_canvas->draft();
    // Without a draft nothing is stored and the mode stays.
    if (!draft)
        return;
    m_analytics.track(QStringLiteral("Rock Drawing Completed"),
                      {{QStringLiteral("context"), QStringLiteral("redraw")},
                       {QStringLiteral("point_count"), draft->points.size()},
                       {QStringLiteral("seconds_spent"), secondsSince(m_redrawStartedAt)},
                       {QStringLiteral("replaced_existing"), m_state.customRockShape().has_value()}});
    // replaced_existing was read before this, so it tells whether an outline existed beforehand.
    m_state.setCustomRockShape(draft);
    m_state.setUsesCustomRock(true);
    finishRedraw();
    // Runs after both state changes, so the profile sees the new shape and rock type.
    m_state.syncAnalyticsProfile();
}

void CustomizeView::cancelRedraw()
{
    m_analytics.track(QStringLiteral("Rock Drawing Abandoned"),
                      {{QStringLiteral("context"), QStringLiteral("redraw")},
                       {QStringLiteral("had_draft"), m_canvas->draft().has_value()},
                       {QStringLiteral("seconds_spent"), secondsSince(m_redrawStartedAt)}});
    finishRedraw();
}

void CustomizeView::finishRedraw()
{
    // Clearing before the fade leaves the pad blank for the next start.
    m_canvas->setDraft(std::nullopt);
    m_canvas->setHint(redrawHint);
    changeMode(false, true);
}

// MARK: Observed changes

void CustomizeView::usesCustomRockChanged()
{
    const bool now = m_state.usesCustomRock();
    // Unchanged reports are ignored, so each real change animates and is tracked once.
    if (now == m_usesCustomRock)
        return;
    const bool before = m_usesCustomRock;
    m_usesCustomRock = now;
    // The two selections move in opposite directions: using the drawn rock sends stock to 0 and
    // drawn to 1.
    m_stockSelection->animateTo(now ? 0 : 1, selectionAnimation);
    m_drawnSelection->animateTo(now ? 1 : 0, selectionAnimation);
    m_analytics.track(QStringLiteral("Rock Type Changed"),
                      {{QStringLiteral("from_type"), rockType(before)}, {QStringLiteral("to_type"), rockType(now)}});
    m_state.syncAnalyticsProfile();
}

void CustomizeView::rockColorChanged()
{
    const RockColor now = m_state.rockColor();
    // The menu follows the state even when the value equals the cached one.
    m_colorMenu->setSelection(QVariant::fromValue(now));
    if (now == m_rockColor)
        return;
    const RockColor before = m_rockColor;
    m_rockColor = now;
    // Both cards show the current colour, so both repaint.
    m_stockCard->update();
    m_drawnCard->update();
    m_analytics.track(QStringLiteral("Rock Color Changed"),
                      {{QStringLiteral("from_color"), rawValue(before)},
                       {QStringLiteral("to_color"), rawValue(now)},
                       {QStringLiteral("rock_type"), rockType(m_state.usesCustomRock())}});
    m_state.syncAnalyticsProfile();
}

void CustomizeView::rockExpressionChanged()
{
    const RockExpression now = m_state.rockExpression();
    // As with colour, the menu always follows, and the repaint and tracking happen only on a real
    // change.
    m_expressionMenu->setSelection(QVariant::fromValue(now));
    if (now == m_rockExpression)
        return;
    const RockExpression before = m_rockExpression;
    m_rockExpression = now;
    m_stockCard->update();
    m_drawnCard->update();
    m_analytics.track(QStringLiteral("Rock Expression Changed"),
                      {{QStringLiteral("from_expression"), rawValue(before)},
                       {QStringLiteral("to_expression"), rawValue(now)},
                       {QStringLiteral("rock_type"), rockType(m_state.usesCustomRock())}});
    m_state.syncAnalyticsProfile();
}
