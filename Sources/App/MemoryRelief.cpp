#include "App/MemoryRelief.h"

#include "Render/RockAsset.h"
#include "Render/RockView.h"

#include <QEvent>
#include <QPixmapCache>
#include <QTimer>
#include <QWidget>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

MemoryRelief::MemoryRelief(QWidget *panel)
    : QObject(panel)
{
    panel->installEventFilter(this);
}

void MemoryRelief::releaseCaches()
{
    RockSpriteCache::clear();
    RockAsset::releaseCache();
    QPixmapCache::clear();
#if defined(__GLIBC__)
    // glibc keeps freed memory for reuse; give it back while the panel is shut.
    malloc_trim(0);
#endif
}

void MemoryRelief::shareOneHeap()
{
#if defined(__GLIBC__)
    mallopt(M_ARENA_MAX, 1);
#endif
}

bool MemoryRelief::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Hide && watched == parent()) {
        // After the hide has run its course; a panel shown again in the
        // meantime keeps its pictures.
        QTimer::singleShot(0, this, [this] {
            if (!static_cast<QWidget *>(parent())->isVisible())
                releaseCaches();
        });
    }
    return QObject::eventFilter(watched, event);
}
