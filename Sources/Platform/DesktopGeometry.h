#pragma once

// The one conversion between Qt's screen coordinates (origin top left of the
// primary screen, y down) and the desktop geometry the placement rules are
// written in (origin bottom left of the primary screen, y up). Placement
// maths stays in y-up pure functions; windows are moved in y-down.

#include "DesktopRect.h"

#include <QPointF>
#include <QRectF>

namespace DesktopGeometry {
// The height the flip is taken about: the primary screen's height (0 when
// there is no screen).
qreal referenceHeight();

QPointF toYUp(const QPointF &point, qreal height = referenceHeight());
QPointF toYDown(const QPointF &point, qreal height = referenceHeight());

DesktopRect toDesktop(const QRectF &rect, qreal height = referenceHeight());
QRectF toScreen(const DesktopRect &rect, qreal height = referenceHeight());
} // namespace DesktopGeometry
