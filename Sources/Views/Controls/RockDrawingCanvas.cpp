/*
 * Turns left-button drags into spaced, clamped samples and hands the finished stroke to
 * CustomRockShape::read. The result is either kept as the draft, which fades and scales in on a
 * spring, or turned into a rejection hint. Press, move and release share m_isDragging and add
 * samples only while no draft is set. paintEvent draws the pad, then either the draft over a
 * fading blank face, or the guide or live stroke under the face.
 */
#include "Views/Controls/RockDrawingCanvas.h"

#include "Render/Animation.h"
#include "Render/RockAsset.h"
#include "Render/RockView.h"
#include "Render/Theme.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

constexpr qreal corner = 28;
// Stroke width as a share of the pad's side, the same as a drawn rock's
// outline, so the accepted rock looks like the line the user drew.
constexpr qreal strokeShare = 0.01640625;
// The draft enters at 88 % of its size and reaches full size as the appearance value goes from 0
// to 1.
constexpr qreal enteringScale = 0.88;

// Largest rect with size's aspect ratio that fits in frame, centred, or empty if either is empty;
// e.g. 100 × 50 in a 200 × 200 frame scales by min(2, 4) = 2, giving 200 × 100 at y 50.
QRectF aspectFitted(const QSizeF &size, const QRectF &frame)
{
    if (size.isEmpty() || frame.isEmpty())
        return {};
    const qreal scale = std::min(frame.width() / size.width(), frame.height() / size.height());
    const QSizeF fitted = size * scale;
    return {frame.center().x() - fitted.width() / 2, frame.center().y() - fitted.height() / 2, fitted.width(),
            fitted.height()};
}

} // namespace

void RockOutlineHint::paint(QPainter &painter, const QRectF &frame) const
{
    const QImage &mask = RockAsset::outlineHintImage();
    const QRectF target = aspectFitted(mask.deviceIndependentSize(), frame);
    if (target.isEmpty())
        return;
    const qreal deviceScale = RockImage::deviceScale(painter);
    // Square root of the transform's area factor is its linear scale: a painter scaled by 0.5 has
    // determinant 0.25 and gives 0.5.
    const qreal worldScale = std::sqrt(std::abs(painter.worldTransform().determinant()));
    const QSize pixels = (target.size() * deviceScale * worldScale).toSize();
    if (pixels.isEmpty())
        return;

    // The tinted guide is made once per pixel size: the mask's coverage as
    // alpha over a flat inkSoft.
    static QImage tinted;
    if (tinted.size() != pixels) {
        tinted = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        tinted.fill(Theme::inkSoft());
        QPainter tint(&tinted);
        // DestinationIn keeps the inkSoft fill only where the scaled mask has coverage, scaling
        // its alpha by the mask's.
        tint.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        tint.drawImage(QRect(QPoint(0, 0), pixels),
                       mask.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    }
    painter.save();
    // Multiplies rather than sets, so an opacity the caller already applied still holds under the
    // 30 % guide.
    painter.setOpacity(painter.opacity() * 0.3);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, tinted);
    painter.restore();
}

RockDrawingCanvas::RockDrawingCanvas(QWidget *parent)
    : QWidget(parent)
    , m_appearance(new AnimatedValue(1, this))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(m_appearance, &AnimatedValue::valueChanged, this, qOverload<>(&QWidget::update));
}

void RockDrawingCanvas::setDraft(std::optional<CustomRockShape> draft)
{
    if (draft == m_draft)
        return;
    // Appearance jumps to 1, so a draft set here shows at rest with no entrance.
    m_appearance->setValue(1);
    m_draft = std::move(draft);
    update();
    Q_EMIT draftChanged();
}

void RockDrawingCanvas::setHint(const QString &hint)
{
    if (hint == m_hint)
        return;
    m_hint = hint;
    Q_EMIT hintChanged();
}

void RockDrawingCanvas::setShowsOutline(bool showsOutline)
{
    if (showsOutline == m_showsOutline)
        return;
    m_showsOutline = showsOutline;
    update();
}

double RockDrawingCanvas::draftAppearance() const
{
    return m_appearance->value();
}

void RockDrawingCanvas::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // A press without movement is already a sample.
    m_isDragging = true;
    // With a draft set the drag is still tracked but adds no points, so the pad ignores drawing.
    if (!m_draft)
        addSample(event->position());
}

