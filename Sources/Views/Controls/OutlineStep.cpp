/*
 * Lays out a drawing step: the canvas square centred at the top, its hint as a caption just below
 * it, and a discard and keep button row along the bottom. The row shows only while the canvas
 * holds a draft; both buttons paint at the clamped value of one animated opacity, which
 * draftChanged springs between 0 and 1 and settleRow sets outright.
 */
#include "Views/Controls/OutlineStep.h"

#include "Render/Animation.h"
#include "Render/Theme.h"
#include "Views/Controls/PaintedButton.h"
#include "Views/Controls/RockDrawingCanvas.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

constexpr qreal sidePadding = 24;
constexpr qreal padToHint = 12;
constexpr qreal hintHeight = 16;
constexpr qreal rowSpacing = 10;
constexpr qreal bottomPadding = 16;

} // namespace

OutlineStep::OutlineStep(qreal rowHeight, QWidget *parent)
    : QWidget(parent)
    , m_rowHeight(rowHeight)
    , m_canvas(new RockDrawingCanvas(this))
    , m_rowOpacity(new AnimatedValue(0, this))
{
    // Clamped to 0–1 whatever value the animation passes through, since it becomes the painter's
    // opacity.
    auto rowOpacity = [this] { return std::clamp(m_rowOpacity->value(), 0.0, 1.0); };
    m_discardButton = new PaintedButton(
        discardLabel,
        [rowOpacity](QPainter &painter, const QAbstractButton &button) {
            painter.setOpacity(rowOpacity());
            // Inset by half the outline so the widget's edge does not cut it.
            Theme::paintSecondaryButton(painter, QRectF(button.rect()).adjusted(0.6, 0.6, -0.6, -0.6), button.text());
        },
        this);
    m_keepButton = new PaintedButton(
        keepLabel,
        [rowOpacity](QPainter &painter, const QAbstractButton &button) {
            painter.setOpacity(rowOpacity());
            Theme::paintPrimaryButton(painter, button.rect(), button.text());
        },
        this);
    m_discardButton->hide();
    m_keepButton->hide();

    connect(m_canvas, &RockDrawingCanvas::draftChanged, this, &OutlineStep::draftChanged);
    // The hint is painted by this widget, not the canvas, so a new hint repaints it.
    connect(m_canvas, &RockDrawingCanvas::hintChanged, this, qOverload<>(&QWidget::update));
    for (QAbstractButton *button : {m_discardButton, m_keepButton})
        connect(m_rowOpacity, &AnimatedValue::valueChanged, button, qOverload<>(&QWidget::update));
    layOut();
}

void OutlineStep::settleRow()
{
    const bool drafted = m_canvas->draft().has_value();
    m_rowOpacity->setValue(drafted ? 1 : 0);
    // Without animation: the row appears or vanishes at once and both buttons take clicks again,
    // undoing any disabling by a fade-out.
    m_discardButton->setEnabled(true);
    m_keepButton->setEnabled(true);
    m_discardButton->setVisible(drafted);
    m_keepButton->setVisible(drafted);
}

void OutlineStep::draftChanged()
{
    const Animation rowAnimation = Animation::spring(0.3, 0.8);
    if (m_canvas->draft()) {
        m_discardButton->setEnabled(true);
        m_keepButton->setEnabled(true);
        // Shown before fading in, so the fade is visible from its start.
        m_discardButton->show();
        m_keepButton->show();
        m_rowOpacity->animateTo(1, rowAnimation);
    } else {
        // Fading out, the row no longer takes clicks.
        m_discardButton->setEnabled(false);
        m_keepButton->setEnabled(false);
        // Hidden only when the fade reaches 0.
        m_rowOpacity->animateTo(0, rowAnimation, [this] {
            m_discardButton->hide();
            m_keepButton->hide();
        });
    }
}

void OutlineStep::resizeEvent(QResizeEvent *)
{
    layOut();
}

void OutlineStep::layOut()
{
    const qreal w = width();
    m_canvas->setGeometry(int(std::round(w / 2 - RockDrawingCanvas::padSide / 2.0)), 0, RockDrawingCanvas::padSide,
                          RockDrawingCanvas::padSide);
    const qreal rowTop = height() - bottomPadding - m_rowHeight;
    const qreal discardWidth = std::ceil(Theme::secondaryButtonSize(discardLabel).width());
    m_discardButton->setGeometry(QRectF(sidePadding, rowTop, discardWidth, m_rowHeight).toRect());
    // The discard button keeps its natural width and keep takes the rest: at width 390 with
    // discard 80, keep starts at 114 and is 252 wide.
    const qreal keepLeft = sidePadding + discardWidth + rowSpacing;
    m_keepButton->setGeometry(QRectF(keepLeft, rowTop, w - sidePadding - keepLeft, m_rowHeight).toRect());
}

void OutlineStep::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    painter.setFont(Theme::caption());
    painter.setPen(Theme::inkSoft());
    // geometry().bottom() is one pixel above the canvas's lower edge, hence + 1; the hint then
    // sits padToHint below it.
    painter.drawText(
        QRectF(sidePadding, m_canvas->geometry().bottom() + 1 + padToHint, width() - 2 * sidePadding, hintHeight),
        Qt::AlignCenter, m_canvas->hint());
}
