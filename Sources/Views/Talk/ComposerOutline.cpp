/*
 * Draws the composer's sketch outline on the same inset rect and corner as ComposerFrame, letting
 * the mouse through to whatever lies beneath.
 */
#include "Views/Talk/ComposerOutline.h"

#include "Render/Theme.h"
#include "Views/Talk/ComposerLayout.h"

#include <QPainter>

using namespace ComposerLayout;

ComposerOutline::ComposerOutline(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
}

void ComposerOutline::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    Theme::paintSketchOutline(painter, QRectF(rect()).adjusted(frameMargin, frameMargin, -frameMargin, -frameMargin),
                              corner, outlineWidth);
}