void RockDrawingCanvas::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_isDragging) {
        event->ignore();
        return;
    }
    if (!m_draft)
        addSample(event->position());
}

void RockDrawingCanvas::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_isDragging) {
        event->ignore();
        return;
    }
    m_isDragging = false;
    if (!m_draft)
        completeStroke();
}

void RockDrawingCanvas::hideEvent(QHideEvent *)
{
    // A stroke does not outlive the pad leaving the screen.
    m_isDragging = false;
    if (!m_rawPoints.isEmpty()) {
        m_rawPoints.clear();
        update();
    }
}

void RockDrawingCanvas::addSample(QPointF location)
{
    // Clamps into [edgeInset, side − edgeInset]: on a 224 pad, x = −10 becomes 6 and x = 230
    // becomes 218.
    const QPointF clamped(std::min(std::max(location.x(), edgeInset), width() - edgeInset),
                          std::min(std::max(location.y(), edgeInset), height() - edgeInset));
    if (!m_rawPoints.isEmpty()) {
        const QPointF delta = clamped - m_rawPoints.last();
        if (std::hypot(delta.x(), delta.y()) < sampleSpacing)
            return;
    }
    m_rawPoints.append(clamped);
    update();
}

void RockDrawingCanvas::completeStroke()
{
    // The stroke is read against the pad's size before its samples are cleared.
    const RockDrawing drawing = CustomRockShape::read(m_rawPoints, QSizeF(size()));
    m_rawPoints.clear();
    update();
    switch (drawing.kind) {
    case RockDrawing::Case::rock:
        m_draft = drawing.shape;
        // Sets m_draft directly and starts the appearance at 0 so the rock fades and scales in;
        // setDraft would pin it to 1.
        m_appearance->setValue(0);
        m_appearance->animateTo(1, Animation::spring(0.42, 0.78));
        Q_EMIT draftChanged();
        setHint(acceptedHint);
        break;
    // Rejected strokes set no draft: the pad is blank again and only the hint changes.
    case RockDrawing::Case::tooSmall: setHint(tooSmallHint); break;
    case RockDrawing::Case::tooTight: setHint(tooTightHint); break;
    }
}

void RockDrawingCanvas::paintStroke(QPainter &painter) const
{
    if (m_rawPoints.size() < 2)
        return;
    QPainterPath path(m_rawPoints.first());
    for (qsizetype i = 1; i < m_rawPoints.size(); ++i)
        path.lineTo(m_rawPoints[i]);
    // Width scales with the shorter side: 224 × 0.01640625 = 3.675 px.
    QPen pen(Theme::ink(), strokeShare * std::min(width(), height()), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    pen.setMiterLimit(10);
    painter.strokePath(path, pen);
}

void RockDrawingCanvas::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    const QRectF frame = rect();

    // Inset by half the line: the widget clips at its edge, and the outline
    // would otherwise lose its outer half.
    const QPainterPath background = Theme::continuousRoundedRect(frame.adjusted(0.5, 0.5, -0.5, -0.5), corner);
    painter.save();
    painter.setOpacity(0.45);
    painter.fillPath(background, Theme::paper());
    painter.setOpacity(0.35);
    painter.strokePath(background, QPen(Theme::inkSoft(), 1));
    painter.restore();

    if (m_draft) {
        // Opacities use the value clamped to [0, 1]; the scale uses it as is, e.g. progress 0.5
        // gives 0.88 + 0.12 × 0.5 = 0.94.
        const qreal progress = m_appearance->value();
        if (progress < 1) {
            // The blank pad's eyes give way to the rock's own.
            painter.save();
            painter.setOpacity(std::clamp(1 - progress, 0.0, 1.0));
            CustomRockFace().paint(painter, frame);
            painter.restore();
        }
        painter.save();
        painter.setOpacity(std::clamp(progress, 0.0, 1.0));
        const qreal scale = enteringScale + (1 - enteringScale) * progress;
        painter.translate(frame.center());
        painter.scale(scale, scale);
        painter.translate(-frame.center());
        CustomRockView{*m_draft, RockColor::original, true, true}.paint(painter, frame);
        painter.restore();
        return;
    }

    if (m_rawPoints.isEmpty()) {
        if (m_showsOutline)
            RockOutlineHint().paint(painter, frame);
    } else {
        paintStroke(painter);
    }
    // Drawn last so the face sits above the guide or the stroke.
    CustomRockFace().paint(painter, frame);
}
