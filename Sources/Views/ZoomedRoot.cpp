/*
 * Builds the RootView and places it in a margin-free layout: directly at zoom exactly 1, otherwise
 * inside a ZoomView that scales it.
 */
#include "Views/ZoomedRoot.h"

#include "Views/RootView.h"
#include "Views/ZoomedRoot_p.h"

#include <QVBoxLayout>

ZoomedRoot::ZoomedRoot(AppState &state, Analytics &analytics, const ScreenPresets &presets, qreal zoom, QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_root = new RootView(state, analytics, presets);
    if (zoom == 1.0)
        layout->addWidget(m_root);
    else
        layout->addWidget(new ZoomView(m_root, zoom, this));
}
