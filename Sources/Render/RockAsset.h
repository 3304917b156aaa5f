#pragma once

// The rock artwork: loading the PNGs by name through a process-wide cache,
// and every image derived from them — bodies recoloured to each rock colour,
// mouths (white with a black ring on black rocks), the drawing pad's outline
// guide and the tray icon. All pixel work is plain loops over 8-bit
// premultiplied RGBA images. Main thread only.
//
// Coordinates are Qt's: y grows downward.

#include "Models.h"

#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>
#include <QStringList>

#include <optional>

namespace RockAsset {

// The image named `name` (without ".png"): compiled-in resources first, then
// Assets/Tumbolts/ in the source tree. Nothing when neither decodes.
std::optional<QImage> load(const QString &name);
// The same through the cache; a name that fails is tried again next time.
std::optional<QImage> cached(const QString &name);
// Empties the cache (decoded artwork and recoloured bodies); images already
// handed out stay valid.
void releaseCache();

// The stock body in `color` (never null for a loadable body; an empty image
// when even "tomong-body" is missing).
QImage bodyImage(RockColor color);
// The mouth for an expression; nothing for `none`. Black rocks get a white
// mouth with a black ring.
std::optional<QImage> mouthImage(RockExpression expression, RockColor color);
// The eyes drawn over custom outlines, and the outline guide as a coverage
// mask (white, alpha = line). Computed once.
const QImage &tomongEyeImage();
const QImage &outlineHintImage();

// The 22 × 22 pt tray icon for a look, at a device pixel ratio.
QImage menuBarIcon(const RockAppearance &appearance, qreal devicePixelRatio);
// The artwork the stock looks' tray icons are made from; `rock-art
// --tray-icons` makes each ahead (at twice the density) into
// Assets/TrayIcons/<name>.png, and a test holds them equal to makeMenuBarIcon.
QStringList menuBarIconArtwork();
// That icon made ahead, when there is one for the ratio.
std::optional<QImage> bakedMenuBarIcon(const QString &artwork, qreal devicePixelRatio);

// Pixel operations (exposed for tests).
// The image drawn into a premultiplied RGBA bitmap of its own pixel size.
std::optional<QImage> rgbaBitmap(const QImage &image);
// The most frequent fully opaque colour, sampling every 4th row and column.
std::optional<QColor> fillColor(const QImage &bitmap);
// Recoloured by brightness: each pixel's red relative to the dominant red
// scales the target colour (clipped at 255); alpha kept.
std::optional<QImage> recolored(const QImage &image, const QColor &target);
// The shape filled with `fill` and ringed all round by `stroke`, the ring
// 1.1 % of the image width.
QImage outlined(const QImage &image, const QColor &fill, const QColor &stroke);
// Dark lines on a light or clear ground → a white mask of the lines: colours
// inverted, then luminance taken as alpha.
QImage lineArt(const QImage &image);
// The bounds, in pixels, of the pixels whose alpha is above `threshold`, in a
// 32-bit picture with alpha or an Alpha8 one; nothing when there are none.
std::optional<QRect> alphaBounds(const QImage &pixels, int threshold);
// The bounds of the pixels with alpha above 10; nothing when there are none.
std::optional<QRect> visibleRect(const QImage &image);
// The visible part trimmed of clear margins, scaled to touch the 22-pt
// square on its longer side and centred.
QImage makeMenuBarIcon(const QImage &image, qreal devicePixelRatio);

// How many recolourings have run (tests check the cache works).
int recolorCount();

} // namespace RockAsset
