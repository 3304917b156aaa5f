#pragma once

#include <QtGlobal>

// The composer's measures, shared by the talk screen and the parts it lays
// out, in points.
namespace ComposerLayout {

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
constexpr qreal corner = 18;
constexpr qreal textVerticalPadding = 11;

} // namespace ComposerLayout
