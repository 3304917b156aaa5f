#include "Views/Talk/DrawingSubmitKey.h"

#include <QKeyEvent>
#include <QTimer>

DrawingSubmitKey::DrawingSubmitKey(QWidget *parent)
    : QWidget(parent)
{
    setFocusPolicy(Qt::ClickFocus);
    // Never claims a point: the pad and the composer get the mouse.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
}

void DrawingSubmitKey::requestFocus()
{
    m_didFocus = false;
    if (isVisible())
        QTimer::singleShot(0, this, &DrawingSubmitKey::takeFocusIfArmed);
}

void DrawingSubmitKey::takeFocusIfArmed()
{
    // Without a window yet the next showing tries again.
    if (m_didFocus || !isVisible() || !window())
        return;
    m_didFocus = true;
    setFocus(Qt::OtherFocusReason);
}

void DrawingSubmitKey::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_didFocus)
        QTimer::singleShot(0, this, &DrawingSubmitKey::takeFocusIfArmed);
}

void DrawingSubmitKey::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        Q_EMIT returnPressed();
        return;
    }
    QWidget::keyPressEvent(event); // ignores it: on to the parent
}
